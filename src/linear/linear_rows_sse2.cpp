// SSE2 forms of the general path's kernels and of the horizontal-only row
// kernel; the same bytes as their scalar forms in linear_rows.cpp.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "linear/linear_format.h"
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

// Eight 32-bit pairs (a, b) of columns 0 .. 3 (lo) and 4 .. 7 (hi) as the
// planes a0 .. a7 and b0 .. b7; every value is below 32768, so the signed
// pack keeps it.
void Deinterleave(uint16_t* planeA, uint16_t* planeB, __m128i lo, __m128i hi)
{
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planeA),
                     _mm_packs_epi32(_mm_and_si128(lo, low16), _mm_and_si128(hi, low16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planeB), _mm_packs_epi32(_mm_srli_epi32(lo, 16), _mm_srli_epi32(hi, 16)));
}

// The tap planes of columns c[0..7] from their source tap entries: a 4 x 4
// transpose of 32-bit pairs (luma, luma, U, V per entry) per four columns,
// then each pair split into its two planes.
void GatherOctet(uint16_t* taps, size_t plane, const uint16_t* table, const uint32_t c[8])
{
    __m128i luma[2], u[2], v[2];
    for (int h = 0; h < 2; ++h) {
        __m128i e[4];
        for (int k = 0; k < 4; ++k) e[k] = Load128(table + size_t(c[4 * h + k]) * kSourceTapEntries);
        const __m128i luma01 = _mm_unpacklo_epi32(e[0], e[1]);
        const __m128i luma23 = _mm_unpacklo_epi32(e[2], e[3]);
        const __m128i chroma01 = _mm_unpackhi_epi32(e[0], e[1]);  // U pairs of columns 0, 1, V pairs of 0, 1
        const __m128i chroma23 = _mm_unpackhi_epi32(e[2], e[3]);
        luma[h] = _mm_unpacklo_epi64(luma01, luma23);
        u[h] = _mm_unpacklo_epi64(chroma01, chroma23);
        v[h] = _mm_unpackhi_epi64(chroma01, chroma23);
    }
    Deinterleave(taps + kTapY0 * plane, taps + kTapY1 * plane, luma[0], luma[1]);
    Deinterleave(taps + kTapU0 * plane, taps + kTapU1 * plane, u[0], u[1]);
    Deinterleave(taps + kTapV0 * plane, taps + kTapV1 * plane, v[0], v[1]);
}

__m128i LoadU(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void StoreU(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// A rounded weight from the high half hi of its 32-bit product:
// (P + 2^23) >> 24 = ((P >> 16) + 128) >> 8 = ((hi >> 7) + 1) >> 1, the last
// form the unsigned average with zero, which cannot overflow.
__m128i RoundedWeight(__m128i hi) { return _mm_avg_epu16(_mm_srli_epi16(hi, 7), _mm_setzero_si128()); }

}  // namespace

void SourceTapsSse2(uint16_t* table, const uint8_t* line, int32_t sourceWidth)
{
    int32_t c = 0;
    for (; 2 * c + 20 <= 2 * sourceWidth; c += 8)
        SourceTapsBlock(table + size_t(c) * kSourceTapEntries, line + 2 * size_t(c));
    // c is a multiple of 8, so the rest of the line starts on a macropixel.
    SourceTapsScalar(table + size_t(c) * kSourceTapEntries, line + 2 * size_t(c), sourceWidth - c);
}

void GatherTapsSse2(uint16_t* taps, const uint16_t* table, const uint32_t* colIndex, int32_t padded)
{
    for (int32_t i = 0; i < padded; i += 8) GatherOctet(taps + i, size_t(padded), table, colIndex + i);
}

// The two-dimensional rule in 16-bit lanes (see BilinearRecord), fx, fy < 2^16:
//   w3 = rounded(hi(fx fy))   w2 = rounded(hi((0x10000 - fx) fy))   w1 = rounded(hi(fx (0x10000 - fy)))
// where hi is the high half of the 16 x 16-bit product and rounded is
// RoundedWeight. 0x10000 - fx is 0x10000 only where fx = 0, whose complement
// term is 0 and whose zero mask adds fy, the high half of 0x10000 fy;
// likewise a row with fy = 0 takes fx for the high half of fx 0x10000.
// Three roundings up sum to 257 at most, and a sum of 257 always has w1 >= 1:
// were w1 = 0, w2 + w3 would round two terms whose exact sum is fy / 256 < 256,
// so at most 256. So the correction of the rule only ever takes one from w1.
void DeriveRecordsSse2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const size_t n = size_t(padded);
    const __m128i vfy = _mm_set1_epi16(int16_t(fy));
    const __m128i vgy = _mm_set1_epi16(int16_t(uint32_t(kPositionOne) - fy));
    const __m128i fyZero = _mm_set1_epi16(fy == 0 ? -1 : 0);
    const __m128i one = _mm_set1_epi16(kRecordOne);
    for (size_t i = 0; i < n; i += 8) {
        const __m128i fx = LoadU(colTerms + kTermFraction * n + i);
        const __m128i gx = LoadU(colTerms + kTermComplement * n + i);
        const __m128i fxZero = LoadU(colTerms + kTermZero * n + i);
        const __m128i w3 = RoundedWeight(_mm_mulhi_epu16(fx, vfy));
        const __m128i w2 = RoundedWeight(_mm_or_si128(_mm_mulhi_epu16(gx, vfy), _mm_and_si128(fxZero, vfy)));
        __m128i w1 = RoundedWeight(_mm_or_si128(_mm_mulhi_epu16(fx, vgy), _mm_and_si128(fyZero, fx)));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(w1, w2), w3);
        const __m128i over = _mm_cmpgt_epi16(sum, one);  // -1 where the sum is 257
        w1 = _mm_add_epi16(w1, over);
        StoreU(records + i, _mm_sub_epi16(one, _mm_add_epi16(sum, over)));
        StoreU(records + n + i, w1);
        StoreU(records + 2 * n + i, w2);
        StoreU(records + 3 * n + i, w3);
    }
}

