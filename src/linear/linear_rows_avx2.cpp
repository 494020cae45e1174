// SPDX-License-Identifier: BSD-2-Clause
// AVX2 forms of the general path's derived records and row combination; the
// same bytes as their scalar forms in linear_rows.cpp, by the sequences of the
// SSE2 forms (see there for why they are the rule) on 16 16-bit lanes. Every
// step is lane-wise or within 128-bit lanes, so the output bytes come out in
// order. This file alone is compiled for AVX2, and its kernels are chosen
// only when the CPU and the OS support it.
#include <immintrin.h>

#include <cstring>

#include "linear/linear_format.h"
#include "linear/linear_kernels_avx2.h"

namespace zant {

namespace {

__m256i LoadU(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void StoreU(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

inline __m256i RoundedWeight(__m256i hi) { return _mm256_avg_epu16(_mm256_srli_epi16(hi, 7), _mm256_setzero_si256()); }

struct Weights {
    __m256i w0, w1, w2, w3;
};

// The three row kinds of RowKindOf, as in the SSE2 form.
template <RowKind Kind>
struct BilinearRow {
    __m256i fy, gy;
    explicit BilinearRow(uint32_t f)
        : fy(_mm256_set1_epi16(int16_t(f))), gy(_mm256_set1_epi16(int16_t(uint32_t(kPositionOne) - f)))
    {
    }
    Weights At(const uint16_t* colTerms, size_t n, size_t i) const
    {
        const __m256i one = _mm256_set1_epi16(kRecordOne), zero = _mm256_setzero_si256();
        const __m256i fx = LoadU(colTerms + kTermFraction * n + i);
        if constexpr (Kind == RowKind::kFirst) {
            const __m256i w1 = RoundedWeight(fx);
            return {_mm256_sub_epi16(one, w1), w1, zero, zero};
        } else {
            __m256i hi2 = _mm256_mulhi_epu16(LoadU(colTerms + kTermComplement * n + i), fy);
            if constexpr (Kind == RowKind::kExact) {
                hi2 = _mm256_blendv_epi8(hi2, fy, _mm256_cmpeq_epi16(fx, zero));
            }
            const __m256i w3 = RoundedWeight(_mm256_mulhi_epu16(fx, fy));
            const __m256i w2 = RoundedWeight(hi2);
            const __m256i rest = _mm256_sub_epi16(one, _mm256_add_epi16(w2, w3));  // 0 .. 256
            const __m256i w1 = _mm256_min_epi16(RoundedWeight(_mm256_mulhi_epu16(fx, gy)), rest);
            return {_mm256_sub_epi16(rest, w1), w1, w2, w3};
        }
    }
};

struct PanoramaRow {
    __m256i fy, gy, fyZero;
    explicit PanoramaRow(uint32_t f)
        : fy(_mm256_set1_epi16(int16_t(f))), gy(_mm256_set1_epi16(int16_t(uint32_t(kPositionOne) - f))),
          fyZero(_mm256_set1_epi16(f == 0 ? -1 : 0))
    {
    }
    Weights At(const uint16_t* colTerms, size_t n, size_t i) const
    {
        const __m256i left = LoadU(colTerms + kTermLeft * n + i);
        const __m256i right = LoadU(colTerms + kTermRight * n + i);
        return {_mm256_or_si256(_mm256_mulhi_epu16(left, gy), _mm256_and_si256(fyZero, left)),
                _mm256_or_si256(_mm256_mulhi_epu16(right, gy), _mm256_and_si256(fyZero, right)),
                _mm256_mulhi_epu16(left, fy), _mm256_mulhi_epu16(right, fy)};
    }
};

template <class Row>
void DeriveRow(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const Row row(fy);
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; i += 16) {
        const Weights w = row.At(colTerms, n, i);
        StoreU(records + i, w.w0);
        StoreU(records + n + i, w.w1);
        StoreU(records + 2 * n + i, w.w2);
        StoreU(records + 3 * n + i, w.w3);
    }
}

// The widened samples of sixteen columns: the tap runs t and t + 1 of both
// lines for one sample kind.
struct Samples {
    __m256i a, b, c, d;
};

inline Samples LoadSamples(const uint8_t* upper, const uint8_t* lower, size_t n, int32_t t)
{
    const auto sample = [&](const uint8_t* taps, int32_t run) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + run * n)));
    };
    return {sample(upper, t), sample(upper, t + 1), sample(lower, t), sample(lower, t + 1)};
}

