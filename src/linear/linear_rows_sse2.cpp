// SSE2 forms of the general path's kernels and of the horizontal-only row
// kernel; the same bytes as their scalar forms in linear_rows.cpp.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "linear/linear_kernels.h"

namespace zant {

namespace {

__m128i Load32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return _mm_cvtsi32_si128(v);
}

__m128i Load128(const uint16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// One group of four columns c[0..3] of a line. Per column three 4-byte loads,
// each inside the line: at 2c (Y(c), -, Y(c + 1), -) and at the chroma
// macropixels 4 * (c / 2) and 4 * ((c + 1) / 2), one and the same for an even
// c. So an even c reads bytes 2c .. 2c + 3, an odd c bytes 2c - 2 .. 2c + 5.
void ExpandGroup(uint16_t* taps, const uint8_t* line, const uint32_t c[4])
{
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    __m128i luma[4], chroma[4];
    for (int k = 0; k < 4; ++k) {
        luma[k] = Load32(line + 2 * size_t(c[k]));
        // Interleaving the 16-bit lanes (Y|U<<8, Y|V<<8) of both macropixels
        // puts U(first), U(second), V(first), V(second) in the high bytes.
        const __m128i first = Load32(line + 4 * size_t(c[k] >> 1));
        const __m128i second = Load32(line + 4 * size_t((c[k] + 1) >> 1));
        chroma[k] = _mm_unpacklo_epi16(first, second);
    }
    const __m128i y = _mm_unpacklo_epi64(_mm_unpacklo_epi32(luma[0], luma[1]), _mm_unpacklo_epi32(luma[2], luma[3]));
    // 32-bit lanes: U pairs of columns 0, 1, V pairs of columns 0, 1; then of columns 2, 3.
    const __m128i k01 = _mm_unpacklo_epi32(chroma[0], chroma[1]);
    const __m128i k23 = _mm_unpacklo_epi32(chroma[2], chroma[3]);
    __m128i* out = reinterpret_cast<__m128i*>(taps);
    _mm_store_si128(out + kTapLuma / 8, _mm_and_si128(y, lowBytes));
    _mm_store_si128(out + kTapU / 8, _mm_srli_epi16(_mm_unpacklo_epi64(k01, k23), 8));
    _mm_store_si128(out + kTapV / 8, _mm_srli_epi16(_mm_unpackhi_epi64(k01, k23), 8));
}

// Source tap entries of the eight indices c = 0 .. 7 from the 16 bytes at p
// (pixels 0 .. 7) and the macropixel after them (pixel 8, U4, V4), which the
// pairs of c = 7 reach. In 16-bit lanes:
//   y  = Y0 .. Y7, y1 = Y1 .. Y8          pairs (Y(c), Y(c + 1)) interleave them
//   k  = U0 V0 U1 V1 U2 V2 U3 V3, k1 = the same from U1 V1 on
// An even c = 2m takes (Um, Um, Vm, Vm), k interleaved with itself; an odd
// c = 2m + 1 takes (Um, Um+1, Vm, Vm+1), k interleaved with k1.
void SourceTapsBlock(uint16_t* table, const uint8_t* p)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = Load32(p + 16);
    const __m128i y = _mm_and_si128(s, lowBytes);
    const __m128i y1 = _mm_or_si128(_mm_srli_si128(y, 2), _mm_slli_si128(_mm_and_si128(next, lowBytes), 14));
    const __m128i k = _mm_srli_epi16(s, 8);
    const __m128i k1 = _mm_or_si128(_mm_srli_si128(k, 4), _mm_slli_si128(_mm_srli_epi16(next, 8), 12));
    // 32-bit lanes: luma pairs of c = 0 .. 3 and 4 .. 7; 64-bit lanes: chroma
    // pairs of c = 0, 2 / 4, 6 (even) and 1, 3 / 5, 7 (odd).
    const __m128i pairs[2] = {_mm_unpacklo_epi16(y, y1), _mm_unpackhi_epi16(y, y1)};
    const __m128i even[2] = {_mm_unpacklo_epi16(k, k), _mm_unpackhi_epi16(k, k)};
    const __m128i odd[2] = {_mm_unpacklo_epi16(k, k1), _mm_unpackhi_epi16(k, k1)};
    __m128i* out = reinterpret_cast<__m128i*>(table);
    for (int h = 0; h < 2; ++h) {
        const __m128i lumaEven = _mm_shuffle_epi32(pairs[h], _MM_SHUFFLE(2, 2, 0, 0));  // c = 4h, 4h + 2, twice each
        const __m128i lumaOdd = _mm_shuffle_epi32(pairs[h], _MM_SHUFFLE(3, 3, 1, 1));
        _mm_store_si128(out + 4 * h + 0, _mm_unpacklo_epi64(lumaEven, even[h]));
        _mm_store_si128(out + 4 * h + 1, _mm_unpacklo_epi64(lumaOdd, odd[h]));
        _mm_store_si128(out + 4 * h + 2, _mm_unpackhi_epi64(lumaEven, even[h]));
        _mm_store_si128(out + 4 * h + 3, _mm_unpackhi_epi64(lumaOdd, odd[h]));
    }
}

// The tap group of columns c[0..3] from their source tap entries: a 4 x 4
// transpose of 32-bit pairs (luma, luma, U, V per entry) that keeps three rows.
void GatherGroup(uint16_t* taps, const uint16_t* table, const uint32_t c[4])
{
    __m128i e[4];
    for (int k = 0; k < 4; ++k) e[k] = Load128(table + size_t(c[k]) * kSourceTapEntries);
    const __m128i luma01 = _mm_unpacklo_epi32(e[0], e[1]);
    const __m128i luma23 = _mm_unpacklo_epi32(e[2], e[3]);
    const __m128i chroma01 = _mm_unpackhi_epi32(e[0], e[1]);  // U pairs of columns 0, 1, V pairs of 0, 1
    const __m128i chroma23 = _mm_unpackhi_epi32(e[2], e[3]);
    __m128i* out = reinterpret_cast<__m128i*>(taps);
    _mm_store_si128(out + kTapLuma / 8, _mm_unpacklo_epi64(luma01, luma23));
    _mm_store_si128(out + kTapU / 8, _mm_unpacklo_epi64(chroma01, chroma23));
    _mm_store_si128(out + kTapV / 8, _mm_unpackhi_epi64(chroma01, chroma23));
}

// The terms of four columns, 32-bit lanes by column: S0 / 2 + S1 / 2, T_U and
// T_V, each below 32768. ra and rb hold the records of columns 0, 1 and 2, 3;
// a zero rb makes columns 2 and 3 zero. Regrouping the records' 32-bit halves
// gives (w0, w1) of the four columns against line r's pairs and (w2, w3)
// against line r + 1's, so each block of a tap row takes one multiply-add.
struct GroupTerms {
    __m128i y, u, v;
};

GroupTerms CombineGroup(const uint16_t* upper, const uint16_t* lower, __m128i ra, __m128i rb)
{
    const __m128 a = _mm_castsi128_ps(ra);
    const __m128 b = _mm_castsi128_ps(rb);
    const __m128i wu = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i wl = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const auto term = [&](int32_t block, int shift) {
        const __m128i p0 = _mm_madd_epi16(Load128(upper + block), wu);
        const __m128i p1 = _mm_madd_epi16(Load128(lower + block), wl);
        return _mm_add_epi32(_mm_srli_epi32(p0, shift), _mm_srli_epi32(p1, shift));
    };
    return {term(kTapLuma, 1), term(kTapU, 2), term(kTapV, 2)};
}

// Eight columns' terms to their 16 output bytes. Y is (S0 / 2 + S1 / 2) >> 7;
// a macropixel's chroma (T_K(i) + T_K(i + 1)) >> 7 is the pairwise sum of the
// packed terms, below 32768. The 16-bit lanes Y0 .. Y7 and U0 V0 .. U3 V3
// interleave to the output order; the unsigned pack is the limit to 255.
__m128i Finish(const GroupTerms& lo, const GroupTerms& hi)
{
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i y = _mm_srli_epi16(_mm_packs_epi32(lo.y, hi.y), 7);
    const __m128i u = _mm_madd_epi16(_mm_packs_epi32(lo.u, hi.u), ones);
    const __m128i v = _mm_madd_epi16(_mm_packs_epi32(lo.v, hi.v), ones);
    const __m128i uv = _mm_srli_epi16(_mm_or_si128(u, _mm_slli_epi32(v, 16)), 7);
    return _mm_packus_epi16(_mm_unpacklo_epi16(y, uv), _mm_unpackhi_epi16(y, uv));
}

__m128i LoadRecords(const uint16_t* records) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(records)); }

