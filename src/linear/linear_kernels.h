// SPDX-License-Identifier: BSD-2-Clause
// Row kernels of the bilinear scaler, scalar and SIMD forms behind one table.
//
// Every kernel writes whole output macropixels (Y0, U, Y1, V) and exactly the
// bytes of the active row it is given; the reads each one makes are listed
// beside it. The scalar forms, declared here, state the integer rules; each
// instruction set's forms (declared in linear_kernels_<set>.h beside their
// files) compute the same bytes, and the tests hold them equal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linear/linear_format.h"
#include "common/output_stores.h"

namespace zant {

// This header's functions are static: kernel files compiled with an
// instruction set's flags include it (docs/design.md, "Adding an
// instruction set").

// --- general path ------------------------------------------------------------
//
// Every source line a frame uses is expanded once into a tap row; output rows
// combine the tap rows of their lines r and r + 1 with the four-weight records
// of the row, which the combine kernels derive as they go from per-column and
// per-row terms (linear_format.h), so no per-pixel table exists.
//
// Tap rows are planar bytes, in runs ("planes") of `padded` entries, one per
// output column; `padded` is the active width rounded up to kColumnBlock, and
// the columns past the active width repeat the last column's index and terms,
// so every plane can be processed in whole vectors. The kTapRuns planes are
// Y(c), Y(c + 1), U(first), U(second), V(first), V(second), with
// c = m_pColIndex[i], first = c / 2 and second = (c + 1) / 2 the macropixels of
// the chroma rule (one and the same for an even c). Plane k starts at byte
// k * padded.
constexpr int32_t kColumnBlock = 32;  // one AVX-512 register of 16-bit lanes
constexpr int32_t kTapRuns = 6;
constexpr int32_t kTapY0 = 0, kTapY1 = 1, kTapU0 = 2, kTapU1 = 3, kTapV0 = 4, kTapV1 = 5;
constexpr int32_t kRecordRuns = 4;  // a row's records, plane by plane: w0, w1, w2, w3

static constexpr int32_t PaddedColumns(int32_t width) { return (width + kColumnBlock - 1) / kColumnBlock * kColumnBlock; }

// A line's tap row is gathered from its source tap table, which holds the
// samples of every possible index once: entry c (c = 0 .. in_w - 2) is the 8
// bytes Y(c), Y(c + 1), 0, 0, U(first), U(second), V(first), V(second), which
// a block of SIMD lanes builds from a line in a few in-register steps; the
// gather then loads one 8-byte entry per column and transposes.
constexpr int32_t kSourceTapBytes = 8;
constexpr int32_t kSourceTapY = 0, kSourceTapU = 4, kSourceTapV = 6;

// Fills the source tap table of one line of sourceWidth pixels (even, >= 4):
// reads the line's 2 * sourceWidth bytes, writes (sourceWidth - 1) entries.
using SourceTapsFn = void (*)(uint8_t* table, const uint8_t* line, int32_t sourceWidth);

// Gathers the tap row of `padded` columns (a multiple of kColumnBlock) from a
// source tap table: reads the entries of the columns' indices, writes the
// kTapRuns planes.
using GatherTapsFn = void (*)(uint8_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded);

// Where the source is wider than the output, the table would hold more entries
// than the tap row has columns, so a tap row is instead built straight from the
// line: reads, per column, bytes 2c .. 2c + 3 and the chroma macropixels
// 4 (c / 2) and 4 ((c + 1) / 2), writes the kTapRuns planes.
using ExpandLineFn = void (*)(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded);
static constexpr bool ExpandsFromLine(int32_t inW, int32_t width) { return inW > width; }

// Derives the records of one output row (kRecordRuns planes of `padded`
// 16-bit entries) from the column terms and the row's fraction fy (0 ..
// 0xFFFF), by the two-dimensional rule or by the panorama rule. The combine
// kernels derive the same records in registers; this form of it lets the
// tests hold every form's records to the rule.
using DeriveRecordsFn = void (*)(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);

// One output row of `width` pixels (even, <= padded) from the tap rows of its
// lines r (upper) and r + 1 (lower), the column terms and the row's fraction
// fy, with the records of the two-dimensional rule or of the panorama rule.
// Reads `padded` entries of every plane; writes 2 * width bytes.
using CombineLinesFn = void (*)(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                uint32_t fy, int32_t padded, int32_t width);

// Two output rows of one line pair (fy0 for dst0, fy1 for dst1) by the
// two-dimensional rule, or by the panorama rule: the bytes of two
// CombineLinesFn calls, with the reads of one. A kernel set without a form of
// it leaves the slot empty, and the rows are combined one by one.
using CombineRowPairFn = void (*)(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                  const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);

// Streaming forms of the two above, for large outputs (StreamsOutput): the
// same bytes, the whole 64-byte lines of each row
// written with non-temporal stores, which spare reading each line before it
// is written, the rest of the row with ordinary ones. They end without a
// fence; the frame driver issues one store fence after the frame's last row.
// A kernel set without them leaves the slots empty. A row that does not start
// on a macropixel boundary is stored ordinarily (StreamHeadColumns).

// Where the width does not shrink much, the taps of every block of
// kWindowColumns columns lie within 16 source pixels, so a line is instead
// split into its Y, U and V planes and each block's six tap runs are byte
// shuffles of four 16-byte windows of them: Y from lumaBase and from
// lumaBase + 1 (for Y(c + 1)) with the offsets `luma`, U and V from
// chromaBase with the offsets `first` and `second`. The windows are fixed per
// configuration (BuildColumnWindows). Where sixteen columns span more than
// sixteen pixels (reductions), narrow windows of kNarrowColumns columns serve
// reductions up to about 2: their offsets fill the first eight mask bytes and
// the other eight are 0x80, which a byte shuffle turns into zero.
constexpr int32_t kWindowColumns = 16;
constexpr int32_t kNarrowColumns = 8;
struct ColumnWindow {
    uint32_t lumaBase;
    uint32_t chromaBase;
    uint8_t luma[kWindowColumns];
    uint8_t first[kWindowColumns];
    uint8_t second[kWindowColumns];
};

// The split planes of one line: Y from byte 0, U from LumaPlaneBytes, V after
// U; each plane has kPlanePadding bytes past its samples, which the windows
// may load but never use.
constexpr int32_t kPlanePadding = 32;
static constexpr uint64_t LumaPlaneBytes(int32_t inW) { return uint64_t(inW) + kPlanePadding; }
static constexpr uint64_t ChromaPlaneBytes(int32_t inW) { return uint64_t(inW / 2) + kPlanePadding; }

// The three planes of a split line of sourceWidth pixels.
template <class Byte>
struct SplitPlanes {
    Byte* y;
    Byte* u;
    Byte* v;
};
template <class Byte>
static SplitPlanes<Byte> SplitPlanesOf(Byte* planes, int32_t sourceWidth)
{
    Byte* u = planes + LumaPlaneBytes(sourceWidth);
    return {planes, u, u + ChromaPlaneBytes(sourceWidth)};
}

// Splits one line of sourceWidth pixels (even) into its planes: reads the
// line's 2 * sourceWidth bytes, writes sourceWidth Y and sourceWidth / 2 U and
// V samples; prefetches the line `ahead` (null: none) of as many bytes as it
// reads them (PrefetchAlong).
using SplitLineFn = void (*)(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead);

// The tap row of `padded` columns from a split line and the column windows
// (padded / kWindowColumns of them, or padded / kNarrowColumns narrow ones).
using ExpandWindowsFn = void (*)(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                                 const ColumnWindow* windows, int32_t padded);

// Signed pair rows: the tap row in the form a combination reads that
// multiplies a line's two samples of a column by their two weights in one
// byte multiply-add (AVX2's): the same kTapRuns * padded bytes, as three runs
// of 2 * padded bytes, Y, U and V, the run of tap runs t and t + 1 (t even)
// from byte t * padded, where plane t starts, with column i's two samples at
// its bytes 2 i and 2 i + 1, each stored as s ^ kSignedTapBias, the signed
// byte s - 128. A combination on such rows gives the bytes of its form on the
// tap row they hold.
constexpr uint8_t kSignedTapBias = 0x80;
static constexpr size_t SignedTapIndex(int32_t t, size_t i, size_t padded)
{
    return size_t(t & ~1) * padded + 2 * i + size_t(t & 1);
}

// Signed windows, for signed pair rows built straight from a split line by
// one byte shuffle per sample kind: for a block of kWindowColumns columns,
// bytes 2k and 2k + 1 of luma are the offsets of column k's Y(c) and
// Y(c + 1) from lumaBase[k / kNarrowColumns], those of chroma the offsets of
// its first and second chroma macropixels from chromaBase[k / kNarrowColumns]
// (for U and V alike). Full windows (the two halves' bases equal) serve
// where every block's Y(c) .. Y(c + 1) and its chroma macropixels lie within
// 16 samples of its bases (every enlargement), narrow ones where every half
// block's do (reductions up to about 2; BuildSignedWindows); the windows load
// 16 bytes from each base, inside the planes' padding.
struct SignedWindow {
    uint8_t luma[2 * kWindowColumns];
    uint8_t chroma[2 * kWindowColumns];
    uint32_t lumaBase[2];
    uint32_t chromaBase[2];
};

// The signed pair rows of `padded` columns from a split line of sourceWidth
// pixels and its signed windows (padded / kWindowColumns of them): the tap
// row of the column windows of the same columns, as signed pairs.
using ExpandSignedWindowsFn = void (*)(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                                       const SignedWindow* windows, int32_t padded);

// Where the CPU has byte permutes across a register pair (AVX-512 VBMI), a
// tap row is built straight from the packed line: each block of
// kPackedColumns columns is split into `groups` (1, 2 or 4) groups of
// kPackedColumns / groups columns, and the taps of each group lie in one
// window of kPackedWindowBytes bytes of the line, from byte base[g] (a
// multiple of 4: a macropixel's first byte). Column k's luma tap Y(c) is
// window byte luma[k] = 2 c - base; its other taps follow from it, because a
// macropixel's chroma lies in the same four bytes as its luma:
//   Y(c + 1) at luma + 2,  U(first) at (luma & ~3) | 1,  U(second) at ((luma + 2) & ~3) | 1,
//   V(first) and V(second) the same with | 3.
// A window lies inside the line wherever the line has kPackedWindowBytes
// bytes; a shorter line is read under a mask of its bytes, from base 0. The
// windows are fixed per configuration (BuildPackedWindows).
constexpr int32_t kPackedColumns = 64;
constexpr int32_t kPackedWindowBytes = 128;
constexpr int32_t kPackedGroupsMost = 4;
struct PackedWindow {
    uint32_t base[kPackedGroupsMost];  // groups past the block's `groups` unused
    uint8_t luma[kPackedColumns];
};
static constexpr uint64_t PackedWindowCount(int32_t padded) { return uint64_t((padded + kPackedColumns - 1) / kPackedColumns); }

// The tap row of `padded` columns from a packed line of sourceWidth pixels
// through its windows. Reads only bytes of the line; writes the kTapRuns
// planes. As it reads the line it prefetches the line `ahead` (null: none)
// at the same offsets (PrefetchAlong).
using ExpandPackedFn = void (*)(uint8_t* taps, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                                int32_t groups, int32_t padded, const uint8_t* ahead);

// Where neither kind of column window holds the taps (reductions beyond
// about 2), the SSE4.1 and AVX2 sets build a tap row straight from the packed
// line through quad windows instead: the taps of four consecutive columns lie
// in one kQuadWindowBytes window of the line for reductions up to about 4.3,
// and byte shuffles of its two 16-byte halves, by the offsets into the window,
// give the four columns' runs, which a transpose of 32-bit quarters then puts
// into the planes. Window k of a block of kColumnBlock columns holds columns
// 4k .. 4k + 3 and starts at byte base[k] of the line (a multiple of 4); its
// offsets are, for those columns' c in order, four each of
//   Y(c) at 2c - base, Y(c + 1), U(first), U(second),
// V(first) and V(second) lying 2 bytes after U's. A window lies inside the
// line, so lines under kQuadWindowBytes bytes are not read this way. The
// windows are fixed per configuration (BuildQuadWindows).
constexpr int32_t kQuadColumns = 4;
constexpr int32_t kQuadWindowBytes = 32;
constexpr int32_t kQuadsPerBlock = kColumnBlock / kQuadColumns;
constexpr int32_t kQuadOffsets = 4 * kQuadColumns;  // Y(c), Y(c + 1), U(first), U(second) of each column
struct QuadWindows {
    uint32_t base[kQuadsPerBlock];
    uint8_t offsets[kQuadsPerBlock][kQuadOffsets];
};

// The tap row of `padded` columns from a packed line through its quad windows
// (padded / kColumnBlock blocks of them). Reads only bytes of the windows;
// writes the kTapRuns planes. As it reads the line it prefetches the line
// `ahead` (null: none) at the same offsets (PrefetchAlong).
using ExpandQuadsFn = void (*)(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                               const uint8_t* ahead);

// Word tap rows. A combination in 16-bit lanes that has no byte shuffle to
// widen its samples with (the SSE2 one) would widen both lines' samples again
// for every output row; its kernel set keeps its tap rows in 16-bit words
// instead, so a line is widened once, when it is expanded. A word tap row has
// the same kTapRuns planes of `padded` entries, in 16 bits, with each block of
// kWordSplitColumns columns reordered, its even columns first, then its odd
// ones. Column i of a plane is entry WordTapIndex(i). (The column terms'
// reordering, all even columns first, measured 3-14 % slower here: both of a
// block's parities then come from lines far apart in each of the twelve runs.)
constexpr int32_t kWordSplitColumns = 16;
static constexpr size_t WordTapIndex(size_t i)
{
    constexpr size_t block = kWordSplitColumns, half = kWordSplitColumns / 2;
    return i / block * block + (i % 2) * half + i % block / 2;
}

// The gather, the expansion from a line and the combination, on word tap rows:
// the same bytes out as their byte-row forms, and the same reads, except that
// the expansion may read up to kWordLineOverread bytes past the line's end.
// Every line of a frame but its last is followed by that many bytes of the
// frame (strides cover the line); the driver expands the last from a copy
// (LineCopyBytes).
using GatherWordsFn = void (*)(uint16_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded);
constexpr int32_t kWordLineOverread = 4;
// The expansion from a line prefetches the line `ahead` (null: none) at the
// offsets it reads (PrefetchAlong).
using ExpandLineWordsFn = void (*)(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded,
                                   const uint8_t* ahead);
using CombineWordsFn = void (*)(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                                uint32_t fy, int32_t padded, int32_t width);

// Two output rows of one line pair on word tap rows, as CombineRowPairFn on
// byte rows; a kernel set without a form of it leaves the slot empty.
using CombineWordPairFn = void (*)(uint8_t* dst0, uint8_t* dst1, const uint16_t* upper, const uint16_t* lower,
                                   const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);

// Scratch sizes: one tap row of `padded` columns (of bytes or of words), a
// line's source tap table, its split planes, and the copy of a frame's last
// line with the bytes the word expansion may read past it.
static constexpr uint64_t TapRowBytes(int32_t padded, bool words)
{
    return uint64_t(padded) * kTapRuns * (words ? sizeof(uint16_t) : 1);
}
static constexpr uint64_t SourceTapTableBytes(int32_t inW) { return uint64_t(inW - 1) * kSourceTapBytes; }
static constexpr uint64_t SplitPlaneBytes(int32_t inW) { return LumaPlaneBytes(inW) + 2 * ChromaPlaneBytes(inW); }
static constexpr uint64_t LineCopyBytes(int32_t inW) { return 2 * uint64_t(inW) + kWordLineOverread; }

// --- other paths ---------------------------------------------------------------

// Horizontal-only path, one output row from one source line, with the weight
// pairs in 4096ths (2 * width entries). Reads, per column, bytes 2c .. 2c + 3
// for an even c and 2c - 2 .. 2c + 5 for an odd one.
using HorizontalRowFn = void (*)(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex,
                                 const uint16_t* pixelWeight, int32_t width);

// The same rule from a tap row (kTapRuns planes of `padded` bytes, the
// columns' samples) and the pairs' right-hand weights a1 in 4096ths (`padded`
// entries; a0 = 4096 - a1). Writes 2 * width bytes.
using HorizontalPlanesFn = void (*)(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                                    int32_t width);

// The same rule straight from a packed line of sourceWidth pixels through its
// windows (PackedWindow): the bytes of ExpandPackedFn and then
// HorizontalPlanesFn, with no tap row between them. Reads only bytes of the
// line and `padded` weights; writes 2 * width bytes.
using HorizontalPackedFn = void (*)(uint8_t* dst, const uint8_t* line, int32_t sourceWidth,
                                    const PackedWindow* windows, int32_t groups, const uint16_t* rightWeights,
                                    int32_t padded, int32_t width);

// Pair windows, for a horizontal-only row filtered straight from a split line
// by byte shuffles that give each column's two samples of a kind as one
// 16-bit word (the first in its low byte), with no tap row between. A block
// of kWindowColumns columns keeps its even columns (parity 0: word k is
// column 2k) and its odd ones (parity 1: column 2k + 1) apart: bytes 2k and
// 2k + 1 of luma[p] are the offsets of Y(c) and Y(c + 1) of that column from
// lumaBase, those of chroma[p] the offsets of its first and second chroma
// macropixels from chromaBase (for U and V alike), and rightWeight[p][k] its
// a1 in 4096ths. They serve where every block's Y(c) .. Y(c + 1) and its
// chroma macropixels lie within 16 samples of its bases (every enlargement;
// BuildPairWindows); the windows load 16 bytes from each base, inside the
// planes' padding.
struct PairWindow {
    uint8_t luma[2][kWindowColumns];
    uint8_t chroma[2][kWindowColumns];
    uint16_t rightWeight[2][kWindowColumns / 2];
    uint32_t lumaBase;
    uint32_t chromaBase;
};

// The horizontal rule of HorizontalPlanesFn from a split line of sourceWidth
// pixels through its pair windows (padded / kWindowColumns of them): the
// bytes of HorizontalPlanesFn on the tap row the windows describe. Reads the
// planes within the windows and the windows; writes 2 * width bytes.
using HorizontalWindowsFn = void (*)(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth,
                                     const PairWindow* windows, int32_t padded, int32_t width);
// Its streaming form, for large outputs (StreamsOutput): the same bytes, the
// whole 64-byte lines of a row that starts on one written with non-temporal
// stores, and no fence (the frame driver issues one after the frame's last
// row). A kernel set without it leaves the slot empty.

// Fixed-ratio paths, one row of a 720-pixel source: to 640 pixels (reads
// source bytes 0 .. 1439, writes 1280 bytes) or to 704 pixels (reads source
// bytes 0 .. 1439, writes 1408 bytes).
using FixedRowFn = void (*)(uint8_t* dst, const uint8_t* src);

// Row k (0 .. rows - 1) of rowBytes bytes from src + k * srcStep to
// dst + k * dstStep; nothing for rows <= 0. No alignment needed.
using CopyRowsFn = void (*)(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                            ptrdiff_t dstStep);

// --- preparation ---------------------------------------------------------------
//
// Besides the row tables, the horizontal-only and general paths read data
// fixed per configuration in the layout of the forms that run: the windows
// of a line expansion, the column terms (the plain planes, or the reordered
// ones too), the tap-row scratch (of bytes or of words), the horizontal
// rule's weights. A kernel set's prepare steps build exactly what its forms
// read for a configuration, or decline where those forms do not serve it or
// do not pay (linear_prepare.h). The scaler asks the four steps of its
// table in this order, and the first that does not decline serves the
// configuration: the expansion straight from the packed line, the split line
// through column windows, the general path's expansion through quad windows,
// and the forms that read the column index table (the gather, the expansion
// from the line, the horizontal row), which serve every configuration.
struct LinearMapping;
struct LinearTables;
enum class LinearPrepared : uint8_t { kServed, kDeclined, kNoMemory };
using LinearPrepareFn = LinearPrepared (*)(const LinearMapping& mapping, LinearTables& tables);

struct LinearKernels {
    SourceTapsFn sourceTaps;
    GatherTapsFn gatherTaps;
    DeriveRecordsFn deriveRecords;   // two-dimensional rule
    DeriveRecordsFn derivePanorama;  // panorama rule
    CombineLinesFn combineLines;     // two-dimensional rule
    CombineLinesFn combinePanorama;  // panorama rule
    HorizontalRowFn horizontalRow;
    FixedRowFn row720To640;
    FixedRowFn row720To704;
    CopyRowsFn copyRows;
    SplitLineFn splitLine;
    ExpandWindowsFn expandWindows;
    ExpandWindowsFn expandNarrowWindows;
    HorizontalPlanesFn horizontalPlanes;
    HorizontalWindowsFn horizontalWindows;  // the horizontal-only path's rows where pair windows serve
    ExpandLineFn expandLine;
    CombineRowPairFn combineRowPair;  // two-dimensional rule; may be empty
    GatherWordsFn gatherWords;
    ExpandLineWordsFn expandLineWords;
    CombineWordsFn combineWords;          // two-dimensional rule
    CombineWordsFn combinePanoramaWords;  // panorama rule
    CombineWordPairFn combineWordPair;    // two-dimensional rule; may be empty
    CombineLinesFn combineLinesStreaming;      // two-dimensional rule; may be empty
    CombineRowPairFn combineRowPairStreaming;  // two-dimensional rule; empty where combineLinesStreaming is
    CombineLinesFn combinePanoramaStreaming;   // panorama rule; empty where combineLinesStreaming is
    ExpandSignedWindowsFn expandSignedWindows;        // signed pair rows through full signed windows
    ExpandSignedWindowsFn expandSignedNarrowWindows;  // the same through narrow ones
    CombineLinesFn combineSigned;                  // two-dimensional rule on signed pair rows
    CombineRowPairFn combineSignedPair;            // the same; may be empty
    CombineLinesFn combineSignedStreaming;         // the same; may be empty
    CombineRowPairFn combineSignedPairStreaming;   // the same; empty where combineSignedStreaming is
    CombineRowPairFn combinePanoramaPair;           // panorama rule; may be empty
    CombineRowPairFn combinePanoramaPairStreaming;  // panorama rule; empty where combinePanoramaPair is
    CombineLinesFn combineSignedPanorama;          // panorama rule on signed pair rows
    CombineLinesFn combineSignedPanoramaStreaming; // the same; empty where combineSignedStreaming is
    ExpandPackedFn expandPacked;
    HorizontalPackedFn horizontalPacked;  // the horizontal-only path's rows where the packed windows serve
    HorizontalPackedFn horizontalPackedStreaming;  // its streaming form; may be empty
    ExpandQuadsFn expandQuads;
    LinearPrepareFn preparePacked;   // the packed-line forms (expandPacked, horizontalPacked)
    LinearPrepareFn prepareWindows;  // the split-line forms (splitLine, expandWindows, expandSignedWindows,
                                     // horizontalPlanes, horizontalWindows)
    LinearPrepareFn prepareQuads;    // the quad-window expansion (expandQuads)
    LinearPrepareFn prepareIndexed;  // the forms that read m_pColIndex; never declines
    bool operator==(const LinearKernels&) const = default;
};

// Width of a fixed-ratio source row, and the two active widths it serves.
constexpr int32_t kFixedSourceWidth = 720;
constexpr int32_t kFixedWidth640 = 640;
constexpr int32_t kFixedWidth704 = 704;

void SourceTapsScalar(uint8_t* table, const uint8_t* line, int32_t sourceWidth);
void GatherTapsScalar(uint8_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded);
void ExpandLineScalar(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded);
void SplitLineScalar(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead);
// The pixels from `first` (even) on only: the end of a SIMD form's line.
void SplitLineFromScalar(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, int32_t first);
void ExpandWindowsScalar(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                         int32_t padded);
void ExpandNarrowWindowsScalar(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                               const ColumnWindow* windows, int32_t padded);
void ExpandSignedWindowsScalar(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const SignedWindow* windows,
                               int32_t padded);
void ExpandPackedScalar(uint8_t* taps, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                        int32_t groups, int32_t padded, const uint8_t* ahead);
void ExpandQuadsScalar(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                       const uint8_t* ahead);
void DeriveRecordsScalar(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void DerivePanoramaScalar(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void CombineLinesScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                        int32_t padded, int32_t width);
void CombineSignedScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width);
void CombineSignedPanoramaScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                 uint32_t fy, int32_t padded, int32_t width);
void CombinePanoramaScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                           uint32_t fy, int32_t padded, int32_t width);
void HorizontalRowScalar(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pixelWeight,
                         int32_t width);
void HorizontalPlanesScalar(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                            int32_t width);
void HorizontalPackedScalar(uint8_t* dst, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                            int32_t groups, const uint16_t* rightWeights, int32_t padded, int32_t width);
void HorizontalWindowsScalar(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth, const PairWindow* windows,
                             int32_t padded, int32_t width);
void GatherWordsScalar(uint16_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded);
void ExpandLineWordsScalar(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded,
                           const uint8_t* ahead);
void CombineWordsScalar(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                        uint32_t fy, int32_t padded, int32_t width);
void CombinePanoramaWordsScalar(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                                uint32_t fy, int32_t padded, int32_t width);
void Row720To640Scalar(uint8_t* dst, const uint8_t* src);
void Row720To704Scalar(uint8_t* dst, const uint8_t* src);
void CopyRowsScalar(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                    ptrdiff_t dstStep);

}  // namespace zant
