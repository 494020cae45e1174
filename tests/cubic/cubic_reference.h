// SPDX-License-Identifier: BSD-2-Clause
// The cubic filter computed straight from the rules, one output sample at a
// time from the packed source (no staging, no shared horizontal passes), and
// helpers that set up cubic processors and frames for the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fixtures.h"
#include "guarded_buffer.h"

namespace zant::test {

// The active area as the rules define it: the active height's rows of twice
// the active width's bytes, from the cubic scaler's tables.
std::vector<uint8_t> ReferenceCubicArea(const CCubicScaler& scaler, const uint8_t* src, int32_t srcStride);
// The same from a processor's cubic scaler.
std::vector<uint8_t> ReferenceCubicArea(const CZantVideoScaling& p, const uint8_t* src, int32_t srcStride);

struct CubicSetup {
    int32_t inW, inH, outW, outH, sx, sy, dx, dy;
};

// A processor configured with SCALING_CUBIC for setup.
std::unique_ptr<CZantVideoScaling> CubicProcessor(const CubicSetup& setup, CpuFeatures cpu = DetectCpu());

// A source frame whose last byte lies against an inaccessible page, so that a
// read past the last pixel of the last line crashes.
struct GuardedFrame {
    int32_t width, height, stride;
    GuardedBuffer buffer;
    GuardedFrame(int32_t w, int32_t h, int32_t rowStride);
    uint8_t* data() { return buffer.data(); }
    uint8_t* Row(int32_t y) { return buffer.data() + ptrdiff_t{y} * stride; }
};
void FillRandom(GuardedFrame& frame, uint32_t seed);

// The active area of an output frame, row by row (2 * m_nActiveWidth bytes each).
std::vector<uint8_t> ActiveArea(const CZantVideoScaling& p, const Frame& dst);

}  // namespace zant::test
