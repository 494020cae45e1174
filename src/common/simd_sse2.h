// SPDX-License-Identifier: BSD-2-Clause
// SSE2 for the kernels' shared bodies (linear/linear_rows_simd.h,
// cubic/cubic_kernels_simd.h): one vector of eight 16-bit lanes, and thin
// wrappers over the intrinsics those bodies are written in. Included only by
// files compiled for SSE2; everything has internal linkage, so no file
// compiled for another set shares a definition with them.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "common/row_steps.h"

namespace zant {
namespace {

struct Sse2 {
    using V = __m128i;
    static constexpr int32_t kLanes = 8;  // 16-bit lanes
    static constexpr int32_t kBytes = 16;
    static constexpr int32_t kRegisters = 16;  // vector registers
    static constexpr bool kByteShuffle = false;  // no pshufb before SSSE3
    static constexpr bool kMaskedLoads = false;

    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int16_t x) { return _mm_set1_epi16(x); }
    static V Set32(int32_t x) { return _mm_set1_epi32(x); }
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // The first `bytes` bytes of v (0 < bytes <= kBytes).
    static void StorePart(uint8_t* p, V v, int32_t bytes)
    {
        StorePartThroughBuffer<kBytes>(p, bytes, [v](uint8_t* step) { Store(step, v); });
    }

    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V OrAnd(V a, V b, V mask) { return _mm_or_si128(a, _mm_and_si128(b, mask)); }  // a | (b & mask)
    // Lane by lane: ifZero where x is zero, otherwise `otherwise`.
    static V SelectWhereZero(V x, V ifZero, V otherwise)
    {
        const V zero = _mm_cmpeq_epi16(x, Zero());
        return _mm_or_si128(_mm_andnot_si128(zero, otherwise), _mm_and_si128(zero, ifZero));
    }

    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulhiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V AvgU16(V a, V b) { return _mm_avg_epu16(a, b); }
    static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V Madd16(V a, V b) { return _mm_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    template <int N>
    static V Srl16(V a) { return _mm_srli_epi16(a, N); }
    template <int N>
    static V Sll16(V a) { return _mm_slli_epi16(a, N); }
    template <int N>
    static V Srl32(V a) { return _mm_srli_epi32(a, N); }
    template <int N>
    static V Sll32(V a) { return _mm_slli_epi32(a, N); }
    template <int N>
    static V Sra32(V a) { return _mm_srai_epi32(a, N); }

    // Within each 128-bit lane, as the instructions do.
    static V PacksI32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V PackusI16(V a, V b) { return _mm_packus_epi16(a, b); }
    // The bytes of a, then of b, in order across the vector.
    static V PackusI16Across(V a, V b) { return _mm_packus_epi16(a, b); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    template <int N>
    static V ShiftLanesRight(V a) { return _mm_srli_si128(a, N); }  // bytes, within each 128-bit lane

    // The words of lo and hi interleaved (lo[0], hi[0], lo[1], ...), in
    // order across first and second.
    static void InterleaveWords(V lo, V hi, V& first, V& second)
    {
        first = _mm_unpacklo_epi16(lo, hi);
        second = _mm_unpackhi_epi16(lo, hi);
    }
};

}  // namespace
}  // namespace zant
