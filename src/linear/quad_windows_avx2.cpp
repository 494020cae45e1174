// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 expansion of a packed line through quad windows (QuadWindows in
// linear_kernels.h); the same bytes as its scalar form.
#include <immintrin.h>

#include "common/line_prefetch.h"
#include "linear/linear_kernels_avx2.h"

namespace zant {

namespace {

// Sixteen bytes at each address, the first in the low 128-bit lane.
__m256i LoadLanes(const uint8_t* low, const uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

void StoreU(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// In each lane, the bytes of that lane's 32-byte window at the offsets o (0
// .. 31), as the SSE4.1 form takes them (WindowBytes, quad_windows_sse41.cpp).
__m256i WindowBytes(__m256i low, __m256i high, __m256i o)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(low, _mm256_add_epi8(o, _mm256_set1_epi8(0x70))),
                           _mm256_shuffle_epi8(high, _mm256_add_epi8(o, _mm256_set1_epi8(int8_t(0xF0)))));
}

}  // namespace

// The SSE4.1 form's steps two windows at a time, one in each lane, windows k
// (columns 4k ..) and k + 4 (columns 16 + 4k ..) of each block of 32
// columns, so that the transpose of each lane's 32-bit quarters leaves each
// plane's 32 columns in order.
void ExpandQuadsAvx2(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                     const uint8_t* ahead)
{
    const size_t n = size_t(padded);
    const __m256i two = _mm256_set1_epi8(2);
    constexpr int32_t half = kQuadsPerBlock / 2;
    size_t fetched = 0;
    for (size_t i = 0; i < n; i += kColumnBlock, ++windows) {
        PrefetchAlong(ahead, fetched, windows->base[kQuadsPerBlock - 1] + size_t{kQuadWindowBytes});
        __m256i yu[half], v[half];
        for (int32_t k = 0; k < half; ++k) {
            const uint8_t* a = line + windows->base[k];
            const uint8_t* b = line + windows->base[k + half];
            const __m256i low = LoadLanes(a, b), high = LoadLanes(a + 16, b + 16);
            const __m256i o = LoadLanes(windows->offsets[k], windows->offsets[k + half]);
            yu[k] = WindowBytes(low, high, o);
            v[k] = WindowBytes(low, high, _mm256_add_epi8(o, two));
        }
        const __m256i y01[2] = {_mm256_unpacklo_epi32(yu[0], yu[1]), _mm256_unpacklo_epi32(yu[2], yu[3])};
        const __m256i u01[2] = {_mm256_unpackhi_epi32(yu[0], yu[1]), _mm256_unpackhi_epi32(yu[2], yu[3])};
        const __m256i v01[2] = {_mm256_unpackhi_epi32(v[0], v[1]), _mm256_unpackhi_epi32(v[2], v[3])};
        StoreU(taps + kTapY0 * n + i, _mm256_unpacklo_epi64(y01[0], y01[1]));
        StoreU(taps + kTapY1 * n + i, _mm256_unpackhi_epi64(y01[0], y01[1]));
        StoreU(taps + kTapU0 * n + i, _mm256_unpacklo_epi64(u01[0], u01[1]));
        StoreU(taps + kTapU1 * n + i, _mm256_unpackhi_epi64(u01[0], u01[1]));
        StoreU(taps + kTapV0 * n + i, _mm256_unpacklo_epi64(v01[0], v01[1]));
        StoreU(taps + kTapV1 * n + i, _mm256_unpackhi_epi64(v01[0], v01[1]));
    }
}

}  // namespace zant
