// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 expansion of a packed line through quad windows (QuadWindows in
// linear_kernels.h); the same bytes as its scalar form.
#include <immintrin.h>

#include "linear/linear_kernels_avx2.h"
#include "linear/quad_windows_simd.h"

namespace zant {

namespace {

// Sixteen bytes at each address, the first in the low 128-bit lane.
__m256i LoadLanes(const uint8_t* low, const uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Steps of a whole block of 32 columns: windows k (columns 4k ..) and k + 4
// (columns 16 + 4k ..) side by side in register k's two lanes.
struct Quads {
    using V = __m256i;
    static constexpr int32_t kColumns = kColumnBlock;
    static constexpr int32_t kHalf = kQuadsPerBlock / 2;
    static int32_t Last(int32_t) { return kQuadsPerBlock - 1; }
    static V Window(const uint8_t* line, const QuadWindows& w, int32_t, int32_t k, int32_t half)
    {
        return LoadLanes(line + w.base[k] + half, line + w.base[k + kHalf] + half);
    }
    static V Offsets(const QuadWindows& w, int32_t, int32_t k) { return LoadLanes(w.offsets[k], w.offsets[k + kHalf]); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Set8(int8_t x) { return _mm256_set1_epi8(x); }
    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V ShuffleBytes(V a, V order) { return _mm256_shuffle_epi8(a, order); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V UnpackLo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static V UnpackHi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
};

}  // namespace

void ExpandQuadsAvx2(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                     const uint8_t* ahead)
{
    ExpandQuadsWith<Quads>(taps, line, windows, padded, ahead);
}

}  // namespace zant
