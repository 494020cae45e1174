// SPDX-License-Identifier: BSD-2-Clause
// SSSE3/SSE4.1 forms of the general path's kernels and of the horizontal rule
// on tap planes; the same bytes as their scalar forms in linear_rows.cpp. The
// derived records, the row combination (split blocks of 16 columns on byte
// tap rows, their terms from the reordered planes) and
// the horizontal rule are the shared bodies of linear_rows_simd.h on SSE4.1;
// the line split and the window expansions, byte shuffles of 16-byte
// windows, are this set's own. This file alone is compiled for SSE4.1, and
// its kernels are chosen only where the CPU has SSSE3 and SSE4.1.
#include <smmintrin.h>
#include <tmmintrin.h>

#include "common/line_prefetch.h"
#include "common/simd_sse41.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels_sse41.h"
#include "linear/linear_rows_simd.h"

namespace zant {

namespace {

using Rules = LinearSimd<Sse41>;
// The combination in split blocks of 16 columns of byte tap rows, their terms
// from the reordered planes: on byte rows it measured 8-10 % faster than the
// terms parted by shuffles and than widened blocks of 8 columns.
using Rows = Rules::Combines<Rules::Combination<Rules::Split<Rules::SplitPlaneTerms>>>;

__m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

}  // namespace

// Blocks of 32 pixels, four 16-byte loads: a byte shuffle sorts each into
// its Y (8 bytes), U (4) and V (4); the low halves of two joined are 16 Y,
// their high 32-bit quarters interleaved U U V V of eight pixels each, whose
// halves joined with the next pair's are 16 U and 16 V. The last pixels by
// the rule. Each block prefetches its 64 bytes of the line ahead.
void SplitLineSse41(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead)
{
    const auto p = SplitPlanesOf(planes, sourceWidth);
    const __m128i order = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15);
    size_t fetched = 0;
    EachStep<32>(
        0, sourceWidth,
        [&](int32_t x) {
            PrefetchAlong(ahead, fetched, 2 * size_t(x) + 64);
            const uint8_t* at = line + 2 * size_t(x);
            __m128i s[4];
            for (int k = 0; k < 4; ++k) s[k] = _mm_shuffle_epi8(LoadU(at + 16 * k), order);
            StoreU(p.y + x, _mm_unpacklo_epi64(s[0], s[1]));
            StoreU(p.y + x + 16, _mm_unpacklo_epi64(s[2], s[3]));
            const __m128i lo = _mm_unpackhi_epi32(s[0], s[1]), hi = _mm_unpackhi_epi32(s[2], s[3]);
            StoreU(p.u + x / 2, _mm_unpacklo_epi64(lo, hi));
            StoreU(p.v + x / 2, _mm_unpackhi_epi64(lo, hi));
        },
        [&](int32_t x, int32_t) { SplitLineFromScalar(planes, line, sourceWidth, x); });
    PrefetchAlong(ahead, fetched, 2 * size_t(sourceWidth));
}

// Per block of sixteen columns four window loads and six byte shuffles.
void ExpandWindowsSse41(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                        int32_t padded)
{
    const size_t n = size_t(padded);
    const auto p = SplitPlanesOf(planes, sourceWidth);
    for (size_t i = 0; i < n; i += kWindowColumns, ++windows) {
        const __m128i luma = LoadU(windows->luma), first = LoadU(windows->first), second = LoadU(windows->second);
        const __m128i yw = LoadU(p.y + windows->lumaBase), yw1 = LoadU(p.y + windows->lumaBase + 1);
        const __m128i uw = LoadU(p.u + windows->chromaBase), vw = LoadU(p.v + windows->chromaBase);
        StoreU(taps + kTapY0 * n + i, _mm_shuffle_epi8(yw, luma));
        StoreU(taps + kTapY1 * n + i, _mm_shuffle_epi8(yw1, luma));
        StoreU(taps + kTapU0 * n + i, _mm_shuffle_epi8(uw, first));
        StoreU(taps + kTapU1 * n + i, _mm_shuffle_epi8(uw, second));
        StoreU(taps + kTapV0 * n + i, _mm_shuffle_epi8(vw, first));
        StoreU(taps + kTapV1 * n + i, _mm_shuffle_epi8(vw, second));
    }
}

