// SPDX-License-Identifier: BSD-2-Clause
// BuildCubicTables: index tables and B-spline weights of the cubic scaler.
#include <bit>
#include <cstddef>

#include "cubic/cubic_scaler.h"
#include "cubic/cubic_tables.h"
#include "platform/float_env.h"

namespace zant {

namespace {

// The single-precision value nearest to 1/6, from its bit pattern so that no
// decimal literal or compile-time division can move it.
const float kSixth = std::bit_cast<float>(uint32_t{0x3E2AAAABu});

// Widened to double, 0.5 added in double, truncated toward zero.
int16_t RoundWeight(float raw) { return static_cast<int16_t>(static_cast<int32_t>(static_cast<double>(raw) + 0.5)); }

}  // namespace

CubicEntry MakeCubicEntry(int32_t sourceSize, int32_t outputSize, int64_t numerator)
{
    // Every line is one single-precision operation, in this order.
    const float p = static_cast<float>(numerator) / static_cast<float>(outputSize) + 1.0f;
    uint32_t index = static_cast<uint32_t>(p);
    // In exact terms p stays below n_in - 2; from output sizes of about 1.7e7
    // on, single precision rounds the last positions up to n_in - 2. The clamp
    // keeps the four taps inside the picture (d then reaches 1, whose weights
    // are still a valid entry summing to 256).
    const uint32_t lastIndex = static_cast<uint32_t>(sourceSize - 3);
    if (index > lastIndex) index = lastIndex;
    const float d = p - static_cast<float>(index);
    const float t = d * 3.0f;
    const float a0 = ((((3.0f - d) * d - 3.0f) * d + 1.0f) * kSixth) * 256.0f;
    const float a1 = (((t - 6.0f) * (d * d) + 4.0f) * kSixth) * 256.0f;
    const float a2 = ((((3.0f - t) * d + 3.0f) * d + 1.0f) * kSixth) * 256.0f;
    const float a3 = (((d * d) * d) * kSixth) * 256.0f;

    CubicEntry entry{index, {RoundWeight(a0), RoundWeight(a1), RoundWeight(a2), RoundWeight(a3)}};
    int16_t* w = entry.weights;
    // The rounded sum is 255, 256 or 257, summed and compared as 16-bit
    // unsigned values. A deficit goes to w1; an excess is taken from the
    // larger middle weight (w1 on a tie), which keeps the entries of the
    // positions d and 1 - d mirror images of each other.
    const uint16_t sum = static_cast<uint16_t>(w[0] + w[1] + w[2] + w[3]);
    const int16_t correction = static_cast<int16_t>(kCubicWeightSum - sum);
    if (sum < kCubicWeightSum || static_cast<uint16_t>(w[1]) >= static_cast<uint16_t>(w[2]))
        w[1] = static_cast<int16_t>(w[1] + correction);
    else
        w[2] = static_cast<int16_t>(w[2] + correction);
    return entry;
}

void BuildCubicAxis(int32_t sourceSize, int32_t outputSize, uint32_t* index, int16_t* weights)
{
    // The numerator k * (n_in - 3) is a running sum held in 64 bits: from
    // output sizes of 2^31 / (n_in - 3) on, a 32-bit sum wraps negative and
    // the index leaves the picture. Where it does not wrap, the 64-bit value
    // converts to the same single-precision number.
    const int64_t step = int64_t{sourceSize} - 3;
    int64_t numerator = 0;
    for (int32_t k = 0; k < outputSize; ++k, numerator += step) {
        const CubicEntry entry = MakeCubicEntry(sourceSize, outputSize, numerator);
        index[k] = entry.index;
        for (int t = 0; t < kCubicTaps; ++t) weights[ptrdiff_t{kCubicTaps} * k + t] = entry.weights[t];
    }
}

void CCubicScaler::BuildCubicTables(const Plan& plan)
{
    // The single-precision steps must round the same on every host thread,
    // whatever rounding, denormal or trap settings the host runs with.
    const CDefaultFloatScope defaultFloat;
    BuildCubicAxis(plan.inHeight, plan.activeHeight, m_pRowIndex.get(), m_pRowCubic.get());
    BuildCubicAxis(plan.inWidth, plan.activeWidth, m_pColIndex.get(), m_pColCubic.get());
    PlanCubicFrame(plan);
}

}  // namespace zant
