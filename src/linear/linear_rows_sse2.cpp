// SPDX-License-Identifier: BSD-2-Clause
// SSE2 forms of the general path's kernels and of the horizontal-only row
// kernel; the same bytes as their scalar forms in linear_rows.cpp. The
// derived records and the row combination are the shared bodies of
// linear_rows_simd.h on SSE2; the source taps, the gathers and expansions
// (of byte and of word tap rows, which SSE2 needs for lack of a byte
// shuffle) and the horizontal-only row are SSE2's own.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "common/line_prefetch.h"
#include "common/simd_sse2.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels_sse2.h"
#include "linear/linear_rows_simd.h"

namespace zant {

static_assert(kColumnBlock % kWordSplitColumns == 0, "padded rows hold whole split blocks");

namespace {

__m128i Load32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return _mm_cvtsi32_si128(v);
}

__m128i Load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
__m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Source tap entries of the eight indices c = 0 .. 7 from the 16 bytes at p
// (pixels 0 .. 7) and the macropixel after them (pixel 8, U4, V4), which the
// entry of c = 7 reaches. In 16-bit lanes:
//   y  = Y0 .. Y7, y1 = Y1 .. Y8          luma words Y(c) | Y(c + 1) << 8
//   k  = U0 V0 U1 V1 U2 V2 U3 V3, k1 = the same from U1 V1 on
// An even c = 2m takes the chroma words Um | Um << 8, Vm | Vm << 8 (k with
// itself), an odd c = 2m + 1 takes Um | Um+1 << 8, Vm | Vm+1 << 8 (k with k1);
// each entry is its luma word zero-extended to 32 bits, then its two chroma words.
void SourceTapsBlock(uint8_t* table, const uint8_t* p)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i s = LoadU(p);
    const __m128i next = Load32(p + 16);
    const __m128i y = _mm_and_si128(s, lowBytes);
    const __m128i y1 = _mm_or_si128(_mm_srli_si128(y, 2), _mm_slli_si128(_mm_and_si128(next, lowBytes), 14));
    const __m128i k = _mm_srli_epi16(s, 8);
    const __m128i k1 = _mm_or_si128(_mm_srli_si128(k, 4), _mm_slli_si128(_mm_srli_epi16(next, 8), 12));
    const __m128i luma = _mm_or_si128(y, _mm_slli_epi16(y1, 8));
    const __m128i even = _mm_or_si128(k, _mm_slli_epi16(k, 8));  // 32-bit lanes: chroma of c = 0, 2, 4, 6
    const __m128i odd = _mm_or_si128(k, _mm_slli_epi16(k1, 8));  // of c = 1, 3, 5, 7
    const __m128i chroma[2] = {_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd)};
    const __m128i zero = _mm_setzero_si128();
    const __m128i lumaWide[2] = {_mm_unpacklo_epi16(luma, zero), _mm_unpackhi_epi16(luma, zero)};
    for (int h = 0; h < 2; ++h) {
        StoreU(table + 32 * h, _mm_unpacklo_epi32(lumaWide[h], chroma[h]));
        StoreU(table + 32 * h + 16, _mm_unpackhi_epi32(lumaWide[h], chroma[h]));
    }
}

