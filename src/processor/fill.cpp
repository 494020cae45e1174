#include "processor/fill.h"

#if defined(ZANT_SSE2)
#include <emmintrin.h>
#endif

namespace zant {

void FillBlackScalar(uint8_t* dst, size_t bytes)
{
    for (size_t k = 0; k < bytes; ++k) dst[k] = (k & 1) ? 0x80 : 0x00;
}

#if defined(ZANT_SSE2)
void FillBlackSse2(uint8_t* dst, size_t bytes)
{
    // Every 16-bit lane holds the pair 0x00, 0x80 in memory order.
    const __m128i black = _mm_set1_epi16(static_cast<short>(0x8000));
    size_t k = 0;
    for (; k + 256 <= bytes; k += 256)
        for (int s = 0; s < 256; s += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + s), black);
    // k is even here, so the remainder starts on a luma byte.
    FillBlackScalar(dst + k, bytes - k);
}
#endif

}  // namespace zant
