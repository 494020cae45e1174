// Row kernels of the bilinear scaler, scalar and SIMD forms behind one table.
//
// Every kernel writes whole output macropixels (Y0, U, Y1, V) and exactly the
// bytes of the active row it is given; the reads each one makes are listed
// beside it. The scalar forms state the integer rules; the SSE2 forms compute
// the same bytes and the tests hold them equal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"

namespace zant {

// General path, one output row of `width` pixels (even) from source lines
// `upper` (r) and `lower` (r + 1), with the column table and the row's
// four-weight records (4 * width entries, summing to at most 256 each).
// Per pixel it reads bytes 2c .. 2c + 3 of both lines for an even index c and
// 2c - 2 .. 2c + 5 for an odd one, so c <= width of the source row - 2 keeps
// it inside the row.
using GeneralRowFn = void (*)(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint32_t* colIndex,
                              const uint16_t* records, int32_t width);

// Horizontal-only path, one output row from one source line, with the weight
// pairs in 4096ths (2 * width entries). Reads as the general path, one line.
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
    GeneralRowFn generalRow;
    HorizontalRowFn horizontalRow;
    FixedRowFn row720To640;
    FixedRowFn row720To704;
    CopyRowsFn copyRows;
};

// Width of a fixed-ratio source row, and the two active widths it serves.
constexpr int32_t kFixedSourceWidth = 720;
constexpr int32_t kFixedWidth640 = 640;
constexpr int32_t kFixedWidth704 = 704;

void GeneralRowScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint32_t* colIndex,
                      const uint16_t* records, int32_t width);
void HorizontalRowScalar(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs,
                         int32_t width);
void Row720To640Scalar(uint8_t* dst, const uint8_t* src);
void Row720To704Scalar(uint8_t* dst, const uint8_t* src);
void CopyRowsScalar(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                    ptrdiff_t dstStep);

#if defined(ZANT_SIMD)
void GeneralRowSse2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint32_t* colIndex,
                    const uint16_t* records, int32_t width);
void HorizontalRowSse2(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs,
                       int32_t width);
void Row720To640Sse2(uint8_t* dst, const uint8_t* src);
void Row720To704Sse2(uint8_t* dst, const uint8_t* src);
void CopyRowsSse2(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep);
#endif

LinearKernels SelectLinearKernels(CpuFeatures cpu);

}  // namespace zant
