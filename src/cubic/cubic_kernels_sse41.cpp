// SPDX-License-Identifier: BSD-2-Clause
// SSSE3/SSE4.1 forms of the cubic kernels; each gives the bytes of its scalar
// form in cubic_kernels_scalar.cpp and finishes the width with it. The
// vertical pass is the shared body of cubic_kernels_simd.h on SSE4.1;
// staging (byte shuffles) and the horizontal pass (byte shuffles of prepared
// windows and unsigned-by-signed byte multiply-adds) are this set's own.
//
// Horizontal arithmetic, as the VBMI line filter's: with the samples biased
// to signed bytes (t - 128, one xor of the window) and the weights as
// unsigned bytes,
//   P = w0 (t0 - 128) + w1 (t1 - 128) = w0 t0 + w1 t1 - 128 (w0 + w1)
// lies in -32768 .. 32512 where w0 + w1 <= 256, so the saturating 16-bit sum
// of the multiply-add is exact; 128 (w0 + w1) is even, so
//   (w0 t0 + w1 t1) >> 1 = (P >> 1) + 64 (w0 + w1)    (arithmetic shift)
// and, as the four weights of a column sum to 256,
//   h = (P01 >> 1) + (P23 >> 1) + 16384.
#include <smmintrin.h>
#include <tmmintrin.h>

#include <cstring>

#include "common/simd_sse41.h"
#include "cubic/cubic_kernels_simd.h"
#include "cubic/cubic_kernels_sse2.h"
#include "cubic/cubic_kernels_sse41.h"
#include "cubic/cubic_tables.h"

namespace zant {

namespace {

__m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Prepared columns of the horizontal pass, one block per 16 columns j ..
// j + 15 in four groups of four. Group g's taps (samples c-1 .. c+2 of its
// four columns) lie in the 16-byte window of the plane row that starts at
// base[g]; its mask picks them, column k's four taps into bytes 4k .. 4k+3,
// and its weights are the same columns' C0 .. C3 as bytes. A block is bytes,
// read with unaligned loads.
//   offset   0: masks of groups 0 .. 3      64: weights of groups 0 .. 3
//          128: base[0..3] (int32)
constexpr int32_t kBlockColumns = 16;
constexpr int32_t kGroups = 4;
constexpr int32_t kWindow = 16;
constexpr size_t kMasks = 0, kWeights = 64, kBase = 128;
constexpr size_t kBlockBytes = 144;
// h = (P01 >> 1) + (P23 >> 1) + kBias: 64 times the weight sum.
constexpr int16_t kBias = 64 * kCubicWeightSum;

// One block of 16 columns, all three planes. Per group the biased window's
// shuffle gives its four columns' taps, the byte multiply-add the pairs P01
// and P23 of each column in 16-bit lanes; each is halved, and a multiply-add
// with ones adds the two halves of each column in a 32-bit lane, which two
// groups pack to eight columns in order (exact: each sum lies in -16384 ..
// 16256).
void HorizontalBlock(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h, ptrdiff_t hStride)
{
    int32_t base[kGroups];
    std::memcpy(base, block + kBase, sizeof base);
    const __m128i sampleBias = _mm_set1_epi8(int8_t(0x80));
    const __m128i ones = _mm_set1_epi16(1), bias = _mm_set1_epi16(kBias);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        __m128i sums[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            const __m128i window = _mm_xor_si128(LoadU(row + base[g]), sampleBias);
            const __m128i taps = _mm_shuffle_epi8(window, LoadU(block + kMasks + 16 * size_t(g)));
            const __m128i pairs = _mm_maddubs_epi16(LoadU(block + kWeights + 16 * size_t(g)), taps);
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

uint64_t CubicPreparedBytesSse41(int32_t count)
{
    return count > 0 ? uint64_t(count / kBlockColumns) * kBlockBytes : 0;
}

// Every group of four columns must have its taps in one window inside the
// row, and every column weights that its byte arithmetic holds exactly: each
// in 0..255, each pair summing to at most 256, all four to the weight sum.
bool CubicPrepareSse41(const CubicColumns& columns, uint8_t* out)
{
    const int32_t width = columns.inputWidth;
    if (width < kWindow) return false;
    const int32_t blocks = columns.count / kBlockColumns;
    const auto baseOf = [&](int32_t first) {
        const int32_t start = int32_t(columns.index[first]) - 1;
        return start < width - kWindow ? start : width - kWindow;  // the window stays inside the row
    };
    for (int32_t j = 0; j < blocks * kBlockColumns; ++j) {
        const int32_t tap0 = int32_t(columns.index[j]) - 1 - baseOf(j / 4 * 4);
        if (tap0 < 0 || tap0 + 3 >= kWindow) return false;
        const int16_t* w = columns.weights + kCubicTaps * ptrdiff_t{j};
        for (int t = 0; t < kCubicTaps; ++t)
            if (w[t] < 0 || w[t] > 255) return false;
        if (w[0] + w[1] > 256 || w[2] + w[3] > 256 || w[0] + w[1] + w[2] + w[3] != kCubicWeightSum) return false;
    }
    for (int32_t b = 0; b < blocks; ++b) {
        uint8_t* block = out + kBlockBytes * size_t(b);
        for (int g = 0; g < kGroups; ++g) {
            const int32_t first = b * kBlockColumns + 4 * g;
            const int32_t base = baseOf(first);
            std::memcpy(block + kBase + 4 * size_t(g), &base, sizeof base);
            for (int k = 0; k < 4; ++k) {
                const int32_t j = first + k;
                const int32_t tap0 = int32_t(columns.index[j]) - 1 - base;
                for (int t = 0; t < kCubicTaps; ++t) {
                    block[kMasks + 16 * size_t(g) + 4 * size_t(k) + size_t(t)] = uint8_t(tap0 + t);
                    block[kWeights + 16 * size_t(g) + 4 * size_t(k) + size_t(t)] =
                        uint8_t(columns.weights[kCubicTaps * ptrdiff_t{j} + t]);
                }
            }
        }
    }
    return true;
}

// 16 columns per step from the prepared blocks, the rest by the SSE2 gather
// (8 more, then the rule), which also serves columns the preparation declined.
void CubicHorizontalSse41(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                          ptrdiff_t hStride)
{
    if (!columns.prepared) {
        CubicHorizontalSse2(staged, planeStride, columns, h, hStride);
        return;
    }
    EachStep<kBlockColumns>(
        0, columns.count,
        [&](int32_t j) {
            HorizontalBlock(staged, planeStride, columns.prepared + kBlockBytes * size_t(j / kBlockColumns), h + j,
                            hStride);
        },
        [&](int32_t j, int32_t) {
            CubicHorizontalSse2(staged, planeStride, ColumnsFrom(columns, j, nullptr), h + j, hStride);
        });
}

// 8 columns (16 output bytes) per step, then the last ones by the scalar
// form (cubic_kernels_simd.h).
void CubicVerticalSse41(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                        int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Sse41>(rows, hStride, rowCubic).Row(0, count, dst);
}

}  // namespace zant
