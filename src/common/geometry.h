// SPDX-License-Identifier: BSD-2-Clause
// Geometry shared by the planner and the panorama mapping.
#pragma once

#include <cstdint>

namespace zant {

// The aspect-correct width of the source picture in an output frame of width
// outWidth, blended towards the full width by stretchPercent:
//
//   R = inWidth * sy / sx                 source height in source pixel widths
//   W = ((100 - S) * dy * inWidth + (S * dx) * R) * outWidth / ((dx * 100) * R)
//
// S * dx and dx * 100 are 32-bit products (they wrap as the interface
// defines); everything else is exact 64-bit arithmetic with truncating
// division. Returns false when a divisor is 0 or a product or the quotient
// leaves the range where the value is exact (possible only for aspect terms
// far above 65536).
bool NaturalWidth(uint32_t inWidth, uint32_t srcAspectX, uint32_t srcAspectY, uint32_t dstAspectX,
                  uint32_t dstAspectY, uint32_t stretchPercent, uint32_t outWidth, int64_t* width);

}  // namespace zant
