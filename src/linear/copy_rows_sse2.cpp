// SSE2 form of CopyRows: 16 bytes per step with unaligned loads and stores
// from the row start, then the last rowBytes mod 16 bytes one at a time, so
// nothing outside the row is read or written.
#include <emmintrin.h>

#include "linear/linear_kernels.h"

namespace zant {

void CopyRowsSse2(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep)
{
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t* from = src + k * srcStep;
        uint8_t* to = dst + k * dstStep;
        int32_t b = 0;
        for (; b + 16 <= rowBytes; b += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b)));
        for (; b < rowBytes; ++b) to[b] = from[b];
    }
}

}  // namespace zant
