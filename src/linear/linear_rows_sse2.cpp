// SSE2 forms of the general and the horizontal-only row kernels; the same
// bytes as GeneralRowScalar and HorizontalRowScalar.
#include <emmintrin.h>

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

// The gathers. Per pixel and line three 4-byte loads, each inside the row:
// at 2c (Y(c), -, Y(c + 1), -), and at the two chroma macropixels 4 * (c / 2)
// and 4 * ((c + 1) / 2), which are one and the same for an even c. So an even
// c reads bytes 2c .. 2c + 3, an odd c bytes 2c - 2 .. 2c + 5.
//
// Luma of the macropixel, 16-bit lanes, matching the two records:
//   Y(r, c) Y(r, c+1) Y(r+1, c) Y(r+1, c+1) | the same for the second pixel
// Chroma of one pixel, 16-bit lanes, matching its record twice:
//   U(r, first) U(r, second) U(r+1, first) U(r+1, second) | the same for V
__m128i ChromaOf(const uint8_t* upper, const uint8_t* lower, uint32_t c)
{
    const size_t first = 4 * size_t(c >> 1);
    const size_t second = 4 * size_t((c + 1) >> 1);
    // Interleaving the 16-bit lanes (Y|U<<8, Y|V<<8) of both macropixels puts
    // U(first), U(second), V(first), V(second) in the high bytes.
    const __m128i a = _mm_unpacklo_epi16(Load32(upper + first), Load32(upper + second));
    const __m128i b = _mm_unpacklo_epi16(Load32(lower + first), Load32(lower + second));
    return _mm_srli_epi16(_mm_unpacklo_epi32(a, b), 8);
}

// One output macropixel as 32-bit lanes Y_out(i), U_out, Y_out(i + 1), V_out,
// each at most 511 before the saturating pack limits it to 255.
__m128i Macropixel(const uint8_t* upper, const uint8_t* lower, const uint32_t* colIndex, const uint16_t* records)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i ones = _mm_set1_epi16(1);
    const uint32_t c0 = colIndex[0];
    const uint32_t c1 = colIndex[1];

    const __m128i l0 = _mm_unpacklo_epi32(Load32(upper + 2 * size_t(c0)), Load32(lower + 2 * size_t(c0)));
    const __m128i l1 = _mm_unpacklo_epi32(Load32(upper + 2 * size_t(c1)), Load32(lower + 2 * size_t(c1)));
    const __m128i luma = _mm_and_si128(_mm_unpacklo_epi64(l0, l1), lowBytes);
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records));

    // S0(i)/2, S1(i)/2, S0(i+1)/2, S1(i+1)/2
    const __m128i s = _mm_srli_epi32(_mm_madd_epi16(luma, w), 1);
    // P0_U/4, P1_U/4, P0_V/4, P1_V/4 of each pixel, summed over the two pixels
    const __m128i p0 = _mm_srli_epi32(_mm_madd_epi16(ChromaOf(upper, lower, c0), _mm_unpacklo_epi64(w, w)), 2);
    const __m128i p1 = _mm_srli_epi32(_mm_madd_epi16(ChromaOf(upper, lower, c1), _mm_unpackhi_epi64(w, w)), 2);
    const __m128i t = _mm_add_epi32(p0, p1);

    // Every term is below 32768, so the signed pack is exact. Reorder the
    // 16-bit pairs to (S0, S1)(i), (U), (S0, S1)(i+1), (V) and add each pair.
    const __m128i terms = _mm_shuffle_epi32(_mm_packs_epi32(s, t), _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_srli_epi32(_mm_madd_epi16(terms, ones), 7);
}

}  // namespace

void GeneralRowSse2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint32_t* colIndex,
                    const uint16_t* records, int32_t width)
{
    int32_t i = 0;
    // Four output macropixels per 16-byte store.
    for (; i + 8 <= width; i += 8) {
        const __m128i q0 = Macropixel(upper, lower, colIndex + i, records + 4 * size_t(i));
        const __m128i q1 = Macropixel(upper, lower, colIndex + i + 2, records + 4 * size_t(i + 2));
        const __m128i q2 = Macropixel(upper, lower, colIndex + i + 4, records + 4 * size_t(i + 4));
        const __m128i q3 = Macropixel(upper, lower, colIndex + i + 6, records + 4 * size_t(i + 6));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * size_t(i)), bytes);
    }
    // The last one to three macropixels, 4 bytes each.
    for (; i < width; i += 2) {
        const __m128i q = Macropixel(upper, lower, colIndex + i, records + 4 * size_t(i));
        const __m128i packed = _mm_packs_epi32(q, q);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
        std::memcpy(dst + 2 * size_t(i), &bytes, sizeof bytes);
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
