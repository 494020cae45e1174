// SPDX-License-Identifier: BSD-2-Clause
// The cubic kernels as the rules read (see cubic_kernels.h).
#include <algorithm>

#include "cubic/cubic_kernels.h"

namespace zant {

namespace {

// Step 5 of the filter: with tables whose entries sum to 256 the value is
// already at most 255, so the limit never changes a result.
uint8_t LimitToByte(uint32_t value) { return static_cast<uint8_t>(std::min<uint32_t>(value, 255)); }

// Sample x of plane 0 (Y), 1 (U) or 2 (V) of the staged form of the YUY2
// line src: Y0 U Y1 V per pixel pair.
uint8_t StagedSample(const uint8_t* src, int plane, int32_t x)
{
    return plane == 0 ? src[2 * ptrdiff_t{x}] : src[4 * ptrdiff_t{x / 2} + 2 * plane - 1];
}

// h of one column from its taps, samples c-1 .. c+2, and its weights.
int16_t FilterTaps(const uint8_t tap[4], const int16_t* w)
{
    const int32_t left = (tap[0] * w[0] + tap[1] * w[1]) >> 1;
    const int32_t right = (tap[2] * w[2] + tap[3] * w[3]) >> 1;
    return static_cast<int16_t>(left + right);
}

}  // namespace

void CubicStageScalar(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    uint8_t* y = staged;
    uint8_t* u = staged + planeStride;
    uint8_t* v = staged + 2 * planeStride;
    for (int32_t x = 0; x < count; ++x) {
        y[x] = StagedSample(src, 0, x);
        u[x] = StagedSample(src, 1, x);
        v[x] = StagedSample(src, 2, x);
    }
}

uint64_t CubicPreparedBytesNone(int32_t) { return 0; }

bool CubicPrepareNone(const CubicColumns&, uint8_t*) { return false; }

void CubicHorizontalScalar(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                           ptrdiff_t hStride)
{
    const uint32_t* colIndex = columns.index;
    const int16_t* colCubic = columns.weights;
    const int32_t count = columns.count;
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        int16_t* out = h + plane * hStride;
        for (int32_t j = 0; j < count; ++j) out[j] = FilterTaps(row + colIndex[j] - 1, colCubic + 4 * ptrdiff_t{j});
    }
}

void CubicLineScalar(const uint8_t* src, const CubicColumns& columns, int16_t* h, ptrdiff_t hStride)
{
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        int16_t* out = h + plane * hStride;
        for (int32_t j = 0; j < columns.count; ++j) {
            const int32_t c = int32_t(columns.index[j]);
            const uint8_t tap[4] = {StagedSample(src, plane, c - 1), StagedSample(src, plane, c),
                                    StagedSample(src, plane, c + 1), StagedSample(src, plane, c + 2)};
            out[j] = FilterTaps(tap, columns.weights + 4 * ptrdiff_t{j});
        }
    }
}

void CubicVerticalScalar(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                         int32_t count, uint8_t* dst)
{
    const int32_t r0 = rowCubic[0], r1 = rowCubic[1], r2 = rowCubic[2], r3 = rowCubic[3];
    // Upper and lower partial sums of plane `plane` at column j.
    auto top = [&](int plane, int32_t j) {
        return uint32_t(rows[0][plane * hStride + j] * r0 + rows[1][plane * hStride + j] * r1);
    };
    auto bottom = [&](int plane, int32_t j) {
        return uint32_t(rows[2][plane * hStride + j] * r2 + rows[3][plane * hStride + j] * r3);
    };
    auto luma = [&](int32_t j) { return LimitToByte(((top(0, j) >> 8) + (bottom(0, j) >> 8)) >> 7); };
    // The chroma of a pair is filtered at both of its columns, each with its
    // own index and weights, and the two are averaged by shifting by 9.
    auto chroma = [&](int plane, int32_t j) {
        return LimitToByte((((top(plane, j) + top(plane, j + 1)) >> 9) +
                            ((bottom(plane, j) + bottom(plane, j + 1)) >> 9)) >> 7);
    };
    for (int32_t j = 0; j + 1 < count; j += 2) {
        uint8_t* out = dst + 2 * ptrdiff_t{j};
        out[0] = luma(j);
        out[1] = chroma(1, j);
        out[2] = luma(j + 1);
        out[3] = chroma(2, j);
    }
}

}  // namespace zant
