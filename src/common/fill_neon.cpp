// SPDX-License-Identifier: BSD-2-Clause
#include <arm_neon.h>

#include "common/fill_neon.h"

namespace zant {

void FillBlackNeon(uint8_t* dst, size_t bytes)
{
    if (bytes < 16) {
        FillBlackScalar(dst, bytes);
        return;
    }
    // Every 16-bit lane holds the pair 0x00, 0x80 in memory order; a store
    // that starts on an odd byte needs the pair the other way round.
    const uint8x16_t even = vreinterpretq_u8_u16(vdupq_n_u16(0x8000));
    const uint8x16_t odd = vreinterpretq_u8_u16(vdupq_n_u16(0x0080));
    const uint8x16x4_t block = {{even, even, even, even}};
    size_t k = 0;
    for (; k + 64 <= bytes; k += 64) vst1q_u8_x4(dst + k, block);
    for (; k + 16 <= bytes; k += 16) vst1q_u8(dst + k, even);
    const size_t last = bytes - 16;  // overlaps bytes already painted with the same values
    vst1q_u8(dst + last, (last & 1) ? odd : even);
}

}  // namespace zant