// The tap planes of the sixteen columns c[0..15] from their 8-byte entries:
// register k holds the entries of columns k and k + 8; three rounds of
// interleaving transpose the bytes, and the last puts columns 0 .. 7 and 8 ..
// 15 of each plane side by side.
void GatherBlock(uint8_t* taps, size_t n, const uint8_t* table, const uint32_t c[16])
{
    __m128i r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm_unpacklo_epi64(Load64(table + size_t(c[k]) * kSourceTapBytes),
                                  Load64(table + size_t(c[k + 8]) * kSourceTapBytes));
    __m128i a[8];  // bytes 0 .. 7 of two columns interleaved: low halves columns 2j, 2j + 1; high halves + 8
    for (int j = 0; j < 4; ++j) {
        a[j] = _mm_unpacklo_epi8(r[2 * j], r[2 * j + 1]);
        a[j + 4] = _mm_unpackhi_epi8(r[2 * j], r[2 * j + 1]);
    }
    __m128i b[8];  // four columns per byte: [lo] bytes 0 .. 3, [hi] bytes 4 .. 7
    for (int h = 0; h < 2; ++h)
        for (int q = 0; q < 2; ++q) {
            b[4 * h + 2 * q] = _mm_unpacklo_epi16(a[4 * h + 2 * q], a[4 * h + 2 * q + 1]);
            b[4 * h + 2 * q + 1] = _mm_unpackhi_epi16(a[4 * h + 2 * q], a[4 * h + 2 * q + 1]);
        }
    // Eight columns per byte, two bytes per register: Y0 | Y1, U0 | U1, V0 | V1
    // (entry bytes 0 | 1, 4 | 5, 6 | 7; bytes 2 and 3 are zero and unused).
    __m128i luma[2], u[2], v[2];
    for (int h = 0; h < 2; ++h) {
        luma[h] = _mm_unpacklo_epi32(b[4 * h], b[4 * h + 2]);
        u[h] = _mm_unpacklo_epi32(b[4 * h + 1], b[4 * h + 3]);
        v[h] = _mm_unpackhi_epi32(b[4 * h + 1], b[4 * h + 3]);
    }
    StoreU(taps + kTapY0 * n, _mm_unpacklo_epi64(luma[0], luma[1]));
    StoreU(taps + kTapY1 * n, _mm_unpackhi_epi64(luma[0], luma[1]));
    StoreU(taps + kTapU0 * n, _mm_unpacklo_epi64(u[0], u[1]));
    StoreU(taps + kTapU1 * n, _mm_unpackhi_epi64(u[0], u[1]));
    StoreU(taps + kTapV0 * n, _mm_unpacklo_epi64(v[0], v[1]));
    StoreU(taps + kTapV1 * n, _mm_unpackhi_epi64(v[0], v[1]));
}

// Word rows, one parity's eight columns c[0], c[2], .., c[14] at a time. An
// entry's 16-bit lanes are Y0 | Y1 << 8, 0, U0 | U1 << 8, V0 | V1 << 8, so
// three rounds of interleaving 16-bit lanes transpose the eight entries into
// eight columns' luma, U and V words, whose low bytes are planes t and whose
// high bytes planes t + 1.
void GatherWordsParity(uint16_t* taps, size_t n, const uint8_t* table, const uint32_t* c)
{
    __m128i e[8];
    for (int k = 0; k < 8; ++k) e[k] = Load64(table + size_t(c[2 * k]) * kSourceTapBytes);
    __m128i a[4];  // lanes L, L', 0, 0, U, U', V, V' of two columns
    for (int k = 0; k < 4; ++k) a[k] = _mm_unpacklo_epi16(e[2 * k], e[2 * k + 1]);
    const __m128i luma[2] = {_mm_unpacklo_epi32(a[0], a[1]), _mm_unpacklo_epi32(a[2], a[3])};  // four columns, then zero
    const __m128i chroma[2] = {_mm_unpackhi_epi32(a[0], a[1]), _mm_unpackhi_epi32(a[2], a[3])};  // four columns' U, then V
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const auto store = [&](int32_t t, __m128i words) {
        StoreU(taps + t * n, _mm_and_si128(words, lowBytes));
        StoreU(taps + (t + 1) * n, _mm_srli_epi16(words, 8));
    };
    store(kTapY0, _mm_unpacklo_epi64(luma[0], luma[1]));
    store(kTapU0, _mm_unpacklo_epi64(chroma[0], chroma[1]));
    store(kTapV0, _mm_unpackhi_epi64(chroma[0], chroma[1]));
}

// The samples of four columns c[0..3] straight from a line, in 16-bit lanes,
// two per column: luma Y(c), Y(c + 1); u U(first), U(second); v V(first),
// V(second). Per column three 4-byte loads: at 2c (Y(c), -, Y(c + 1), -) and
// at the chroma macropixels 4 (c / 2) and 4 ((c + 1) / 2), whose 16-bit lanes
// (Y | U << 8, Y | V << 8) interleave to put U(first), U(second), V(first),
// V(second) in the high bytes.
struct GroupSamples {
    __m128i luma, u, v;
};

