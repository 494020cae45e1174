// SPDX-License-Identifier: BSD-2-Clause

#include "common/geometry.h"

namespace zant {

// Computes the width in checked unsigned 64-bit steps and writes *width only on success, so the
// result must be tested first.
bool NaturalWidth(uint32_t inWidth, uint32_t srcAspectX, uint32_t srcAspectY, uint32_t dstAspectX,
                  uint32_t dstAspectY, uint32_t stretchPercent, uint32_t outWidth, int64_t* width)
{
    if (srcAspectX == 0 || stretchPercent > 100) return false;
    // For 1440 pixels at 4:3 this gives 1080; with stretch 0, 16:9 and outWidth 1920, a is
    // 1296000, d 1728000 and w 1440.
    const uint64_t r = uint64_t{inWidth} * srcAspectY / srcAspectX;
    uint64_t a, b, d, numerator, scaled;
    if (__builtin_mul_overflow(uint64_t{100 - stretchPercent} * dstAspectY, uint64_t{inWidth}, &a)) return false;
    if (__builtin_mul_overflow(uint64_t{uint32_t(stretchPercent * dstAspectX)}, r, &b)) return false;
    if (__builtin_mul_overflow(uint64_t{uint32_t(dstAspectX * 100u)}, r, &d)) return false;
    if (__builtin_add_overflow(a, b, &numerator)) return false;
    if (__builtin_mul_overflow(numerator, uint64_t{outWidth}, &scaled)) return false;
    // d is 0 when r or the wrapped 32-bit product is 0; the upper limits keep both signed casts
    // non-negative.
    if (d == 0 || d > uint64_t{INT64_MAX} || scaled > uint64_t{INT64_MAX}) return false;
    const int64_t w = static_cast<int64_t>(scaled) / static_cast<int64_t>(d);
    if (w > INT32_MAX) return false;
    *width = w;
    return true;
}

}  // namespace zant
