// SPDX-License-Identifier: BSD-2-Clause

#include "linear/linear_helpers.h"

namespace zant::test {

std::unique_ptr<CZantVideoScaling> NewLinearProcessor(const LinearSetup& s, CpuFeatures cpu)
{
    auto p = NewProcessor(cpu);
    p->SetInputSize(s.inW, s.inH);
    SetOutputFrame(*p, s.outW, s.outH, s.srcAspectX, s.srcAspectY, s.dstAspectX, s.dstAspectY);
    SetScalingMode(*p, SCALING_LINEAR, s.stretch, s.linear, s.maxBorder);
    return p;
}

uint64_t Hash64(const uint8_t* bytes, size_t count)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t k = 0; k < count; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    return h;
}

}  // namespace zant::test