GroupSamples ExpandGroup(const uint8_t* line, const uint32_t* c)
{
    __m128i l[4], k[4];
    for (int x = 0; x < 4; ++x) {
        l[x] = Load32(line + 2 * size_t(c[x]));
        k[x] = _mm_unpacklo_epi16(Load32(line + 4 * size_t(c[x] >> 1)), Load32(line + 4 * size_t((c[x] + 1) >> 1)));
    }
    const __m128i luma = _mm_unpacklo_epi64(_mm_unpacklo_epi32(l[0], l[1]), _mm_unpacklo_epi32(l[2], l[3]));
    const __m128i k01 = _mm_unpacklo_epi32(k[0], k[1]);  // U pairs of columns 0, 1, then their V pairs
    const __m128i k23 = _mm_unpacklo_epi32(k[2], k[3]);
    return {_mm_and_si128(luma, _mm_set1_epi16(0x00ff)), _mm_srli_epi16(_mm_unpacklo_epi64(k01, k23), 8),
            _mm_srli_epi16(_mm_unpackhi_epi64(k01, k23), 8)};
}

// Two planes (t, t + 1) of sixteen columns from the pairs of four groups:
// packed to bytes, the even bytes are plane t, the odd ones plane t + 1.
void StorePlanePair(uint8_t* taps, size_t n, int32_t t, const __m128i (&pairs)[4])
{
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i a = _mm_packus_epi16(pairs[0], pairs[1]), b = _mm_packus_epi16(pairs[2], pairs[3]);
    StoreU(taps + t * n, _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)));
    StoreU(taps + (t + 1) * n, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
}

// One parity's eight columns of a word tap row straight from a line: columns
// c[0], c[2], .., c[14]. Every sample of a column c = 2m + p lies in the 8
// bytes at 4m, whose 16-bit words W0 .. W3 are
//   p = 0:  Y(c) | U(m) << 8,  Y(c + 1) | V(m) << 8,  (next macropixel)
//   p = 1:  Y(c - 1) | U(m) << 8,  Y(c) | V(m) << 8,  Y(c + 1) | U(m + 1) << 8,  Y(c + 2) | V(m + 1) << 8
// so U(first), V(first) are the high bytes of W0, W1 for either parity, and
// Y(c), Y(c + 1), U(second), V(second) the low bytes of W(p), W(p + 1) and
// the high bytes of W(2p), W(2p + 1): one 8-byte load per column, the eight
// columns transposed to W0 .. W3 by three rounds of interleaving, then
// selected by each column's parity. An even c reads 4 bytes past what its
// samples need, past the line's end for c = in_w - 2 (see ExpandLineWordsSse2).
template <int Parity>
void ExpandWordsParity(uint16_t* taps, size_t n, const uint8_t* line, const uint32_t* block)
{
    const uint32_t* c = block + Parity;
    __m128i a[4];  // 16-bit lanes W0, W0', W1, W1', W2, W2', W3, W3' of two columns
    for (int k = 0; k < 4; ++k)
        a[k] = _mm_unpacklo_epi16(Load64(line + 4 * size_t(c[4 * k] >> 1)), Load64(line + 4 * size_t(c[4 * k + 2] >> 1)));
    const __m128i w01[2] = {_mm_unpacklo_epi32(a[0], a[1]), _mm_unpacklo_epi32(a[2], a[3])};  // W0 of four columns, W1
    const __m128i w23[2] = {_mm_unpackhi_epi32(a[0], a[1]), _mm_unpackhi_epi32(a[2], a[3])};  // W2, W3
    const __m128i w0 = _mm_unpacklo_epi64(w01[0], w01[1]), w1 = _mm_unpackhi_epi64(w01[0], w01[1]);
    const __m128i w2 = _mm_unpacklo_epi64(w23[0], w23[1]), w3 = _mm_unpackhi_epi64(w23[0], w23[1]);
    // All ones in the 16-bit lanes of the odd indices c[0], c[2], .., c[14].
    constexpr int lanes = Parity == 0 ? _MM_SHUFFLE(2, 0, 2, 0) : _MM_SHUFFLE(3, 1, 3, 1);
    const auto indices = [&](int k) {
        const __m128 lo = _mm_castsi128_ps(LoadU(block + 8 * k)), hi = _mm_castsi128_ps(LoadU(block + 8 * k + 4));
        return _mm_and_si128(_mm_castps_si128(_mm_shuffle_ps(lo, hi, lanes)), _mm_set1_epi32(1));
    };
    const __m128i odd = _mm_sub_epi16(_mm_setzero_si128(), _mm_packs_epi32(indices(0), indices(1)));
    const auto select = [&](__m128i ifOdd, __m128i ifEven) {
        return _mm_xor_si128(ifEven, _mm_and_si128(odd, _mm_xor_si128(ifOdd, ifEven)));
    };
    taps += Parity * (kWordSplitColumns / 2);
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    StoreU(taps + kTapY0 * n, _mm_and_si128(select(w1, w0), lowBytes));
    StoreU(taps + kTapY1 * n, _mm_and_si128(select(w2, w1), lowBytes));
    StoreU(taps + kTapU0 * n, _mm_srli_epi16(w0, 8));
    StoreU(taps + kTapU1 * n, _mm_srli_epi16(select(w2, w0), 8));
    StoreU(taps + kTapV0 * n, _mm_srli_epi16(w1, 8));
    StoreU(taps + kTapV1 * n, _mm_srli_epi16(select(w3, w1), 8));
}

}  // namespace