// The halved (luma) or quartered (chroma) row terms of sixteen columns.
inline __m256i RowTerm(const Samples& s, const Weights& w, int shift)
{
    const __m256i p0 = _mm256_add_epi16(_mm256_mullo_epi16(s.a, w.w0), _mm256_mullo_epi16(s.b, w.w1));
    const __m256i p1 = _mm256_add_epi16(_mm256_mullo_epi16(s.c, w.w2), _mm256_mullo_epi16(s.d, w.w3));
    return _mm256_add_epi16(_mm256_srli_epi16(p0, shift), _mm256_srli_epi16(p1, shift));
}

// A macropixel's chroma from the row terms of its two columns, in the high
// bytes of each 32-bit lane (U in bits 8 .. 15, V in bits 24 .. 31).
inline __m256i ChromaOf(__m256i uTerm, __m256i vTerm)
{
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i u = _mm256_srli_epi32(_mm256_madd_epi16(uTerm, ones), 7);
    const __m256i v = _mm256_srli_epi32(_mm256_madd_epi16(vTerm, ones), 7);
    return _mm256_slli_epi16(_mm256_or_si256(u, _mm256_slli_epi32(v, 16)), 8);
}

// The 32 output bytes (16-bit lanes Y | chroma << 8).
inline __m256i OutputOf(__m256i yTerm, __m256i chroma) { return _mm256_or_si256(_mm256_srli_epi16(yTerm, 7), chroma); }

// Sixteen columns of the rule, as 32 output bytes.
inline __m256i CombineBlock(const uint8_t* upper, const uint8_t* lower, size_t n, const Weights& w)
{
    const __m256i chroma = ChromaOf(RowTerm(LoadSamples(upper, lower, n, kTapU0), w, 2),
                                    RowTerm(LoadSamples(upper, lower, n, kTapV0), w, 2));
    return OutputOf(RowTerm(LoadSamples(upper, lower, n, kTapY0), w, 1), chroma);
}

// The same for two rows of one line pair, which share the widened samples.
[[gnu::always_inline]] inline void CombineBlockPair(uint8_t* out0, uint8_t* out1, const uint8_t* upper,
                                                    const uint8_t* lower, size_t n, const Weights& w0,
                                                    const Weights& w1)
{
    const Samples u = LoadSamples(upper, lower, n, kTapU0);
    const __m256i u0 = RowTerm(u, w0, 2), u1 = RowTerm(u, w1, 2);
    const Samples v = LoadSamples(upper, lower, n, kTapV0);
    const __m256i chroma0 = ChromaOf(u0, RowTerm(v, w0, 2)), chroma1 = ChromaOf(u1, RowTerm(v, w1, 2));
    const Samples y = LoadSamples(upper, lower, n, kTapY0);
    StoreU(out0, OutputOf(RowTerm(y, w0, 1), chroma0));
    StoreU(out1, OutputOf(RowTerm(y, w1, 1), chroma1));
}

// Blocks of sixteen columns; a last 2 .. 14 columns computed whole from the
// padded planes, of which only the row's bytes are stored.
template <class Row>
void CombineRow(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                int32_t padded, int32_t width)
{
    const Row row(fy);
    const size_t n = size_t(padded);
    int32_t i = 0;
    for (; i + 16 <= width; i += 16)
        StoreU(dst + 2 * size_t(i), CombineBlock(upper + i, lower + i, n, row.At(colTerms, n, size_t(i))));
    if (i == width) return;
    alignas(32) uint8_t last[32];
    StoreU(last, CombineBlock(upper + i, lower + i, n, row.At(colTerms, n, size_t(i))));
    std::memcpy(dst + 2 * size_t(i), last, 2 * size_t(width - i));
}

// Two rows of one line pair in blocks of sixteen columns; the last 2 .. 14
// columns row by row.
template <class Row0, class Row1>
void CombineTwoRows(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                    uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    const Row0 row0(fy0);
    const Row1 row1(fy1);
    const size_t n = size_t(padded);
    int32_t i = 0;
    for (; i + 16 <= width; i += 16)
        CombineBlockPair(dst0 + 2 * size_t(i), dst1 + 2 * size_t(i), upper + i, lower + i, n,
                         row0.At(colTerms, n, size_t(i)), row1.At(colTerms, n, size_t(i)));
    if (i == width) return;
    CombineRow<Row0>(dst0 + 2 * size_t(i), upper + i, lower + i, colTerms + i, fy0, padded, width - i);
    CombineRow<Row1>(dst1 + 2 * size_t(i), upper + i, lower + i, colTerms + i, fy1, padded, width - i);
}

