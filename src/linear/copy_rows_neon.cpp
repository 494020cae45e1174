// SPDX-License-Identifier: BSD-2-Clause
// NEON form of CopyRows: 64 bytes per step, then 16, then the last rowBytes
// mod 16 bytes one at a time, so nothing outside the row is read or written.
// Each row also asks for the row two ahead (see copy_rows_sse2.cpp: rows of a
// halved frame lie two source rows apart, too far for the hardware
// prefetcher).
#include <arm_neon.h>

#include "linear/linear_kernels_neon.h"

namespace zant {

void CopyRowsNeon(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep)
{
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t* from = src + k * srcStep;
        uint8_t* to = dst + k * dstStep;
        if (k + 2 < rows) {
            const uint8_t* ahead = src + (k + 2) * srcStep;
            for (int32_t p = 0; p < rowBytes; p += 64) __builtin_prefetch(ahead + p);
        }
        int32_t b = 0;
        for (; b + 64 <= rowBytes; b += 64) vst1q_u8_x4(to + b, vld1q_u8_x4(from + b));
        for (; b + 16 <= rowBytes; b += 16) vst1q_u8(to + b, vld1q_u8(from + b));
        for (; b < rowBytes; ++b) to[b] = from[b];
    }
}

}  // namespace zant
