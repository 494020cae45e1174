// SPDX-License-Identifier: BSD-2-Clause
// SSSE3/SSE4.1 forms of the cubic kernels; each gives the bytes of its scalar
// form in cubic_kernels_scalar.cpp and finishes the width with it. The
// vertical pass is the shared body of cubic_kernels_simd.h on SSE4.1;
// staging (byte shuffles) and the horizontal pass (byte shuffles of prepared
// windows and unsigned-by-signed byte multiply-adds, cubic_byte_windows.h)
// are this set's own.
#include <smmintrin.h>
#include <tmmintrin.h>

#include <cstring>

#include "common/simd_sse41.h"
#include "cubic/cubic_kernels_simd.h"
#include "cubic/cubic_kernels_sse2.h"
#include "cubic/cubic_kernels_sse41.h"
#include "cubic/cubic_byte_windows.h"
#include "cubic/cubic_byte_windows_pass.h"

namespace zant {

namespace {

__m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

using namespace cubic_byte_windows;

// One block of 16 columns, all three planes, in pairs: per half of 8 columns
// the biased window's two shuffles give the tap pairs (t0, t1) and (t2, t3)
// of its columns, the byte multiply-adds P01 and P23 in 16-bit lanes, whose
// halves and the bias add up to h in order. With shared windows both halves
// read one.
template <bool kSharedWindow>
void HorizontalPairs(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h,
                     ptrdiff_t hStride)
{
    int32_t base[2];
    std::memcpy(base, block + kBase, sizeof base);
    const __m128i sampleBias = _mm_set1_epi8(int8_t(0x80)), bias = _mm_set1_epi16(kBias);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        const __m128i first = _mm_xor_si128(LoadU(row + base[0]), sampleBias);
        const __m128i second = kSharedWindow ? first : _mm_xor_si128(LoadU(row + base[1]), sampleBias);
        for (int half = 0; half < 2; ++half) {
            const __m128i window = half == 0 ? first : second;
            const size_t at = 16 * size_t(half);
            const __m128i p01 = _mm_maddubs_epi16(LoadU(block + kWeights01 + at),
                                                  _mm_shuffle_epi8(window, LoadU(block + kTaps01 + at)));
            const __m128i p23 = _mm_maddubs_epi16(LoadU(block + kWeights23 + at),
                                                  _mm_shuffle_epi8(window, LoadU(block + kTaps23 + at)));
            StoreU(h + plane * hStride + 8 * half,
                   _mm_add_epi16(_mm_add_epi16(_mm_srai_epi16(p01, 1), _mm_srai_epi16(p23, 1)), bias));
        }
    }
}

// One block of 16 columns, all three planes, in quads. Per group the biased
// window's shuffle gives its four columns' taps, the byte multiply-add the
// pairs P01 and P23 of each column in 16-bit lanes; each is halved, and a
// multiply-add with ones adds the two halves of each column in a 32-bit
// lane, which two groups pack to eight columns in order (exact: each sum
// lies in -16384 .. 16256).
void HorizontalQuads(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h,
                     ptrdiff_t hStride)
{
    int32_t base[4];
    std::memcpy(base, block + kBase, sizeof base);
    const __m128i sampleBias = _mm_set1_epi8(int8_t(0x80));
    const __m128i ones = _mm_set1_epi16(1), bias = _mm_set1_epi16(kBias);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        __m128i sums[4];
        for (int g = 0; g < 4; ++g) {
            const __m128i window = _mm_xor_si128(LoadU(row + base[g]), sampleBias);
            const __m128i taps = _mm_shuffle_epi8(window, LoadU(block + kTaps01 + 16 * size_t(g)));
            const __m128i pairs = _mm_maddubs_epi16(LoadU(block + kWeights01 + 16 * size_t(g)), taps);
            sums[g] = _mm_madd_epi16(_mm_srai_epi16(pairs, 1), ones);
        }
        int16_t* out = h + plane * hStride;
        StoreU(out, _mm_add_epi16(_mm_packs_epi32(sums[0], sums[1]), bias));
        StoreU(out + 8, _mm_add_epi16(_mm_packs_epi32(sums[2], sums[3]), bias));
    }
}

}  // namespace

// 16 pixels per step: a byte shuffle sorts each 16-byte half into its Y (8
// bytes), U (4) and V (4); the low halves joined are 16 Y, the high 32-bit
// quarters interleaved 8 U then 8 V, each sample of which one more shuffle
// repeats for both pixels of its pair. Then the last pixels by the rule.
void CubicStageSse41(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    const __m128i order = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15);
    const __m128i firstTwice = _mm_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m128i secondTwice = _mm_setr_epi8(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    EachStep<16>(
        0, count,
        [&](int32_t x) {
            const __m128i a = _mm_shuffle_epi8(LoadU(src + 2 * ptrdiff_t{x}), order);
            const __m128i b = _mm_shuffle_epi8(LoadU(src + 2 * ptrdiff_t{x} + 16), order);
            const __m128i chroma = _mm_unpackhi_epi32(a, b);  // U0 .. U7, V0 .. V7
            StoreU(staged + x, _mm_unpacklo_epi64(a, b));
            StoreU(staged + planeStride + x, _mm_shuffle_epi8(chroma, firstTwice));
            StoreU(staged + 2 * planeStride + x, _mm_shuffle_epi8(chroma, secondTwice));
        },
        [&](int32_t x, int32_t rest) { CubicStageScalar(src + 2 * ptrdiff_t{x}, staged + x, planeStride, rest); });
}

// 16 columns per step from the prepared blocks, the rest by the SSE2 gather
// (8 more, then the rule), which also serves columns the preparation declined.
void CubicHorizontalSse41(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                          ptrdiff_t hStride)
{
    HorizontalByteWindows<HorizontalPairs<true>, HorizontalPairs<false>, HorizontalQuads>(staged, planeStride, columns,
                                                                                       h, hStride);
}

// 8 columns (16 output bytes) per step, then the last ones by the scalar
// form (cubic_kernels_simd.h).
void CubicVerticalSse41(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                        int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Sse41>(rows, hStride, rowCubic).Row(0, count, dst);
}

}  // namespace zant
