// AVX2 forms of the general path's derived records and row combination; the
// same bytes as their scalar forms in linear_rows.cpp, by the sequences of the
// SSE2 forms (see there for why they are the rule) on 16 16-bit lanes. Every
// step is lane-wise or within 128-bit lanes, so the output bytes come out in
// order. This file alone is compiled for AVX2, and its kernels are chosen
// only when the CPU and the OS support it.
#include <immintrin.h>

#include <cstring>

#include "linear/linear_format.h"
#include "linear/linear_kernels.h"

namespace zant {

namespace {

__m256i LoadU(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void StoreU(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

inline __m256i RoundedWeight(__m256i hi) { return _mm256_avg_epu16(_mm256_srli_epi16(hi, 7), _mm256_setzero_si256()); }

struct Weights {
    __m256i w0, w1, w2, w3;
};

struct BilinearRow {
    __m256i fy, gy, fyZero;
    explicit BilinearRow(uint32_t f)
        : fy(_mm256_set1_epi16(int16_t(f))), gy(_mm256_set1_epi16(int16_t(uint32_t(kPositionOne) - f))),
          fyZero(_mm256_set1_epi16(f == 0 ? -1 : 0))
    {
    }
    Weights At(const uint16_t* colTerms, size_t, size_t i) const
    {
        const __m256i one = _mm256_set1_epi16(kRecordOne);
        const __m256i fx = LoadU(colTerms + i);
        const __m256i fxZero = _mm256_cmpeq_epi16(fx, _mm256_setzero_si256());
        const __m256i gx = _mm256_sub_epi16(_mm256_setzero_si256(), fx);
        const __m256i w3 = RoundedWeight(_mm256_mulhi_epu16(fx, fy));
        const __m256i w2 = RoundedWeight(_mm256_or_si256(_mm256_mulhi_epu16(gx, fy), _mm256_and_si256(fxZero, fy)));
        const __m256i w1 = RoundedWeight(_mm256_or_si256(_mm256_mulhi_epu16(fx, gy), _mm256_and_si256(fyZero, fx)));
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(w1, w2), w3);
        const __m256i over = _mm256_cmpgt_epi16(sum, one);
        return {_mm256_sub_epi16(one, _mm256_add_epi16(sum, over)), _mm256_add_epi16(w1, over), w2, w3};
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

// Sixteen columns of the rule, as 32 output bytes (16-bit lanes Y | chroma << 8).
inline __m256i CombineBlock(const uint8_t* upper, const uint8_t* lower, size_t n, const Weights& w)
{
    const auto sample = [&](const uint8_t* taps, int32_t t) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + t * n)));
    };
    const auto pair = [&](const uint8_t* taps, int32_t t, __m256i wa, __m256i wb) {
        return _mm256_add_epi16(_mm256_mullo_epi16(sample(taps, t), wa), _mm256_mullo_epi16(sample(taps, t + 1), wb));
    };
    const auto term = [&](int32_t t, int shift) {
        return _mm256_add_epi16(_mm256_srli_epi16(pair(upper, t, w.w0, w.w1), shift),
                                _mm256_srli_epi16(pair(lower, t, w.w2, w.w3), shift));
    };
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i y = _mm256_srli_epi16(term(kTapY0, 1), 7);
    const __m256i u = _mm256_srli_epi32(_mm256_madd_epi16(term(kTapU0, 2), ones), 7);
    const __m256i v = _mm256_srli_epi32(_mm256_madd_epi16(term(kTapV0, 2), ones), 7);
    return _mm256_or_si256(y, _mm256_slli_epi16(_mm256_or_si256(u, _mm256_slli_epi32(v, 16)), 8));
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

}  // namespace

void DeriveRecordsAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    DeriveRow<BilinearRow>(records, colTerms, fy, padded);
}

void DerivePanoramaAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    DeriveRow<PanoramaRow>(records, colTerms, fy, padded);
}

void CombineLinesAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    CombineRow<BilinearRow>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<PanoramaRow>(dst, upper, lower, colTerms, fy, padded, width);
}

}  // namespace zant