template <class Row>
struct DeriveWith {
    static void Run(uint32_t fy, uint16_t* records, const uint16_t* colTerms, int32_t padded)
    {
        DeriveRow<Row>(records, colTerms, fy, padded);
    }
};

template <class Row>
struct CombineWith {
    static void Run(uint32_t fy, uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                    int32_t padded, int32_t width)
    {
        CombineRow<Row>(dst, upper, lower, colTerms, fy, padded, width);
    }
};

template <class Row0, class Row1>
struct CombinePairWith {
    static void Run(uint32_t fy0, uint32_t fy1, uint8_t* dst0, uint8_t* dst1, const uint8_t* upper,
                    const uint8_t* lower, const uint16_t* colTerms, int32_t padded, int32_t width)
    {
        CombineTwoRows<Row0, Row1>(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
    }
};

}  // namespace

// Blocks of 32 pixels: the even bytes packed are Y, the odd bytes packed are
// U V U V ..., whose even and odd bytes packed are U and V; each in-lane pack
// leaves its 8-byte quarters in the order 0, 2, 1, 3, which the permutation
// mends. The last pixels by the rule.
void SplitLineAvx2(uint8_t* planes, const uint8_t* line, int32_t sourceWidth)
{
    uint8_t* y = planes;
    uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
    const auto load = [](const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    const auto pack = [](__m256i a, __m256i b) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    };
    int32_t p = 0;
    for (; p + 32 <= sourceWidth; p += 32) {
        const __m256i a = load(line + 2 * size_t(p)), b = load(line + 2 * size_t(p) + 32);
        StoreU(y + p, pack(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes)));
        const __m256i chroma = pack(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
        const __m256i planar = pack(_mm256_and_si256(chroma, lowBytes), _mm256_srli_epi16(chroma, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + p / 2), _mm256_castsi256_si128(planar));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + p / 2), _mm256_extracti128_si256(planar, 1));
    }
    for (int32_t m = p / 2; m < sourceWidth / 2; ++m) {
        y[2 * m] = line[4 * m];
        u[m] = line[4 * m + 1];
        y[2 * m + 1] = line[4 * m + 2];
        v[m] = line[4 * m + 3];
    }
}

// Per block of sixteen columns four window loads and six byte shuffles.
void ExpandWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                       int32_t padded)
{
    const size_t n = size_t(padded);
    const uint8_t* y = planes;
    const uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    const uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto store = [](uint8_t* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); };
    for (size_t i = 0; i < n; i += kWindowColumns, ++windows) {
        const __m128i luma = load(windows->luma), first = load(windows->first), second = load(windows->second);
        const __m128i yw = load(y + windows->lumaBase), yw1 = load(y + windows->lumaBase + 1);
        const __m128i uw = load(u + windows->chromaBase), vw = load(v + windows->chromaBase);
        store(taps + kTapY0 * n + i, _mm_shuffle_epi8(yw, luma));
        store(taps + kTapY1 * n + i, _mm_shuffle_epi8(yw1, luma));
        store(taps + kTapU0 * n + i, _mm_shuffle_epi8(uw, first));
        store(taps + kTapU1 * n + i, _mm_shuffle_epi8(uw, second));
        store(taps + kTapV0 * n + i, _mm_shuffle_epi8(vw, first));
        store(taps + kTapV1 * n + i, _mm_shuffle_epi8(vw, second));
    }
}

