// SPDX-License-Identifier: BSD-2-Clause
// The plan of the output frame: where the scaled picture lies (pillarbox,
// stretch, panorama or letterbox), computed from the configuration alone.
//
// Pillarbox (the source display is narrower than the output display,
// dy*sx < dx*sy in 32-bit products): the picture takes its natural width M
// (common/geometry.h); the side border OW - M is rounded to the nearest multiple of
// 16, an exact half up, so that the picture starts on a 16-byte boundary of
// every row. When that border would exceed the maximum border and the linear
// share is below 100, the panorama mapping widens the picture until only the
// maximum border (rounded the same way) is left.
//
// Letterbox (otherwise): the picture keeps the output width and takes the
// height Q = (dx*sy) * OH / (dy*sx); the top plus bottom border OH - Q is
// rounded down to an even number of lines.
//
// Geometries where the scalers' formulas are undefined are refused: the plan
// is then all zero and nothing is scaled. See the domain table in docs/design.md.
#pragma once

#include <cstdint>

#include "common/plan.h"

namespace zant {

struct PlanInput {
    int32_t inWidth;
    int32_t inHeight;
    uint32_t outWidth;
    uint32_t outHeight;
    uint32_t srcAspectX;
    uint32_t srcAspectY;
    uint32_t dstAspectX;
    uint32_t dstAspectY;
    uint32_t stretchPercent;
    uint32_t linearPercent;
    uint32_t maxBorder;
    bool cubic;  // the cubic scaler serves an active height of 1 and reads no panorama mapping
};

Plan PlanOutput(const PlanInput& input);

}  // namespace zant
