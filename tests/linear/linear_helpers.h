// SPDX-License-Identifier: BSD-2-Clause
// Helpers shared by the bilinear scaler's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fixtures.h"

namespace zant::test {

// A linear processor configured through the property interface.
struct LinearSetup {
    int32_t inW, inH;
    int32_t outW, outH;
    int32_t srcAspectX, srcAspectY, dstAspectX, dstAspectY;
    int32_t stretch = 0, linear = 100, maxBorder = 0;
};
std::unique_ptr<CZantVideoScaling> NewLinearProcessor(const LinearSetup& setup, CpuFeatures cpu);

// The planner's plan of setup, and a bilinear scaler built from it (a served
// one) as Initialize builds it, with the kernels of cpu.
Plan LinearPlanOf(const LinearSetup& setup);
std::unique_ptr<CLinearScaler> NewLinearScaler(const LinearSetup& setup, CpuFeatures cpu);

// 64-bit FNV-1a.
uint64_t Hash64(const uint8_t* bytes, size_t count);

inline uint16_t Lcg16(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return uint16_t(state >> 16);
}

}  // namespace zant::test
