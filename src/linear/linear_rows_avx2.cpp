// AVX2 forms of the general path's kernels (source taps, gathered tap rows,
// derived records, row combination); the same bytes as their scalar forms in linear_rows.cpp.
// This file alone is compiled for AVX2, and its kernels are chosen only when
// the CPU and the OS support it. Each finishes a row's last columns (fewer
// than a whole register's) with the SSE2 form, which the tests hold to the
// same bytes.
#include <immintrin.h>

#include "linear/linear_format.h"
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

__m256i LoadU(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void StoreU(uint16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Sixteen 32-bit pairs (a, b), columns 0 .. 3 and 8 .. 11 in lo, 4 .. 7 and
// 12 .. 15 in hi (by 128-bit lane), as the planes a0 .. a15 and b0 .. b15;
// the in-lane signed pack keeps every value, all below 32768.
void Deinterleave(uint16_t* planeA, uint16_t* planeB, __m256i lo, __m256i hi)
{
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    StoreU(planeA, _mm256_packs_epi32(_mm256_and_si256(lo, low16), _mm256_and_si256(hi, low16)));
    StoreU(planeB, _mm256_packs_epi32(_mm256_srli_epi32(lo, 16), _mm256_srli_epi32(hi, 16)));
}

// The tap planes of columns c[0..15] from their source tap entries, columns
// 0 .. 7 in the low 128-bit lane and 8 .. 15 in the high one: per four
// columns a 4 x 4 transpose of 32-bit pairs (luma, luma, U, V per entry),
// then each pair split into its two planes.
void GatherBlock(uint16_t* taps, size_t plane, const uint16_t* table, const uint32_t c[16])
{
    __m256i luma[2], u[2], v[2];
    for (int h = 0; h < 2; ++h) {
        __m256i e[4];
        for (int k = 0; k < 4; ++k)
            e[k] = LoadLanes(table + size_t(c[4 * h + k]) * kSourceTapEntries,
                             table + size_t(c[8 + 4 * h + k]) * kSourceTapEntries);
        const __m256i luma01 = _mm256_unpacklo_epi32(e[0], e[1]);
        const __m256i luma23 = _mm256_unpacklo_epi32(e[2], e[3]);
        const __m256i chroma01 = _mm256_unpackhi_epi32(e[0], e[1]);
        const __m256i chroma23 = _mm256_unpackhi_epi32(e[2], e[3]);
        luma[h] = _mm256_unpacklo_epi64(luma01, luma23);
        u[h] = _mm256_unpacklo_epi64(chroma01, chroma23);
        v[h] = _mm256_unpackhi_epi64(chroma01, chroma23);
    }
    Deinterleave(taps + kTapY0 * plane, taps + kTapY1 * plane, luma[0], luma[1]);
    Deinterleave(taps + kTapU0 * plane, taps + kTapU1 * plane, u[0], u[1]);
    Deinterleave(taps + kTapV0 * plane, taps + kTapV1 * plane, v[0], v[1]);
}

// As in the SSE2 form: ((hi >> 7) + 1) >> 1 = (P + 2^23) >> 24.
__m256i RoundedWeight(__m256i hi) { return _mm256_avg_epu16(_mm256_srli_epi16(hi, 7), _mm256_setzero_si256()); }

// Sixteen columns of the rule in 16-bit lanes, as 32 output bytes; the SSE2
// form's sequence, every step within 128-bit lanes.
__m256i CombineBlock(const uint16_t* upper, const uint16_t* lower, const uint16_t* records, size_t n)
{
    const __m256i w0 = LoadU(records), w1 = LoadU(records + n), w2 = LoadU(records + 2 * n),
                  w3 = LoadU(records + 3 * n);
    const auto pair = [&](const uint16_t* taps, int32_t t, __m256i wa, __m256i wb) {
        return _mm256_add_epi16(_mm256_mullo_epi16(LoadU(taps + t * n), wa),
                                _mm256_mullo_epi16(LoadU(taps + (t + 1) * n), wb));
    };
    const auto term = [&](int32_t t, int shift) {
        return _mm256_add_epi16(_mm256_srli_epi16(pair(upper, t, w0, w1), shift),
                                _mm256_srli_epi16(pair(lower, t, w2, w3), shift));
    };
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i y = _mm256_srli_epi16(term(kTapY0, 1), 7);
    const __m256i u = _mm256_srli_epi32(_mm256_madd_epi16(term(kTapU0, 2), ones), 7);
    const __m256i v = _mm256_srli_epi32(_mm256_madd_epi16(term(kTapV0, 2), ones), 7);
    return _mm256_or_si256(y, _mm256_slli_epi16(_mm256_or_si256(u, _mm256_slli_epi32(v, 16)), 8));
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

void GatherTapsAvx2(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t padded)
{
    for (int32_t i = 0; i < padded; i += 16) GatherBlock(taps + i, size_t(padded), table, colIndex + i);
}

// The SSE2 forms' sequences (see DeriveRecordsSse2 for why they are the rule).
void DeriveRecordsAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const size_t n = size_t(padded);
    const __m256i vfy = _mm256_set1_epi16(int16_t(fy));
    const __m256i vgy = _mm256_set1_epi16(int16_t(uint32_t(kPositionOne) - fy));
    const __m256i fyZero = _mm256_set1_epi16(fy == 0 ? -1 : 0);
    const __m256i one = _mm256_set1_epi16(kRecordOne);
    for (size_t i = 0; i < n; i += 16) {
        const __m256i fx = LoadU(colTerms + kTermFraction * n + i);
        const __m256i gx = LoadU(colTerms + kTermComplement * n + i);
        const __m256i fxZero = LoadU(colTerms + kTermZero * n + i);
        const __m256i w3 = RoundedWeight(_mm256_mulhi_epu16(fx, vfy));
        const __m256i w2 =
            RoundedWeight(_mm256_or_si256(_mm256_mulhi_epu16(gx, vfy), _mm256_and_si256(fxZero, vfy)));
        __m256i w1 = RoundedWeight(_mm256_or_si256(_mm256_mulhi_epu16(fx, vgy), _mm256_and_si256(fyZero, fx)));
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(w1, w2), w3);
        const __m256i over = _mm256_cmpgt_epi16(sum, one);
        w1 = _mm256_add_epi16(w1, over);
        StoreU(records + i, _mm256_sub_epi16(one, _mm256_add_epi16(sum, over)));
        StoreU(records + n + i, w1);
        StoreU(records + 2 * n + i, w2);
        StoreU(records + 3 * n + i, w3);
    }
}

void DerivePanoramaAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const size_t n = size_t(padded);
    const __m256i vfy = _mm256_set1_epi16(int16_t(fy));
    const __m256i vgy = _mm256_set1_epi16(int16_t(uint32_t(kPositionOne) - fy));
    const __m256i fyZero = _mm256_set1_epi16(fy == 0 ? -1 : 0);
    for (size_t i = 0; i < n; i += 16) {
        const __m256i left = LoadU(colTerms + kTermLeft * n + i);
        const __m256i right = LoadU(colTerms + kTermRight * n + i);
        StoreU(records + i, _mm256_or_si256(_mm256_mulhi_epu16(left, vgy), _mm256_and_si256(fyZero, left)));
        StoreU(records + n + i, _mm256_or_si256(_mm256_mulhi_epu16(right, vgy), _mm256_and_si256(fyZero, right)));
        StoreU(records + 2 * n + i, _mm256_mulhi_epu16(left, vfy));
        StoreU(records + 3 * n + i, _mm256_mulhi_epu16(right, vfy));
    }
}

// Blocks of sixteen columns; a last 2 .. 14 columns by the SSE2 form, which
// works on the same padded planes.
void CombineLinesAvx2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                      int32_t padded, int32_t width)
{
    const size_t n = size_t(padded);
    int32_t i = 0;
    for (; i + 16 <= width; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * size_t(i)),
                            CombineBlock(upper + i, lower + i, records + i, n));
    if (i < width) CombineLinesSse2(dst + 2 * size_t(i), upper + i, lower + i, records + i, padded, width - i);
}

}  // namespace zant
