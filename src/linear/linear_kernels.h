// Row kernels of the bilinear scaler, scalar and SIMD forms behind one table.
//
// Every kernel writes whole output macropixels (Y0, U, Y1, V) and exactly the
// bytes of the active row it is given; the reads each one makes are listed
// beside it. The scalar forms state the integer rules; the SSE2 forms, and the
// AVX2 forms where there are any, compute the same bytes and the tests hold
// them equal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant {

// General path. Every source line a frame uses is expanded once into a tap
// row: for each output column i, with c = m_pColIndex[i], the samples its
// record weighs on that line. Output rows then combine the tap rows of their
// lines r and r + 1 with their four-weight records, so consecutive rows that
// share a line (an enlargement by k shares each line about k times) gather it
// only once.
//
// Tap row layout: groups of four columns, 24 16-bit entries per group; column
// i is lane i % 4 of group i / 4 and has in each block the pair
//   kTapLuma   Y(c), Y(c + 1)
//   kTapU      U(first), U(second)
//   kTapV      V(first), V(second)
// where first = c / 2 and second = (c + 1) / 2 are the macropixels of the
// chroma rule (one and the same for an even c). Each pair lines up with a
// record half, (w0, w1) on line r and (w2, w3) on line r + 1, for a 16-bit
// multiply-add. A last group of two columns repeats them in lanes 2 and 3.
constexpr int32_t kTapGroupColumns = 4;
constexpr int32_t kTapGroupEntries = 24;
constexpr int32_t kTapLuma = 0;
constexpr int32_t kTapU = 8;
constexpr int32_t kTapV = 16;

// Entries of one tap row of `width` columns; a whole number of 16-byte blocks.
constexpr uint64_t TapRowEntries(int32_t width)
{
    return (uint64_t(width) + kTapGroupColumns - 1) / kTapGroupColumns * kTapGroupEntries;
}

// First entry of column i's pairs (add kTapLuma, kTapU or kTapV).
constexpr size_t TapIndex(int32_t i)
{
    return size_t(i / kTapGroupColumns) * kTapGroupEntries + 2 * size_t(i % kTapGroupColumns);
}

// Expands one source line into the tap row of `width` columns (even).
// Reads, per column, bytes 2c .. 2c + 3 for an even c and 2c - 2 .. 2c + 5
// for an odd one, so c <= (source width) - 2 keeps it inside the line; writes
// TapRowEntries(width) entries.
using ExpandLineFn = void (*)(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t width);

// When the width does not shrink, a line's tap row is gathered instead from
// its source tap table, which holds the pairs of every possible index once:
// entry c (c = 0 .. in_w - 2) is 8 16-bit values,
//   Y(c), Y(c + 1), Y(c), Y(c + 1), U(first), U(second), V(first), V(second),
// so an enlargement, whose columns repeat indices, gathers one 16-byte entry
// per column instead of three 4-byte pieces of the line.
constexpr int32_t kSourceTapEntries = 8;
constexpr int32_t kSourceTapLuma = 0;
constexpr int32_t kSourceTapU = 4;
constexpr int32_t kSourceTapV = 6;

constexpr bool GathersFromSourceTaps(int32_t inW, int32_t width) { return inW <= width; }

// Entries of the general path's scratch block: two tap rows, then the source
// tap table where the width does not shrink.
constexpr uint64_t LineTapEntries(int32_t inW, int32_t width)
{
    return 2 * TapRowEntries(width) + (GathersFromSourceTaps(inW, width) ? uint64_t(inW - 1) * kSourceTapEntries : 0);
}

// Fills the source tap table of one line of sourceWidth pixels (even, >= 4):
// reads the line's 2 * sourceWidth bytes, writes (sourceWidth - 1) entries.
using SourceTapsFn = void (*)(uint16_t* table, const uint8_t* line, int32_t sourceWidth);

// Gathers the tap row of `width` columns from a source tap table: reads the
// entries of the columns' indices, writes TapRowEntries(width) entries.
using GatherTapsFn = void (*)(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t width);

// One output row of `width` pixels (even) from the tap rows of its lines r
// (upper) and r + 1 (lower) and its four-weight records (4 * width entries,
// summing to at most 256 each). Reads TapRowEntries(width) entries of each tap
// row and the 4 * width record entries; writes 2 * width bytes.
using CombineLinesFn = void (*)(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                                int32_t width);

// Horizontal-only path, one output row from one source line, with the weight
// pairs in 4096ths (2 * width entries). Reads the bytes ExpandLineFn reads.
using HorizontalRowFn = void (*)(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs,
                                 int32_t width);

// Fixed-ratio paths, one row of a 720-pixel source: to 640 pixels (reads
// source bytes 0 .. 1439, writes 1280 bytes) or to 704 pixels (reads source
// bytes 0 .. 1439, writes 1408 bytes).
using FixedRowFn = void (*)(uint8_t* dst, const uint8_t* src);

// Row k (0 .. rows - 1) of rowBytes bytes from src + k * srcStep to
// dst + k * dstStep; nothing for rows <= 0. No alignment needed.
using CopyRowsFn = void (*)(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                            ptrdiff_t dstStep);

struct LinearKernels {
    ExpandLineFn expandLine;
    SourceTapsFn sourceTaps;
    GatherTapsFn gatherTaps;
    CombineLinesFn combineLines;
    HorizontalRowFn horizontalRow;
    FixedRowFn row720To640;
    FixedRowFn row720To704;
    CopyRowsFn copyRows;
};

// Width of a fixed-ratio source row, and the two active widths it serves.
constexpr int32_t kFixedSourceWidth = 720;
constexpr int32_t kFixedWidth640 = 640;
constexpr int32_t kFixedWidth704 = 704;

void ExpandLineScalar(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t width);
void SourceTapsScalar(uint16_t* table, const uint8_t* line, int32_t sourceWidth);
void GatherTapsScalar(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t width);
void CombineLinesScalar(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                        int32_t width);
void HorizontalRowScalar(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs,
                         int32_t width);
void Row720To640Scalar(uint8_t* dst, const uint8_t* src);
void Row720To704Scalar(uint8_t* dst, const uint8_t* src);
void CopyRowsScalar(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                    ptrdiff_t dstStep);

#if defined(ZANT_SSE2)
void ExpandLineSse2(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t width);
void SourceTapsSse2(uint16_t* table, const uint8_t* line, int32_t sourceWidth);
void GatherTapsSse2(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t width);
void CombineLinesSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                      int32_t width);
void HorizontalRowSse2(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs,
                       int32_t width);
void Row720To640Sse2(uint8_t* dst, const uint8_t* src);
void Row720To704Sse2(uint8_t* dst, const uint8_t* src);
void CopyRowsSse2(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep);
#endif

// AVX2 forms (ZANT_AVX2 builds, chosen where the CPU has AVX2).
#if defined(ZANT_AVX2)
void SourceTapsAvx2(uint16_t* table, const uint8_t* line, int32_t sourceWidth);
void GatherTapsAvx2(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t width);
void CombineLinesAvx2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                      int32_t width);
#endif

}  // namespace zant
