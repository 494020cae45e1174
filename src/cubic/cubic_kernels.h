// SPDX-License-Identifier: BSD-2-Clause
// Staging and filter kernels of the cubic scaler, scalar and SIMD forms behind one table.
//
// A frame passes three kernels:
//
// 1. Staging converts one packed YUY2 source line into a staged line of three
//    full-width plane rows, planeStride bytes apart:
//        Y[x] = b[2x],  U[x] = b[4 (x div 2) + 1],  V[x] = b[4 (x div 2) + 3]
//    so each chroma sample is repeated for both pixels of its pair, and every
//    tap group of the filter is four consecutive bytes of one plane row.
//
// 2. The horizontal pass filters one staged line at every output column j,
//    for each plane P, with c = colIndex[j] and (C0..C3) = entry j:
//        h(j) = ((P[c-1] C0 + P[c] C1) >> 1) + ((P[c+1] C2 + P[c+2] C3) >> 1)
//    Each tap pair is halved on its own, so h <= 32640 fits a signed 16-bit
//    lane. A staged line's h row depends on nothing but the line, so it is
//    computed once per frame and shared by every output row that reads it.
//
// 3. The vertical pass combines the h rows of the four lines L-1 .. L+2 of an
//    output row with its weights (R0..R3) and packs YUY2:
//        T(j) = h_{L-1}(j) R0 + h_L(j) R1,   B(j) = h_{L+1}(j) R2 + h_{L+2}(j) R3
//        Y'(j)  = ((T_Y(j) >> 8) + (B_Y(j) >> 8)) >> 7
//        U'(m)  = (((T_U(2m) + T_U(2m+1)) >> 9) + ((B_U(2m) + B_U(2m+1)) >> 9)) >> 7
//    (V' as U'), each limited to 0..255 and stored as Y'(2m) U'(m) Y'(2m+1) V'(m).
//    Gain: 256 / 2 horizontally, 256 / 256 vertically, / 128 at the end = 1.
//    There is no rounding term anywhere.
//
// The line filter does 1 and 2 of one source line in one step, straight from
// the YUY2 bytes into the h rows, with the bytes of staging the line and
// filtering the staged line. A form that has it reads column data of its own,
// prepared per configuration (linePrepare); where that fails, and in every
// set without such a form, frames stage and filter.
//
// Widths. Every kernel serves any count (the filter kernels any even count);
// the SIMD forms process whole vector steps and finish with a narrower or the
// scalar form, or, where the set has masked loads, with one step whose loads
// and stores are masked to the count (common/row_steps.h). No kernel reads a
// table entry, a source byte or an h element beyond its count, nor writes
// beyond it.
//
// Columns. The horizontal pass reads its columns through CubicColumns: the
// index and weight tables, and what the form's prepare step derived from them
// once per configuration (null where the form has none or the columns do not
// suit it; the form then reads the tables alone).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant {

// Number of h rows the vertical pass combines, and the planes of a staged line.
constexpr int kCubicLines = 4;
constexpr int kCubicPlanes = 3;

// Stages count pixels of the YUY2 line src (count even) into the Y row at
// staged, the U row at staged + planeStride and the V row at
// staged + 2 * planeStride.
using CubicStageFn = void (*)(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count);

// The columns of the horizontal pass: index and weights (4 per column,
// 16-byte aligned) of columns 0..count-1, the input width, and the form's
// prepared data.
struct CubicColumns {
    const uint32_t* index;
    const int16_t* weights;
    int32_t count;
    int32_t inputWidth;
    const uint8_t* prepared;
};

namespace {

// The window prepare steps. Prepared forms read their taps in blocks of 16
// columns, each group of four columns from one window of `window` samples of
// the plane row: from the group's first tap (sample c - 1 of its column
// `first`), or the last window inside the row. Internal linkage: kernel
// files compiled with a set's flags include this.
constexpr int32_t kCubicWindowBlock = 16;
inline int32_t CubicWindowBase(const CubicColumns& columns, int32_t first, int32_t window)
{
    const int32_t start = int32_t(columns.index[first]) - 1;
    return start < columns.inputWidth - window ? start : columns.inputWidth - window;
}
// Columns first .. first + n - 1 have their taps in the window at base.
inline bool CubicTapsFit(const CubicColumns& columns, int32_t first, int32_t n, int32_t base, int32_t window)
{
    for (int32_t j = first; j < first + n; ++j) {
        const int32_t tap0 = int32_t(columns.index[j]) - 1 - base;
        if (tap0 < 0 || tap0 + 3 >= window) return false;
    }
    return true;
}
// Every group of four of the whole blocks has its taps in its window.
inline bool CubicGroupsFit(const CubicColumns& columns, int32_t window)
{
    if (columns.inputWidth < window) return false;
    for (int32_t j = 0; j + 4 <= columns.count / kCubicWindowBlock * kCubicWindowBlock; j += 4)
        if (!CubicTapsFit(columns, j, 4, CubicWindowBase(columns, j, window), window)) return false;
    return true;
}

}  // namespace

// Bytes the form's prepared data of count columns takes (0: it has none).
using CubicPreparedBytesFn = uint64_t (*)(int32_t count);
// Writes the prepared data of the columns (index, weights, count, inputWidth
// set) to out, which holds the bytes asked for; false when the columns do not
// suit the form's prepared path (prepared then stays null).
using CubicPrepareFn = bool (*)(const CubicColumns& columns, uint8_t* out);

// Horizontal pass of one staged line (plane rows planeStride bytes apart) at
// the columns: h of plane P, column j goes to h[P * hStride + j].
using CubicHorizontalFn = void (*)(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns,
                                   int16_t* h, ptrdiff_t hStride);

// Line filter of the YUY2 line src (columns.inputWidth pixels) at the
// columns: h as the horizontal pass writes it.
using CubicLineFn = void (*)(const uint8_t* src, const CubicColumns& columns, int16_t* h, ptrdiff_t hStride);

// Vertical pass of one output row: rows[t] holds the h rows of line L-1+t
// (planes hStride elements apart), rowCubic the row's four weights; writes
// 2 * count bytes of YUY2 to dst (count even).
using CubicVerticalFn = void (*)(const int16_t* const rows[kCubicLines], ptrdiff_t hStride,
                                 const int16_t* rowCubic, int32_t count, uint8_t* dst);

struct CubicKernels {
    CubicStageFn stage;
    CubicPreparedBytesFn preparedBytes;
    CubicPrepareFn prepare;
    CubicHorizontalFn horizontal;
    CubicVerticalFn vertical;
    CubicPreparedBytesFn linePreparedBytes;
    CubicPrepareFn linePrepare;  // false: frames stage and filter instead
    CubicLineFn line;
    // The vertical pass with the output stored past the cache, for outputs
    // that leave the cache anyway (null: the set has none).
    CubicVerticalFn verticalStream;
    bool operator==(const CubicKernels&) const = default;
};

// The rules, one sample at a time.
void CubicStageScalar(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count);
uint64_t CubicPreparedBytesNone(int32_t count);
bool CubicPrepareNone(const CubicColumns& columns, uint8_t* out);
void CubicHorizontalScalar(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                           ptrdiff_t hStride);
void CubicVerticalScalar(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                         int32_t count, uint8_t* dst);
void CubicLineScalar(const uint8_t* src, const CubicColumns& columns, int16_t* h, ptrdiff_t hStride);

}  // namespace zant
