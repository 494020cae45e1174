// SPDX-License-Identifier: BSD-2-Clause
// The plan of the output frame, as the planner (src/processor/planner.h)
// makes it and the scalers build from it: where the picture lies, and
// what the planner computed on the way that a scaler's builder reads.
#pragma once

#include <cstdint>

#include "common/fill.h"
#include "common/panorama.h"

namespace zant {

struct Plan {
    bool served;           // false: refused, every field below is 0
    int32_t activeWidth;
    int32_t activeHeight;
    int32_t border;        // side border in pixels, or top plus bottom border in lines
    int32_t panorama;      // the horizontal mapping is the panorama mapping
    // The sizes it was made for.
    int32_t inWidth = 0;
    int32_t inHeight = 0;
    uint32_t outWidth = 0;
    uint32_t outHeight = 0;
    // Where panorama is set in a plan for the bilinear scaler: the mapping
    // the planner checked, from the natural width and the linear share.
    // The cubic scaler reads no mapping, and its plans carry none.
    PanoramaMap panoramaMap{};
};

// The output frame's border and active area in a plan: side borders start
// the picture border bytes into each row, top and bottom borders border / 2
// rows down; a plan never has both.
FrameBorder ActiveAreaBorder(int32_t border, uint32_t outWidth, uint32_t outHeight, int32_t activeWidth,
                             int32_t activeHeight);
inline FrameBorder ActiveAreaBorder(const Plan& plan)
{
    return ActiveAreaBorder(plan.border, plan.outWidth, plan.outHeight, plan.activeWidth, plan.activeHeight);
}

}  // namespace zant
