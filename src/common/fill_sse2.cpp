// SPDX-License-Identifier: BSD-2-Clause
#include <emmintrin.h>

#include "common/fill_sse2.h"

namespace zant {

void FillBlackSse2(uint8_t* dst, size_t bytes)
{
    if (bytes < 16) {
        FillBlackScalar(dst, bytes);
        return;
    }
    // Every 16-bit lane holds the pair 0x00, 0x80 in memory order; a store
    // that starts on an odd byte needs the pair the other way round.
    const __m128i even = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i odd = _mm_set1_epi16(0x0080);
    size_t k = 0;
    for (; k + 64 <= bytes; k += 64)
        for (int s = 0; s < 64; s += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + s), even);
    for (; k + 16 <= bytes; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), even);
    const size_t last = bytes - 16;  // overlaps bytes already painted with the same values
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), (last & 1) ? odd : even);
}

}  // namespace zant
