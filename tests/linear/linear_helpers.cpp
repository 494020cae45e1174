// SPDX-License-Identifier: BSD-2-Clause

#include "linear/linear_helpers.h"

#include <gtest/gtest.h>

#include "processor/kernel_set.h"
#include "processor/planner.h"

namespace zant::test {

std::unique_ptr<CZantVideoScaling> NewLinearProcessor(const LinearSetup& s, CpuFeatures cpu)
{
    auto p = NewProcessor(cpu);
    p->SetInputSize(s.inW, s.inH);
    SetOutputFrame(*p, s.outW, s.outH, s.srcAspectX, s.srcAspectY, s.dstAspectX, s.dstAspectY);
    SetScalingMode(*p, SCALING_LINEAR, s.stretch, s.linear, s.maxBorder);
    return p;
}

Plan LinearPlanOf(const LinearSetup& s)
{
    // Positional, so the order must follow PlanInput's fields. The casts wrap a negative setup
    // value to a large unsigned one.
    return PlanOutput(PlanInput{s.inW, s.inH, uint32_t(s.outW), uint32_t(s.outH), uint32_t(s.srcAspectX),
                                uint32_t(s.srcAspectY), uint32_t(s.dstAspectX), uint32_t(s.dstAspectY),
                                uint32_t(s.stretch), uint32_t(s.linear), uint32_t(s.maxBorder), false});
}

std::unique_ptr<CLinearScaler> NewLinearScaler(const LinearSetup& s, CpuFeatures cpu)
{
    const Plan plan = LinearPlanOf(s);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with a
    // result. After a failure the build still goes ahead and the scaler is returned.
    EXPECT_TRUE(plan.served) << s.inW << "x" << s.inH << " to " << s.outW << "x" << s.outH;
    auto scaler = std::make_unique<CLinearScaler>();
    const KernelSet kernels = SelectKernels(cpu);
    EXPECT_TRUE(scaler->Build(plan, kernels.linear, kernels.fillBlack, kernels.fillBlackStreaming));
    return scaler;
}

uint64_t Hash64(const uint8_t* bytes, size_t count)
{
    uint64_t h = 14695981039346656037ull;
    // XOR comes before the multiplication, which wraps modulo 2^64. Changing the order or a
    // constant would invalidate the pinned hashes of the frame tests. A count of zero returns the
    // starting value.
    for (size_t k = 0; k < count; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    return h;
}

}  // namespace zant::test