// Per two narrow windows (sixteen columns) two byte shuffles per tap run,
// one in each window; the zero mask bytes leave each one's eight taps in its
// low half, and one unpack joins the two halves. Every window and mask is
// loaded once, before the stores, which the compiler must assume could
// change them (the U and V windows were loaded twice, and the bases after
// each store: 24 vector loads per sixteen columns, now 14).
void ExpandNarrowWindowsSse41(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                              const ColumnWindow* windows, int32_t padded)
{
    const size_t n = size_t(padded);
    const auto p = SplitPlanesOf(planes, sourceWidth);
    struct Loaded {
        __m128i y, y1, u, v, luma, first, second;
    };
    const auto load = [&](const ColumnWindow& w) {
        return Loaded{LoadU(p.y + w.lumaBase), LoadU(p.y + w.lumaBase + 1), LoadU(p.u + w.chromaBase),
                      LoadU(p.v + w.chromaBase), LoadU(w.luma), LoadU(w.first), LoadU(w.second)};
    };
    for (size_t i = 0; i < n; i += 2 * kNarrowColumns, windows += 2) {
        const Loaded a = load(windows[0]), b = load(windows[1]);
        const auto run = [&](int32_t t, __m128i wa, __m128i ma, __m128i wb, __m128i mb) {
            StoreU(taps + t * n + i, _mm_unpacklo_epi64(_mm_shuffle_epi8(wa, ma), _mm_shuffle_epi8(wb, mb)));
        };
        run(kTapY0, a.y, a.luma, b.y, b.luma);
        run(kTapY1, a.y1, a.luma, b.y1, b.luma);
        run(kTapU0, a.u, a.first, b.u, b.first);
        run(kTapU1, a.u, a.second, b.u, b.second);
        run(kTapV0, a.v, a.first, b.v, b.first);
        run(kTapV1, a.v, a.second, b.v, b.second);
    }
}

// Per block of sixteen columns, for each parity: one byte shuffle of the
// window per kind gives the columns' sample pairs K0 | K1 << 8 as words, one
// multiply-add of their bytes with (-8, 8) gives 8 d = 8 (K1 - K0), and the
// rule is K0 + ((8 d a1 + 2^14) >> 15) as on tap planes (HorizontalPlanes,
// linear_rows_simd.h): 12 + 6 + 6 + 6 + 8 vector operations, with no tap row
// stored and loaded again. A macropixel's chroma is the average of its even
// and odd column's. The last columns are a padded step.
void HorizontalWindowsSse41(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth, const PairWindow* windows,
                            int32_t, int32_t width)
{
    const auto p = SplitPlanesOf(planes, sourceWidth);
    const __m128i eights = _mm_set1_epi16(int16_t(0x08f8)), low = _mm_set1_epi16(0x00ff);
    const auto block = [&](int32_t at, __m128i& first, __m128i& second) {
        const PairWindow& w = windows[at / kWindowColumns];
        const __m128i yw = LoadU(p.y + w.lumaBase), uw = LoadU(p.u + w.chromaBase), vw = LoadU(p.v + w.chromaBase);
        __m128i y[2], u[2], v[2];
        for (int parity = 0; parity < 2; ++parity) {
            const __m128i luma = LoadU(w.luma[parity]), chroma = LoadU(w.chroma[parity]);
            const __m128i a1 = LoadU(w.rightWeight[parity]);
            const auto blend = [&](__m128i window, __m128i order) {
                const __m128i pairs = _mm_shuffle_epi8(window, order);
                const __m128i d8 = _mm_maddubs_epi16(pairs, eights);
                return _mm_add_epi16(_mm_and_si128(pairs, low), _mm_mulhrs_epi16(d8, a1));
            };
            y[parity] = blend(yw, luma);
            u[parity] = blend(uw, chroma);
            v[parity] = blend(vw, chroma);
        }
        const __m128i lo = _mm_or_si128(y[0], _mm_slli_epi16(_mm_avg_epu16(u[0], u[1]), 8));
        const __m128i hi = _mm_or_si128(y[1], _mm_slli_epi16(_mm_avg_epu16(v[0], v[1]), 8));
        first = _mm_unpacklo_epi16(lo, hi);
        second = _mm_unpackhi_epi16(lo, hi);
    };
    EachStep<kWindowColumns>(
        0, width,
        [&](int32_t i) {
            __m128i first, second;
            block(i, first, second);
            StoreU(dst + 2 * size_t(i), first);
            StoreU(dst + 2 * size_t(i) + 16, second);
        },
        [&](int32_t i, int32_t rest) {
            __m128i first, second;
            block(i, first, second);
            uint8_t* out = dst + 2 * size_t(i);
            const int32_t bytes = 2 * rest;
            if (bytes >= 16) {
                StoreU(out, first);
                if (bytes > 16) Sse41::StorePart(out + 16, second, bytes - 16);
            } else {
                Sse41::StorePart(out, first, bytes);
            }
        });
}

void HorizontalPlanesSse41(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                           int32_t width)
{
    Rules::HorizontalPlanes(dst, taps, rightWeights, padded, width);
}

void DeriveRecordsSse41(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DeriveRecords(records, colTerms, fy, padded);
}

void DerivePanoramaSse41(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DerivePanorama(records, colTerms, fy, padded);
}

void CombineLinesSse41(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                       uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairSse41(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                         const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Rows::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaSse41(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                          uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

}  // namespace zant
