// SPDX-License-Identifier: BSD-2-Clause
// SSE2 form of CopyRows: 16 bytes per step with unaligned loads and stores
// from the row start, then the last rowBytes mod 16 bytes one at a time, so
// nothing outside the row is read or written. Each row also asks for the
// row two ahead: rows of a halved frame lie two source rows apart, too far
// for the hardware prefetcher, so a frame fresh from memory would otherwise
// wait on every row (prefetches never fault and change no byte).
#include <emmintrin.h>
#include <xmmintrin.h>

#include "linear/linear_kernels_sse2.h"

namespace zant {

void CopyRowsSse2(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep)
{
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t* from = src + k * srcStep;
        uint8_t* to = dst + k * dstStep;
        if (k + 2 < rows) {
            const char* ahead = reinterpret_cast<const char*>(src + (k + 2) * srcStep);
            for (int32_t p = 0; p < rowBytes; p += 64) _mm_prefetch(ahead + p, _MM_HINT_T0);
        }
        int32_t b = 0;
        for (; b + 16 <= rowBytes; b += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b)));
        for (; b < rowBytes; ++b) to[b] = from[b];
    }
}

}  // namespace zant