// Blocks of eight indices while the block and the macropixel after it lie in
// the line; the last indices by the rule.
void SourceTapsSse2(uint8_t* table, const uint8_t* line, int32_t sourceWidth)
{
    int32_t c = 0;
    for (; 2 * c + 20 <= 2 * sourceWidth; c += 8)
        SourceTapsBlock(table + size_t(c) * kSourceTapBytes, line + 2 * size_t(c));
    // c is a multiple of 8, so the rest of the line starts on a macropixel.
    SourceTapsScalar(table + size_t(c) * kSourceTapBytes, line + 2 * size_t(c), sourceWidth - c);
}

void GatherTapsSse2(uint8_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded)
{
    for (int32_t i = 0; i < padded; i += 16) GatherBlock(taps + i, size_t(padded), table, colIndex + i);
}

void ExpandLineSse2(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded)
{
    const size_t n = size_t(padded);
    for (int32_t i = 0; i < padded; i += 16) {
        __m128i luma[4], u[4], v[4];
        for (int g = 0; g < 4; ++g) {
            const GroupSamples s = ExpandGroup(line, colIndex + i + 4 * g);
            luma[g] = s.luma;
            u[g] = s.u;
            v[g] = s.v;
        }
        StorePlanePair(taps + i, n, kTapY0, luma);
        StorePlanePair(taps + i, n, kTapU0, u);
        StorePlanePair(taps + i, n, kTapV0, v);
    }
}

void GatherWordsSse2(uint16_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded)
{
    for (int32_t i = 0; i < padded; i += kWordSplitColumns)
        for (int32_t parity = 0; parity < 2; ++parity)
            GatherWordsParity(taps + i + parity * (kWordSplitColumns / 2), size_t(padded), table, colIndex + i + parity);
}

// Reads up to 4 bytes past the line's end (ExpandWordsParity), which the
// contract of the word expansion allows; each block prefetches `ahead` up to
// the end of its last column's 8 bytes.
void ExpandLineWordsSse2(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded,
                         const uint8_t* ahead)
{
    size_t fetched = 0;
    for (int32_t i = 0; i < padded; i += kWordSplitColumns) {
        PrefetchAlong(ahead, fetched, 4 * size_t(colIndex[i + kWordSplitColumns - 1] >> 1) + 8);
        ExpandWordsParity<0>(taps + i, size_t(padded), line, colIndex + i);
        ExpandWordsParity<1>(taps + i, size_t(padded), line, colIndex + i);
    }
}

namespace {

using Rules = LinearSimd<Sse2>;
// The combination in split blocks of 16 columns, their terms from the reordered planes.
using Rows = Rules::Combines<Rules::Combination<Rules::Split<Rules::SplitPlaneTerms>>>;

}  // namespace

void DeriveRecordsSse2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DeriveRecords(records, colTerms, fy, padded);
}

void DerivePanoramaSse2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DerivePanorama(records, colTerms, fy, padded);
}