// The horizontal rule on sixteen columns: with d = K(second) - K(first),
// (K(first) a0 + K(second) a1 + 2048) >> 12 = K(first) + ((d a1 + 2048) >> 12),
// the product formed exactly by a multiply-add of (d, 1) with (a1, 2048) in
// 32-bit lanes and shifted arithmetically (d may be negative). The unpacks
// and the pack work within 128-bit lanes and so keep the column order. A
// macropixel's chroma (K_i + K_(i+1) + 1) >> 1 is the unsigned average of
// adjacent lanes.
void HorizontalPlanesAvx2(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                          int32_t width)
{
    const size_t n = size_t(padded);
    const __m256i ones = _mm256_set1_epi16(1), half = _mm256_set1_epi16(kPairOne / 2);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const auto block = [&](size_t i) {
        const __m256i a1 = LoadU(rightWeights + i);
        const __m256i wlo = _mm256_unpacklo_epi16(a1, half), whi = _mm256_unpackhi_epi16(a1, half);
        const auto sample = [&](int32_t t) {
            return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + t * n + i)));
        };
        const auto blend = [&](int32_t t) {
            const __m256i first = sample(t), d = _mm256_sub_epi16(sample(t + 1), first);
            const __m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(d, ones), wlo), kPairBits);
            const __m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(d, ones), whi), kPairBits);
            return _mm256_add_epi16(first, _mm256_packs_epi32(lo, hi));
        };
        const __m256i y = blend(kTapY0), u = blend(kTapU0), v = blend(kTapV0);
        const __m256i uMean = _mm256_avg_epu16(u, _mm256_srli_epi32(u, 16));
        const __m256i vMean = _mm256_avg_epu16(v, _mm256_srli_epi32(v, 16));
        const __m256i chroma = _mm256_or_si256(_mm256_and_si256(uMean, low16), _mm256_slli_epi32(vMean, 16));
        return _mm256_or_si256(y, _mm256_slli_epi16(chroma, 8));
    };
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) StoreU(dst + 2 * size_t(i), block(size_t(i)));
    if (i == width) return;
    alignas(32) uint8_t last[32];
    StoreU(last, block(size_t(i)));
    std::memcpy(dst + 2 * size_t(i), last, 2 * size_t(width - i));
}

// Per two narrow windows (sixteen columns) one 256-bit byte shuffle per tap
// run, window and mask of each in its own 128-bit lane; the zero mask bytes
// leave each lane's eight taps followed by zeros, which one permutation of
// 64-bit quarters packs into sixteen bytes.
void ExpandNarrowWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                             const ColumnWindow* windows, int32_t padded)
{
    const size_t n = size_t(padded);
    const uint8_t* y = planes;
    const uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    const uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const auto lanes = [](const uint8_t* low, const uint8_t* high) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(a), _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    };
    const auto store = [](uint8_t* p, __m256i x) {
        const __m256i packed = _mm256_permute4x64_epi64(x, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    };
    for (size_t i = 0; i < n; i += 2 * kNarrowColumns, windows += 2) {
        const ColumnWindow& a = windows[0];
        const ColumnWindow& b = windows[1];
        const __m256i luma = lanes(a.luma, b.luma), first = lanes(a.first, b.first), second = lanes(a.second, b.second);
        const __m256i yw = lanes(y + a.lumaBase, y + b.lumaBase), yw1 = lanes(y + a.lumaBase + 1, y + b.lumaBase + 1);
        const __m256i uw = lanes(u + a.chromaBase, u + b.chromaBase), vw = lanes(v + a.chromaBase, v + b.chromaBase);
        store(taps + kTapY0 * n + i, _mm256_shuffle_epi8(yw, luma));
        store(taps + kTapY1 * n + i, _mm256_shuffle_epi8(yw1, luma));
        store(taps + kTapU0 * n + i, _mm256_shuffle_epi8(uw, first));
        store(taps + kTapU1 * n + i, _mm256_shuffle_epi8(uw, second));
        store(taps + kTapV0 * n + i, _mm256_shuffle_epi8(vw, first));
        store(taps + kTapV1 * n + i, _mm256_shuffle_epi8(vw, second));
    }
}

void DeriveRecordsAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    ForRowKind<BilinearRow, DeriveWith>(fy, records, colTerms, padded);
}

void DerivePanoramaAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    DeriveRow<PanoramaRow>(records, colTerms, fy, padded);
}

void CombineLinesAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    ForRowKind<BilinearRow, CombineWith>(fy, dst, upper, lower, colTerms, padded, width);
}

void CombineRowPairAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    ForRowPair<BilinearRow, CombineWith, CombinePairWith>(fy0, fy1, dst0, dst1, upper, lower, colTerms, padded, width);
}

void CombinePanoramaAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<PanoramaRow>(dst, upper, lower, colTerms, fy, padded, width);
}

}  // namespace zant
