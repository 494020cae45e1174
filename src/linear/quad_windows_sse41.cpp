// SPDX-License-Identifier: BSD-2-Clause
// The SSSE3/SSE4.1 expansion of a packed line through quad windows
// (QuadWindows in linear_kernels.h); the same bytes as its scalar form.
#include <smmintrin.h>
#include <tmmintrin.h>

#include "linear/linear_kernels_sse41.h"
#include "linear/quad_windows_simd.h"

namespace zant {

namespace {

// Steps of sixteen columns, the four windows of one in the registers.
struct Quads {
    using V = __m128i;
    static constexpr int32_t kColumns = 4 * kQuadColumns;
    static int32_t Last(int32_t s) { return 4 * s + 3; }
    static V Window(const uint8_t* line, const QuadWindows& w, int32_t s, int32_t k, int32_t half)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + w.base[4 * s + k] + half));
    }
    static V Offsets(const QuadWindows& w, int32_t s, int32_t k)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.offsets[4 * s + k]));
    }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Set8(int8_t x) { return _mm_set1_epi8(x); }
    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V ShuffleBytes(V a, V order) { return _mm_shuffle_epi8(a, order); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V UnpackLo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V UnpackHi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
};

}  // namespace

void ExpandQuadsSse41(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                      const uint8_t* ahead)
{
    ExpandQuadsWith<Quads>(taps, line, windows, padded, ahead);
}

}  // namespace zant