// The panorama rule (see PanoramaRecord) with the terms 16 c0 and 16 c1:
// (c gy) >> 12 = hi(16 c gy) for gy < 2^16, and 16 c itself for gy = 2^16
// (fy = 0).
void DerivePanoramaSse2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const size_t n = size_t(padded);
    const __m128i vfy = _mm_set1_epi16(int16_t(fy));
    const __m128i vgy = _mm_set1_epi16(int16_t(uint32_t(kPositionOne) - fy));
    const __m128i fyZero = _mm_set1_epi16(fy == 0 ? -1 : 0);
    for (size_t i = 0; i < n; i += 8) {
        const __m128i left = LoadU(colTerms + kTermLeft * n + i);
        const __m128i right = LoadU(colTerms + kTermRight * n + i);
        StoreU(records + i, _mm_or_si128(_mm_mulhi_epu16(left, vgy), _mm_and_si128(fyZero, left)));
        StoreU(records + n + i, _mm_or_si128(_mm_mulhi_epu16(right, vgy), _mm_and_si128(fyZero, right)));
        StoreU(records + 2 * n + i, _mm_mulhi_epu16(left, vfy));
        StoreU(records + 3 * n + i, _mm_mulhi_epu16(right, vfy));
    }
}

namespace {

// Eight columns of the rule in 16-bit lanes, as 16 output bytes. Products of
// a sample and a weight, and the sums S0, S1, P0, P1, stay below 65536; the
// halved and quartered terms and their sums below 32768. A macropixel's
// chroma (T_K(i) + T_K(i + 1)) >> 7 is the multiply-add of adjacent lanes
// with ones; U and V then share 16-bit lanes as U | V << 16, and each output
// lane is Y | chroma << 8, the bytes Y0 U Y1 V.
__m128i CombineOctet(const uint16_t* upper, const uint16_t* lower, const uint16_t* records, size_t n)
{
    const __m128i w0 = LoadU(records), w1 = LoadU(records + n), w2 = LoadU(records + 2 * n),
                  w3 = LoadU(records + 3 * n);
    const auto pair = [&](const uint16_t* taps, int32_t t, __m128i wa, __m128i wb) {
        return _mm_add_epi16(_mm_mullo_epi16(LoadU(taps + t * n), wa), _mm_mullo_epi16(LoadU(taps + (t + 1) * n), wb));
    };
    const auto term = [&](int32_t t, int shift) {
        return _mm_add_epi16(_mm_srli_epi16(pair(upper, t, w0, w1), shift), _mm_srli_epi16(pair(lower, t, w2, w3), shift));
    };
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i y = _mm_srli_epi16(term(kTapY0, 1), 7);
    const __m128i u = _mm_srli_epi32(_mm_madd_epi16(term(kTapU0, 2), ones), 7);
    const __m128i v = _mm_srli_epi32(_mm_madd_epi16(term(kTapV0, 2), ones), 7);
    return _mm_or_si128(y, _mm_slli_epi16(_mm_or_si128(u, _mm_slli_epi32(v, 16)), 8));
}

}  // namespace

void CombineLinesSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* records,
                      int32_t padded, int32_t width)
{
    const size_t n = size_t(padded);
    int32_t i = 0;
    for (; i + 8 <= width; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * size_t(i)),
                         CombineOctet(upper + i, lower + i, records + i, n));
    if (i == width) return;
    // Two, four or six columns left: the whole octet is computed from the
    // padded planes, and only the bytes of the row are stored.
    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), CombineOctet(upper + i, lower + i, records + i, n));
    std::memcpy(dst + 2 * size_t(i), last, 2 * size_t(width - i));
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
