// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F, BW) for the kernels' shared bodies (see simd_sse2.h): one
// vector of 32 16-bit lanes in four 128-bit lanes, which the packs, unpacks
// and byte shuffles work within; masked stores for a row's last bytes.
// Included only by files compiled for AVX-512.
#pragma once

#include <immintrin.h>

// GCC 12's shift intrinsics pass _mm512_undefined_epi32(), a deliberately
// uninitialised value, as the unused merge source, and then warn about it
// where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

namespace zant {
namespace {

struct Avx512 {
    using V = __m512i;
    static constexpr int32_t kLanes = 32;  // 16-bit lanes
    static constexpr int32_t kBytes = 64;
    static constexpr int32_t kRegisters = 32;  // vector registers
    static constexpr bool kByteShuffle = true;
    static constexpr bool kMaskedLoads = true;  // fault-suppressing: masked-off bytes are not read

    static V Zero() { return _mm512_setzero_si512(); }
    static V Set16(int16_t x) { return _mm512_set1_epi16(x); }
    static V Set32(int32_t x) { return _mm512_set1_epi32(x); }
    static V Load(const void* p) { return _mm512_loadu_si512(p); }
    static void Store(void* p, V v) { _mm512_storeu_si512(p, v); }
    // The first `bytes` bytes of v (0 < bytes <= kBytes), under a mask.
    static __mmask64 FirstBytes(int32_t bytes)
    {
        return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
    }
    static void StorePart(uint8_t* p, V v, int32_t bytes) { _mm512_mask_storeu_epi8(p, FirstBytes(bytes), v); }
    // Stores for rows written with streaming stores, which must not touch a
    // line being streamed, not even with masked-off lanes (an ordinary store
    // into such a line makes the CPU read it back from memory). The first
    // `words` 16-bit words of v (0 < words < 32), moved across lanes so that
    // they end at lineEnd, a 64-byte boundary: one masked store into the line
    // before it, whose masked-off lanes lie before the words and are neither
    // written nor faulted on.
    static void StoreWordsEndingAt(uint8_t* lineEnd, V v, int32_t words)
    {
        const int32_t shift = kLanes - words;  // lane k of the store holds word k - shift
        const V moved = _mm512_permutexvar_epi16(_mm512_sub_epi16(WordIndex(), Set16(int16_t(shift))), v);
        _mm512_mask_storeu_epi16(lineEnd - kBytes, __mmask32(~uint32_t{0} << shift), moved);
    }
    // Words from .. from + words - 1 of v (words <= 32 - from) at p, moved
    // down to start there: the store covers only p's line and the ones after.
    static void StoreWordsFrom(uint8_t* p, V v, int32_t from, int32_t words)
    {
        const V moved = _mm512_permutexvar_epi16(_mm512_add_epi16(WordIndex(), Set16(int16_t(from))), v);
        _mm512_mask_storeu_epi16(p, __mmask32((uint64_t{1} << words) - 1), moved);
    }
    static V WordIndex()
    {
        return _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                                9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    }

    // The first `bytes` bytes at p, the rest of the vector zero; no byte past
    // them is read.
    static V LoadPart(const void* p, int32_t bytes) { return _mm512_maskz_loadu_epi8(FirstBytes(bytes), p); }
    static V LoadWidened(const uint8_t* p)
    {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }

    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    // a | (b & mask): one ternary logic step.
    static V OrAnd(V a, V b, V mask) { return _mm512_ternarylogic_epi32(a, b, mask, 0xF8); }
    static V SelectWhereZero(V x, V ifZero, V otherwise)
    {
        return _mm512_mask_mov_epi16(otherwise, _mm512_cmpeq_epi16_mask(x, Zero()), ifZero);
    }

    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V MulhiU16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V AvgU16(V a, V b) { return _mm512_avg_epu16(a, b); }
    static V Min16(V a, V b) { return _mm512_min_epi16(a, b); }
    static V Madd16(V a, V b) { return _mm512_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm512_add_epi32(a, b); }
    template <int N>
    static V Srl16(V a) { return _mm512_srli_epi16(a, N); }
    template <int N>
    static V Sll16(V a) { return _mm512_slli_epi16(a, N); }
    template <int N>
    static V Srl32(V a) { return _mm512_srli_epi32(a, N); }
    template <int N>
    static V Sll32(V a) { return _mm512_slli_epi32(a, N); }
    template <int N>
    static V Sra32(V a) { return _mm512_srai_epi32(a, N); }

    static V PacksI32(V a, V b) { return _mm512_packs_epi32(a, b); }
    static V PackusI16(V a, V b) { return _mm512_packus_epi16(a, b); }
    static V UnpackLo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    // The 16 bytes in every 128-bit lane.
    static V RepeatLane(const uint8_t (&bytes)[16])
    {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static V ShuffleBytes(V a, V order) { return _mm512_shuffle_epi8(a, order); }

    // The words of lo and hi interleaved (lo[0], hi[0], lo[1], ...), in
    // order across first and second: one two-source word permute each (the
    // in-lane interleave and two permutations of 64-bit quarters that mend
    // its order took 2 % longer per row pair).
    static void InterleaveWords(V lo, V hi, V& first, V& second)
    {
        alignas(64) static constexpr uint16_t kWords[2][32] = {
            {0,  32, 1,  33, 2,  34, 3,  35, 4,  36, 5,  37, 6,  38, 7,  39,
             8,  40, 9,  41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47},
            {16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55,
             24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63}};
        first = _mm512_permutex2var_epi16(lo, _mm512_load_si512(kWords[0]), hi);
        second = _mm512_permutex2var_epi16(lo, _mm512_load_si512(kWords[1]), hi);
    }
};

}  // namespace
}  // namespace zant
