// SPDX-License-Identifier: BSD-2-Clause

#include "cubic_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zant::test {

std::vector<uint8_t> ReferenceCubicArea(const CZantVideoScaling& p, const uint8_t* src, int32_t srcStride)
{
    EXPECT_TRUE(p.Cubic() && p.Cubic()->Built());
    return ReferenceCubicArea(*p.Cubic(), src, srcStride);
}

std::vector<uint8_t> ReferenceCubicArea(const CCubicScaler& scaler, const uint8_t* src, int32_t srcStride)
{
    const CubicFrameView& v = scaler.View();
    const int32_t width = v.columns.count, height = v.rows;
    // Pixels are packed in pairs of four bytes, with plane 0 at the even bytes and planes 1 and 2
    // shared by both pixels of a pair: x = 5 reads byte 10 for plane 0, byte 9 for plane 1 and
    // byte 11 for plane 2.
    auto sample = [&](int plane, uint32_t line, uint32_t x) -> int32_t {
        const uint8_t* b = src + ptrdiff_t(line) * srcStride;
        if (plane == 0) return b[2 * x];
        return b[4 * (x / 2) + (plane == 1 ? 1 : 3)];
    };
    // Each pair of products is halved before the two are added, and the rounding depends on it:
    // pair sums 3 and 5 give 1 + 2 = 3, not 8 >> 1 = 4. The column index must be at least 1, as c
    // - 1 is unsigned.
    auto h = [&](int plane, uint32_t line, int32_t j) {
        const uint32_t c = v.columns.index[j];
        const int16_t* w = v.columns.weights + 4 * j;
        return ((sample(plane, line, c - 1) * w[0] + sample(plane, line, c) * w[1]) >> 1) +
               ((sample(plane, line, c + 1) * w[2] + sample(plane, line, c + 2) * w[3]) >> 1);
    };
    std::vector<uint8_t> area(size_t(height) * 2 * size_t(width));
    for (int32_t r = 0; r < height; ++r) {
        const uint32_t l = v.rowIndex[r];
        const int16_t* w = v.rowCubic + 4 * r;
        auto top = [&](int plane, int32_t j) { return h(plane, l - 1, j) * w[0] + h(plane, l, j) * w[1]; };
        auto bottom = [&](int plane, int32_t j) { return h(plane, l + 1, j) * w[2] + h(plane, l + 2, j) * w[3]; };
        auto limit = [](int32_t value) { return uint8_t(std::clamp(value, 0, 255)); };
        uint8_t* out = area.data() + size_t(r) * 2 * size_t(width);
        for (int32_t m = 0; m < width / 2; ++m) {
            const int32_t j = 2 * m;
            out[4 * m + 0] = limit(((top(0, j) >> 8) + (bottom(0, j) >> 8)) >> 7);
            out[4 * m + 2] = limit(((top(0, j + 1) >> 8) + (bottom(0, j + 1) >> 8)) >> 7);
            // Planes 1 and 2 have one sample per output pair: the results at j and j + 1 are
            // added, and the shift by 9 instead of 8 averages them.
            for (int plane : {1, 2})
                out[4 * m + (plane == 1 ? 1 : 3)] = limit((((top(plane, j) + top(plane, j + 1)) >> 9) +
                                                           ((bottom(plane, j) + bottom(plane, j + 1)) >> 9)) >> 7);
        }
    }
    return area;
}

std::unique_ptr<CZantVideoScaling> CubicProcessor(const CubicSetup& s, CpuFeatures cpu)
{
    auto p = NewProcessor(cpu);
    p->SetInputSize(s.inW, s.inH);
    SetOutputFrame(*p, s.outW, s.outH, s.sx, s.sy, s.dx, s.dy);
    SetScalingMode(*p, SCALING_CUBIC);
    return p;
}

GuardedFrame::GuardedFrame(int32_t w, int32_t h, int32_t rowStride)
    : width(w), height(h), stride(rowStride), buffer(size_t(h - 1) * size_t(rowStride) + 2 * size_t(w))
{
}

void FillRandom(GuardedFrame& frame, uint32_t seed) { FillRandom(frame.data(), frame.buffer.size(), seed); }

std::vector<uint8_t> ActiveArea(const CZantVideoScaling& p, const Frame& dst)
{
    const int32_t rowBytes = 2 * p.m_nActiveWidth;
    const bool sides = uint32_t(p.m_nActiveWidth) < p.m_nOutputWidth;
    // With bars at the sides the border is a byte offset, otherwise half of it counts rows: 480
    // skips 240 two-byte pixels on the left, or 240 rows at the top.
    const ptrdiff_t first = sides ? p.m_nBorder : ptrdiff_t{p.m_nBorder / 2} * dst.stride;
    std::vector<uint8_t> area;
    for (int32_t r = 0; r < p.m_nActiveHeight; ++r) {
        const uint8_t* row = dst.bytes.data() + first + ptrdiff_t{r} * dst.stride;
        area.insert(area.end(), row, row + rowBytes);
    }
    return area;
}

}  // namespace zant::test
