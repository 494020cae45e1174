// AVX2 forms of the general path's kernels (source taps, gathered tap rows,
// row combination); the same bytes as their scalar forms in linear_rows.cpp.
// This file alone is compiled for AVX2, and its kernels are chosen only when
// the CPU and the OS support it. Each finishes a row's last columns (fewer
// than a whole register's) with the SSE2 form, which the tests hold to the
// same bytes.
#include <immintrin.h>

#include "linear/linear_kernels.h"

namespace zant {

namespace {

// Two 16-byte blocks as the 128-bit lanes of one register.
__m256i LoadLanes(const uint16_t* low, const uint16_t* high)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

__m256i Load256(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store256(uint16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Source tap entries of the sixteen indices c = 0 .. 15 from the 36 bytes at
// p (pixels 0 .. 15 and the macropixel after them, which the pairs of c = 15
// reach). Loads at byte offsets 0, 2 and 4 line up, per 128-bit lane (c = 0
// .. 7 low, 8 .. 15 high), in 16-bit lanes:
//   y  = Y(c) .. , y1 = Y(c + 1) ..        pairs (Y(c), Y(c + 1)) interleave them
//   k  = U0 V0 U1 V1 .., k1 = the same from U1 V1 on
// An even c = 2m takes (Um, Um, Vm, Vm), k interleaved with itself; an odd
// c = 2m + 1 takes (Um, Um+1, Vm, Vm+1), k interleaved with k1. Entry c of
// the low lane and entry c + 8 of the high lane come out in one register;
// the lane permutations pair consecutive entries for 32-byte stores.
void SourceTapsBlock(uint16_t* table, const uint8_t* p)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
    const __m256i s = Load256(p);
    const __m256i y = _mm256_and_si256(s, lowBytes);
    const __m256i y1 = _mm256_and_si256(Load256(p + 2), lowBytes);
    const __m256i k = _mm256_srli_epi16(s, 8);
    const __m256i k1 = _mm256_srli_epi16(Load256(p + 4), 8);
    const __m256i pairs[2] = {_mm256_unpacklo_epi16(y, y1), _mm256_unpackhi_epi16(y, y1)};
    const __m256i even[2] = {_mm256_unpacklo_epi16(k, k), _mm256_unpackhi_epi16(k, k)};
    const __m256i odd[2] = {_mm256_unpacklo_epi16(k, k1), _mm256_unpackhi_epi16(k, k1)};
    for (int h = 0; h < 2; ++h) {
        const __m256i lumaEven = _mm256_shuffle_epi32(pairs[h], _MM_SHUFFLE(2, 2, 0, 0));  // c = 4h, 4h + 2
        const __m256i lumaOdd = _mm256_shuffle_epi32(pairs[h], _MM_SHUFFLE(3, 3, 1, 1));
        const __m256i e0 = _mm256_unpacklo_epi64(lumaEven, even[h]);  // entries 4h | 4h + 8
        const __m256i e1 = _mm256_unpacklo_epi64(lumaOdd, odd[h]);    // 4h + 1 | 4h + 9
        const __m256i e2 = _mm256_unpackhi_epi64(lumaEven, even[h]);  // 4h + 2 | 4h + 10
        const __m256i e3 = _mm256_unpackhi_epi64(lumaOdd, odd[h]);    // 4h + 3 | 4h + 11
        uint16_t* low = table + size_t(4 * h) * kSourceTapEntries;
        uint16_t* high = low + 8 * kSourceTapEntries;
        Store256(low, _mm256_permute2x128_si256(e0, e1, 0x20));
        Store256(low + 2 * kSourceTapEntries, _mm256_permute2x128_si256(e2, e3, 0x20));
        Store256(high, _mm256_permute2x128_si256(e0, e1, 0x31));
        Store256(high + 2 * kSourceTapEntries, _mm256_permute2x128_si256(e2, e3, 0x31));
    }
}

// The tap groups of columns c[0..3] and c[4..7] from their source tap entries,
// one group per 128-bit lane: the 4 x 4 transpose of 32-bit pairs (luma,
// luma, U, V per entry) of the SSE2 form, keeping three rows. The two groups'
// six blocks are consecutive in the tap row and leave as three 32-byte stores.
void GatherOctet(uint16_t* taps, const uint16_t* table, const uint32_t c[8])
{
    __m256i e[4];
    for (int k = 0; k < 4; ++k)
        e[k] = LoadLanes(table + size_t(c[k]) * kSourceTapEntries, table + size_t(c[k + 4]) * kSourceTapEntries);
    const __m256i luma01 = _mm256_unpacklo_epi32(e[0], e[1]);
    const __m256i luma23 = _mm256_unpacklo_epi32(e[2], e[3]);
    const __m256i chroma01 = _mm256_unpackhi_epi32(e[0], e[1]);
    const __m256i chroma23 = _mm256_unpackhi_epi32(e[2], e[3]);
    const __m256i y = _mm256_unpacklo_epi64(luma01, luma23);
    const __m256i u = _mm256_unpacklo_epi64(chroma01, chroma23);
    const __m256i v = _mm256_unpackhi_epi64(chroma01, chroma23);
    static_assert(kTapLuma == 0 && kTapU == 8 && kTapV == 16 && kTapGroupEntries == 24);
    Store256(taps, _mm256_permute2x128_si256(y, u, 0x20));       // Y, U of the first group
    Store256(taps + 16, _mm256_permute2x128_si256(v, y, 0x30));  // its V, Y of the second
    Store256(taps + 32, _mm256_permute2x128_si256(u, v, 0x31));  // U, V of the second
}

// The terms of eight columns (two tap groups), 32-bit lanes, columns 0 .. 3
// in the low 128-bit lane and 4 .. 7 in the high one: S0 / 2 + S1 / 2, T_U
// and T_V, each below 32768. Each register lane holds one tap group's block,
// so the records are loaded by lanes to match: ra = records of columns 0, 1 |
// 4, 5 and rb = 2, 3 | 6, 7. Regrouping their 32-bit halves gives (w0, w1)
// of each lane's four columns against line r's pairs and (w2, w3) against
// line r + 1's, one multiply-add per block of a tap row.
struct OctetTerms {
    __m256i y, u, v;
};

OctetTerms CombineOctet(const uint16_t* upper, const uint16_t* lower, const uint16_t* records)
{
    constexpr int32_t next = kTapGroupEntries;
    const __m256 ra = _mm256_castsi256_ps(LoadLanes(records, records + 16));
    const __m256 rb = _mm256_castsi256_ps(LoadLanes(records + 8, records + 24));
    const __m256i wu = _mm256_castps_si256(_mm256_shuffle_ps(ra, rb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i wl = _mm256_castps_si256(_mm256_shuffle_ps(ra, rb, _MM_SHUFFLE(3, 1, 3, 1)));
    const auto term = [&](int32_t block, int shift) {
        const __m256i p0 = _mm256_madd_epi16(LoadLanes(upper + block, upper + next + block), wu);
        const __m256i p1 = _mm256_madd_epi16(LoadLanes(lower + block, lower + next + block), wl);
        return _mm256_add_epi32(_mm256_srli_epi32(p0, shift), _mm256_srli_epi32(p1, shift));
    };
    return {term(kTapLuma, 1), term(kTapU, 2), term(kTapV, 2)};
}

// Sixteen columns' terms to their 32 output bytes. Y is (S0 / 2 + S1 / 2) >> 7;
// a macropixel's chroma (T_K(i) + T_K(i + 1)) >> 7 is the pairwise sum of the
// packed terms, below 32768. The in-lane packs leave, per 128-bit lane, the
// 16-bit lanes Y of columns 0 .. 3, 8 .. 11 (low) and 4 .. 7, 12 .. 15 (high),
// and U V of the matching macropixels; interleaving and the unsigned pack (the
// limit to 255) give the 8-byte output quarters of columns 0 .. 3, 8 .. 11,
// 4 .. 7, 12 .. 15, which the last permutation puts in order.
__m256i Finish(const OctetTerms& lo, const OctetTerms& hi)
{
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i y = _mm256_srli_epi16(_mm256_packs_epi32(lo.y, hi.y), 7);
    const __m256i u = _mm256_madd_epi16(_mm256_packs_epi32(lo.u, hi.u), ones);
    const __m256i v = _mm256_madd_epi16(_mm256_packs_epi32(lo.v, hi.v), ones);
    const __m256i uv = _mm256_srli_epi16(_mm256_or_si256(u, _mm256_slli_epi32(v, 16)), 7);
    const __m256i bytes = _mm256_packus_epi16(_mm256_unpacklo_epi16(y, uv), _mm256_unpackhi_epi16(y, uv));
    return _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0));
}

}  // namespace

// Blocks of sixteen indices while the block and the macropixel after it lie
// in the line; the rest, from a multiple of 16 and so from a macropixel, by
// the SSE2 form.
void SourceTapsAvx2(uint16_t* table, const uint8_t* line, int32_t sourceWidth)
{
    int32_t c = 0;
    for (; 2 * c + 36 <= 2 * sourceWidth; c += 16)
        SourceTapsBlock(table + size_t(c) * kSourceTapEntries, line + 2 * size_t(c));
    SourceTapsSse2(table + size_t(c) * kSourceTapEntries, line + 2 * size_t(c), sourceWidth - c);
}

// Blocks of eight columns (two tap groups); the last 2 .. 6 columns by the
// SSE2 form, which starts on a tap group.
void GatherTapsAvx2(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t width)
{
    int32_t i = 0;
    for (; i + 8 <= width; i += 8, taps += 2 * kTapGroupEntries) GatherOctet(taps, table, colIndex + i);
    if (i < width) GatherTapsSse2(taps, table, colIndex + i, width - i);
}

// Blocks of sixteen columns (four tap groups, 64 record entries); the last
// 2 .. 14 columns by the SSE2 form, which starts on a tap group.
void CombineLinesAvx2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                      int32_t width)
{
    constexpr int32_t two = 2 * kTapGroupEntries;
    int32_t left = width;
    for (; left >= 16; left -= 16, dst += 32, upper += 2 * two, lower += 2 * two, records += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(records + 1024), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(records + 1024 + 32), _MM_HINT_T0);
        const OctetTerms lo = CombineOctet(upper, lower, records);
        const OctetTerms hi = CombineOctet(upper + two, lower + two, records + 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Finish(lo, hi));
    }
    if (left > 0) CombineLinesSse2(dst, upper, lower, records, left);
}

}  // namespace zant
