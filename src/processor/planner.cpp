// SPDX-License-Identifier: BSD-2-Clause

#include "processor/planner.h"

#include "common/panorama.h"
#include "common/geometry.h"

namespace zant {

namespace {

// Turns sizes, aspects and border settings into one Plan, or a refused one, without touching any
// state. PlanOutput checks the input, compares two aspect products to choose side or top and
// bottom borders, then range-checks the result, so bad arithmetic in either branch ends as a
// refusal.
constexpr int32_t kMaxInputSize = 32768;  // the linear scaler's 16.16 positions

// Works in unsigned words: 23 gives 16 and 24 gives 32. A wrapped negative wraps on: -5 gives 0,
// but -20 gives -16, which PlanOutput's final check refuses.
int32_t RoundBorder(uint32_t border) { return static_cast<int32_t>((border + 8u) & ~15u); }

// The panorama mapping of the active width, where it is defined and keeps
// every column's taps inside the source row.
bool PanoramaDefined(const PlanInput& in, int64_t natural, int32_t activeWidth, PanoramaMap* map)
{
    return MakePanoramaMap(uint32_t(in.inWidth), natural, in.linearPercent, activeWidth, map) &&
           PanoramaIndicesInRange(*map);
}

}  // namespace

Plan PlanOutput(const PlanInput& in)
{
    const Plan refused{false, 0, 0, 0, 0};
    if (in.inWidth < 4 || in.inWidth > kMaxInputSize || (in.inWidth & 1) || in.inHeight < 4 ||
        in.inHeight > kMaxInputSize || in.srcAspectX == 0)
        return refused;

    const uint32_t p1 = in.dstAspectY * in.srcAspectX;
    const uint32_t p2 = in.dstAspectX * in.srcAspectY;
    // p1 divides in the letterbox branch, and a 32-bit product can wrap to zero even from nonzero
    // aspects.
    if (p1 == 0) return refused;

    Plan plan{true, 0, 0, 0, 0};
    plan.inWidth = in.inWidth;
    plan.inHeight = in.inHeight;
    plan.outWidth = in.outWidth;
    plan.outHeight = in.outHeight;
    if (p1 < p2) {
        int64_t natural;
        if (!NaturalWidth(uint32_t(in.inWidth), in.srcAspectX, in.srcAspectY, in.dstAspectX, in.dstAspectY,
                          in.stretchPercent, in.outWidth, &natural))
            return refused;
        // Kept signed, unlike pillarbox: a natural width beyond the output makes it negative, so
        // no panorama is chosen.
        const int64_t naturalBorder = int64_t{in.outWidth} - natural;
        const uint32_t pillarbox = in.outWidth - static_cast<uint32_t>(natural);
        const bool panorama = !(int64_t{in.maxBorder} >= naturalBorder || in.linearPercent == 100);
        plan.border = RoundBorder(panorama ? in.maxBorder : pillarbox);
        plan.panorama = panorama;
        // Only the linear scaler reads the panorama mapping; the cubic scaler
        // fills the same active area uniformly, so it never falls back.
        if (panorama && !in.cubic &&
            !PanoramaDefined(in, natural, int32_t(in.outWidth) - plan.border, &plan.panoramaMap)) {
            // Falls back to the plain side border, so activeWidth must be derived after this
            // point. With an output of 720 and a natural width of 540, 180 rounds to 176 and
            // leaves 544.
            plan.border = RoundBorder(pillarbox);
            plan.panorama = 0;
        }
        plan.activeWidth = static_cast<int32_t>(in.outWidth - uint32_t(plan.border));
        plan.activeHeight = static_cast<int32_t>(in.outHeight);
    } else {
        // The product needs 64 bits; since p2 <= p1 here, the quotient never exceeds outHeight.
        // With p1 = 48, p2 = 36 and 481 lines, height is 360, the border 121 becomes 120, and the
        // odd line goes to the picture, 361.
        const uint64_t height = uint64_t{p2} * in.outHeight / p1;
        const uint32_t border = (in.outHeight - static_cast<uint32_t>(height)) & ~1u;
        plan.border = static_cast<int32_t>(border);
        plan.activeWidth = static_cast<int32_t>(in.outWidth);
        plan.activeHeight = static_cast<int32_t>(in.outHeight - border);
    }

    const int32_t minHeight = in.cubic ? 1 : 2;
    // Rounding a border up can use more than the whole width: output 26 with natural width 2 gives
    // border 32 and active width -6.
    if (plan.border < 0 || plan.activeWidth < 2 || int64_t{plan.activeWidth} > int64_t{in.outWidth} ||
        plan.activeHeight < minHeight || int64_t{plan.activeHeight} > int64_t{in.outHeight})
        return refused;
    return plan;
}

}  // namespace zant