void CombineLinesSse2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    Rows::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaSse2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineWordsSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    Rows::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineWordPairSse2(uint8_t* dst0, uint8_t* dst1, const uint16_t* upper, const uint16_t* lower,
                         const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Rows::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaWordsSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                              uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

namespace {

// Two output macropixels of the horizontal-only path as 8 bytes. The chroma of
// an even index c is K(c / 2) itself; it is computed as the blend of that
// macropixel with itself, (K a0 + K a1 + 2048) >> 12 = K because a0 + a1 =
// 4096, so both parities share one sequence. Products reach 255 * 4096, so
// the multiply-adds go to 32-bit lanes; the mean of the two pixels' chroma,
// (K_i + K_(i+1) + 1) >> 1, is the unsigned 16-bit average. Inlined into
// the row's loop: called there, the row took about 1.2 times as long.
[[gnu::always_inline]] inline __m128i HorizontalPair(const uint8_t* src, const uint32_t* colIndex,
                                                     const uint16_t* pairs)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i half = _mm_set1_epi32(2048);
    const uint32_t c[4] = {colIndex[0], colIndex[1], colIndex[2], colIndex[3]};
    // Y(c) Y(c + 1) of the four pixels, 16-bit lanes, matching their pairs.
    const __m128i l01 = _mm_unpacklo_epi32(Load32(src + 2 * size_t(c[0])), Load32(src + 2 * size_t(c[1])));
    const __m128i l23 = _mm_unpacklo_epi32(Load32(src + 2 * size_t(c[2])), Load32(src + 2 * size_t(c[3])));
    const __m128i luma = _mm_and_si128(_mm_unpacklo_epi64(l01, l23), lowBytes);
    // U(first) U(second) V(first) V(second) of each pixel.
    __m128i k[4];
    for (int x = 0; x < 4; ++x) {
        const size_t first = 4 * size_t(c[x] >> 1);
        const size_t second = 4 * size_t((c[x] + 1) >> 1);
        k[x] = _mm_unpacklo_epi16(Load32(src + first), Load32(src + second));
    }
    const __m128i chroma01 = _mm_srli_epi16(_mm_unpacklo_epi64(k[0], k[1]), 8);
    const __m128i chroma23 = _mm_srli_epi16(_mm_unpacklo_epi64(k[2], k[3]), 8);

    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));  // (a0, a1) of pixels 0 .. 3
    const __m128i y = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(luma, w), half), 12);
    const __m128i k01 = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(chroma01, _mm_shuffle_epi32(w, _MM_SHUFFLE(1, 1, 0, 0))), half), 12);
    const __m128i k23 = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(chroma23, _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 2, 2))), half), 12);

    // 16-bit lanes U0 V0 U1 V1 U2 V2 U3 V3; lanes 0, 1 and 4, 5 of the average are the two macropixels' U, V.
    const __m128i k16 = _mm_packs_epi32(k01, k23);
    const __m128i mean = _mm_shuffle_epi32(_mm_avg_epu16(k16, _mm_srli_si128(k16, 4)), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i out = _mm_unpacklo_epi16(_mm_packs_epi32(y, y), mean);  // Y0 U Y1 V Y2 U Y3 V
    return _mm_packus_epi16(out, out);
}

}  // namespace

void HorizontalRowSse2(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pixelWeight,
                       int32_t width)
{
    const auto step = [&](int32_t i) {
        const __m128i lo = HorizontalPair(src, colIndex + i, pixelWeight + 2 * size_t(i));
        const __m128i hi = HorizontalPair(src, colIndex + i + 4, pixelWeight + 2 * size_t(i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * size_t(i)), _mm_unpacklo_epi64(lo, hi));
    };
    // The last 2 .. 6 columns: a half step where four are left, then a last
    // single macropixel by the rule itself.
    EachStep<8>(0, width, step, [&](int32_t i, int32_t rest) {
        if (rest >= 4) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * size_t(i)),
                             HorizontalPair(src, colIndex + i, pixelWeight + 2 * size_t(i)));
            i += 4;
            rest -= 4;
        }
        if (rest > 0) HorizontalRowScalar(dst + 2 * size_t(i), src, colIndex + i, pixelWeight + 2 * size_t(i), rest);
    });
}

}  // namespace zant
