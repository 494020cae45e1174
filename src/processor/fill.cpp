#include "processor/fill.h"

#if defined(ZANT_SIMD)
#include <emmintrin.h>
#endif

namespace zant {

void FillBlackScalar(uint8_t* dst, size_t bytes)
{
    for (size_t k = 0; k < bytes; ++k) dst[k] = (k & 1) ? 0x80 : 0x00;
}

#if defined(ZANT_SIMD)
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

FillBlackFn SelectFillBlack(CpuFeatures cpu)
{
    FillBlackFn fill = FillBlackScalar;
#if defined(ZANT_SIMD)
    if (cpu.sse2) fill = FillBlackSse2;
#else
    (void)cpu;
#endif
    return fill;
}

}  // namespace zant