// The column indices of the tap group at column i. A last group of only two
// columns (the width is even) repeats its pair, so the group can be built
// whole without reading past the column table.
const uint32_t* GroupColumns(const uint32_t* colIndex, int32_t i, int32_t width, uint32_t (&last)[kTapGroupColumns])
{
    const uint32_t* c = colIndex + i;
    if (width - i >= kTapGroupColumns) return c;
    last[0] = last[2] = c[0];
    last[1] = last[3] = c[1];
    return last;
}

}  // namespace

void ExpandLineSse2(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t width)
{
    for (int32_t i = 0; i < width; i += kTapGroupColumns, taps += kTapGroupEntries) {
        uint32_t last[kTapGroupColumns];
        const uint32_t* c = GroupColumns(colIndex, i, width, last);
        ExpandGroup(taps, line, c);
    }
}

// Blocks of eight indices while the block and the macropixel after it lie in
// the line; the last indices by the rule.
void SourceTapsSse2(uint16_t* table, const uint8_t* line, int32_t sourceWidth)
{
    int32_t c = 0;
    for (; 2 * c + 20 <= 2 * sourceWidth; c += 8)
        SourceTapsBlock(table + size_t(c) * kSourceTapEntries, line + 2 * size_t(c));
    // c is a multiple of 8, so the rest of the line starts on a macropixel.
    SourceTapsScalar(table + size_t(c) * kSourceTapEntries, line + 2 * size_t(c), sourceWidth - c);
}

