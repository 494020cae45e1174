// SPDX-License-Identifier: BSD-2-Clause
// AVX2 for the kernels' shared bodies (see simd_sse2.h): one vector of
// sixteen 16-bit lanes in two 128-bit lanes, which the packs, unpacks and
// byte shuffles work within. Included only by files compiled for AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/row_steps.h"

namespace zant {
namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr int32_t kLanes = 16;  // 16-bit lanes
    static constexpr int32_t kBytes = 32;
    static constexpr int32_t kRegisters = 16;  // vector registers
    static constexpr bool kByteShuffle = true;
    static constexpr bool kMaskedLoads = false;  // none of byte or word granularity

    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int16_t x) { return _mm256_set1_epi16(x); }
    static V Set32(int32_t x) { return _mm256_set1_epi32(x); }
    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static void StorePart(uint8_t* p, V v, int32_t bytes)
    {
        StorePartThroughBuffer<kBytes>(p, bytes, [v](uint8_t* step) { Store(step, v); });
    }
    // kLanes bytes widened to 16-bit lanes.
    static V LoadWidened(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }

    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V OrAnd(V a, V b, V mask) { return _mm256_or_si256(a, _mm256_and_si256(b, mask)); }
    static V SelectWhereZero(V x, V ifZero, V otherwise)
    {
        return _mm256_blendv_epi8(otherwise, ifZero, _mm256_cmpeq_epi16(x, Zero()));
    }

    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulhiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    // Lane by lane (a b + 2^14) >> 15 of signed 16-bit a and b.
    static V MulHiRound16(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    static V AvgU16(V a, V b) { return _mm256_avg_epu16(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int N>
    static V Srl16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N>
    static V Sll16(V a) { return _mm256_slli_epi16(a, N); }
    template <int N>
    static V Srl32(V a) { return _mm256_srli_epi32(a, N); }
    template <int N>
    static V Sll32(V a) { return _mm256_slli_epi32(a, N); }
    template <int N>
    static V Sra32(V a) { return _mm256_srai_epi32(a, N); }

    static V PacksI32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V PackusI16(V a, V b) { return _mm256_packus_epi16(a, b); }
    // The bytes of a, then of b, in order across the vector: the in-lane pack
    // leaves the quarters in the order 0, 2, 1, 3, which one permute mends.
    static V PackusI16Across(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    // The 16 bytes in every 128-bit lane.
    static V RepeatLane(const uint8_t (&bytes)[16])
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static V ShuffleBytes(V a, V order) { return _mm256_shuffle_epi8(a, order); }
};

}  // namespace
}  // namespace zant
