// SPDX-License-Identifier: BSD-2-Clause
// SSE2 form of CopyRows: 64 bytes per step with unaligned loads and stores
// from the row start, then 16, then the last rowBytes mod 16 bytes one at a
// time, so nothing outside the row is read or written. Each row also asks for
// the row two ahead: rows of a halved frame lie two source rows apart, too far
// for the hardware prefetcher, so a frame fresh from memory would otherwise
// wait on every row (prefetches never fault and change no byte). The request
// for a line of that row rides in the step that copies the same 64 bytes of
// this one, so that a row is one loop, not a prefetch loop and a copy loop:
// with a 16-byte loop beside a prefetch loop, the same instructions took from
// 1.0 to 1.4 times as long by where the linker put them.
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
        // The last two rows have no row two ahead: they ask for their own
        // lines, which their loads fetch anyway.
        const char* ahead = reinterpret_cast<const char*>(k + 2 < rows ? src + (k + 2) * srcStep : from);
        int32_t b = 0;
        for (; b + 64 <= rowBytes; b += 64) {
            _mm_prefetch(ahead + b, _MM_HINT_T0);
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b + 16));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b + 32));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b), a0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b + 16), a1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b + 32), a2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b + 48), a3);
        }
        if (b < rowBytes) _mm_prefetch(ahead + b, _MM_HINT_T0);
        for (; b + 16 <= rowBytes; b += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b)));
        for (; b < rowBytes; ++b) to[b] = from[b];
    }
}

}  // namespace zant