void GatherTapsSse2(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t width)
{
    for (int32_t i = 0; i < width; i += kTapGroupColumns, taps += kTapGroupEntries) {
        uint32_t last[kTapGroupColumns];
        const uint32_t* c = GroupColumns(colIndex, i, width, last);
        GatherGroup(taps, table, c);
    }
}

void CombineLinesSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                      int32_t width)
{
    constexpr int32_t next = kTapGroupEntries;
    int32_t left = width;
    for (; left >= 8; left -= 8, dst += 16, upper += 2 * next, lower += 2 * next, records += 32) {
        _mm_prefetch(reinterpret_cast<const char*>(records + 1024), _MM_HINT_T0);
        const GroupTerms lo = CombineGroup(upper, lower, LoadRecords(records), LoadRecords(records + 8));
        const GroupTerms hi =
            CombineGroup(upper + next, lower + next, LoadRecords(records + 16), LoadRecords(records + 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), Finish(lo, hi));
    }
    if (left == 0) return;
    // Two, four or six columns left: the records of the missing columns are
    // zero, and only the bytes of the row are stored.
    const __m128i zero = _mm_setzero_si128();
    const GroupTerms none{zero, zero, zero};
    const GroupTerms lo = CombineGroup(upper, lower, LoadRecords(records), left >= 4 ? LoadRecords(records + 8) : zero);
    const GroupTerms hi = left == 6 ? CombineGroup(upper + next, lower + next, LoadRecords(records + 16), zero) : none;
    const __m128i bytes = Finish(lo, hi);
    if (left >= 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
        if (left == 6) {
            const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
            std::memcpy(dst + 8, &last, sizeof last);
        }
    } else {
        const int32_t only = _mm_cvtsi128_si32(bytes);
        std::memcpy(dst, &only, sizeof only);
    }
}

namespace {

// Two output macropixels of the horizontal-only path as 8 bytes. The chroma of
// an even index c is K(c / 2) itself; it is computed as the blend of that
// macropixel with itself, (K a0 + K a1 + 2048) >> 12 = K because a0 + a1 =
// 4096, so both parities share one sequence. Products reach 255 * 4096, so
// the multiply-adds go to 32-bit lanes; the mean of the two pixels' chroma,
// (K_i + K_(i+1) + 1) >> 1, is the unsigned 16-bit average.
__m128i HorizontalPair(const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs)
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

void HorizontalRowSse2(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pairs,
                       int32_t width)
{
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m128i lo = HorizontalPair(src, colIndex + i, pairs + 2 * size_t(i));
        const __m128i hi = HorizontalPair(src, colIndex + i + 4, pairs + 2 * size_t(i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * size_t(i)), _mm_unpacklo_epi64(lo, hi));
    }
    if (i + 4 <= width) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * size_t(i)),
                         HorizontalPair(src, colIndex + i, pairs + 2 * size_t(i)));
        i += 4;
    }
    // A last single macropixel by the rule itself.
    if (i < width) HorizontalRowScalar(dst + 2 * size_t(i), src, colIndex + i, pairs + 2 * size_t(i), width - i);
}

}  // namespace zant
