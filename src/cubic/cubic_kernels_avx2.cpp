// SPDX-License-Identifier: BSD-2-Clause
// AVX2 forms of the cubic kernels; each gives the bytes of its scalar form in
// cubic_kernels_scalar.cpp. Staging and the vertical pass are the shared
// bodies of cubic_kernels_simd.h on AVX2; staging and the horizontal pass
// finish the width with the SSE2 form, the others with the scalar one. The
// horizontal pass reads the byte-window blocks (cubic_byte_windows.h); the
// word-window blocks (cubic_windows.h) and their pass serve the AVX-512
// set. 256-bit operations work on two 128-bit lanes; the lane notes say
// which columns sit where.
#include <immintrin.h>

#include <cstring>

#include "common/simd_avx2.h"
#include "cubic/cubic_byte_windows.h"
#include "cubic/cubic_byte_windows_pass.h"
#include "cubic/cubic_kernels_avx2.h"
#include "cubic/cubic_kernels_simd.h"
#include "cubic/cubic_kernels_sse2.h"
#include "cubic/cubic_windows.h"

namespace zant {

using namespace cubic_windows;

namespace {

__m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
__m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

}  // namespace

// 32 pixels per step (cubic_kernels_simd.h), then the last ones by the SSE2
// form (16 more, then the rule).
void CubicStageAvx2(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    CubicStageSimd<Avx2>::Line(src, staged, planeStride, count, [&](int32_t x, int32_t rest) {
        CubicStageSse2(src + 2 * ptrdiff_t{x}, staged + x, planeStride, rest);
    });
}

uint64_t CubicPreparedBytesWordWindows(int32_t count)
{
    return count > 0 ? uint64_t(count / kBlockColumns) * kBlockBytes : 0;
}

bool CubicPrepareWordWindows(const CubicColumns& columns, uint8_t* out)
{
    static_assert(kBlockColumns == kCubicWindowBlock);
    const int32_t blocks = columns.count / kBlockColumns;
    // First check that every group fits its window, then write.
    const auto baseOf = [&](int32_t first) { return CubicWindowBase(columns, first, kWindow); };
    if (!CubicGroupsFit(columns, kWindow)) return false;
    for (int32_t b = 0; b < blocks; ++b) {
        uint8_t* block = out + kBlockBytes * size_t(b);
        std::memset(block, 0, kBlockBytes);
        // Each register's two groups in the window of its first group, where they fit.
        int32_t bases[4];
        int32_t shared = 1;
        for (int reg = 0; reg < 2; ++reg) {
            const int32_t first = b * kBlockColumns + 8 * reg;
            bases[2 * reg] = baseOf(first);
            bases[2 * reg + 1] = baseOf(first + 4);
            if (int32_t(columns.index[first + 7]) + 2 - bases[2 * reg] >= kWindow) shared = 0;
        }
        if (shared) bases[1] = bases[0], bases[3] = bases[2];
        std::memcpy(block + kShared, &shared, sizeof shared);
        for (int g = 0; g < 4; ++g) {
            const int32_t first = b * kBlockColumns + 4 * g;
            const int32_t base = bases[g];
            std::memcpy(block + kBase + 4 * size_t(g), &base, sizeof base);
            const size_t lane = 32 * size_t(g / 2) + 16 * size_t(g % 2);  // register, then lane
            for (int k = 0; k < 4; ++k) {
                const int32_t j = first + k;
                const int32_t tap0 = int32_t(columns.index[j]) - 1 - base;  // window byte of sample c-1
                uint8_t* left = block + kMaskLeft + lane + 4 * size_t(k);
                uint8_t* right = block + kMaskRight + lane + 4 * size_t(k);
                left[0] = uint8_t(tap0), left[1] = 0x80, left[2] = uint8_t(tap0 + 1), left[3] = 0x80;
                right[0] = uint8_t(tap0 + 2), right[1] = 0x80, right[2] = uint8_t(tap0 + 3), right[3] = 0x80;
                const int16_t* w = columns.weights + 4 * ptrdiff_t{j};
                std::memcpy(block + kWeightLeft + lane + 4 * size_t(k), w, 2 * sizeof(int16_t));
                std::memcpy(block + kWeightRight + lane + 4 * size_t(k), w + 2, 2 * sizeof(int16_t));
            }
        }
    }
    return true;
}

namespace {

// One block of 16 columns, all three planes: per register, the window (one
// load broadcast to both lanes in a shared block, two loads otherwise), two
// shuffles and two multiply-adds give t0 C0 + t1 C1 and t2 C2 + t3 C3 of four
// columns per lane in 32-bit lanes; each is halved, the two added.
template <bool kSharedWindows>
void HorizontalBlock(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h, ptrdiff_t hStride)
{
    int32_t base[4];
    std::memcpy(base, block + kBase, sizeof base);
    const __m256i maskLeft[2] = {Load(block + kMaskLeft), Load(block + kMaskLeft + 32)};
    const __m256i maskRight[2] = {Load(block + kMaskRight), Load(block + kMaskRight + 32)};
    const __m256i weightLeft[2] = {Load(block + kWeightLeft), Load(block + kWeightLeft + 32)};
    const __m256i weightRight[2] = {Load(block + kWeightRight), Load(block + kWeightRight + 32)};
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        __m256i half[2];
        for (int reg = 0; reg < 2; ++reg) {
            const __m256i window =
                kSharedWindows ? _mm256_broadcastsi128_si256(Load128(row + base[2 * reg]))
                               : _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(row + base[2 * reg])),
                                                         Load128(row + base[2 * reg + 1]), 1);
            const __m256i left = _mm256_madd_epi16(_mm256_shuffle_epi8(window, maskLeft[reg]), weightLeft[reg]);
            const __m256i right = _mm256_madd_epi16(_mm256_shuffle_epi8(window, maskRight[reg]), weightRight[reg]);
            half[reg] = _mm256_add_epi32(_mm256_srai_epi32(left, 1), _mm256_srai_epi32(right, 1));
        }
        // Lanes: 0-3 8-11 | 4-7 12-15, put back in order; h <= 32640, so the pack is exact.
        Store(h + plane * hStride, _mm256_permute4x64_epi64(_mm256_packs_epi32(half[0], half[1]), 0xd8));
    }
}

}  // namespace

// 16 columns per step from the word-window blocks, the rest by the scalar form.
void CubicHorizontalWordWindowsAvx2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride)
{
    if (!columns.prepared) {
        CubicHorizontalSse2(staged, planeStride, columns, h, hStride);
        return;
    }
    const auto step = [&](int32_t j) {
        const uint8_t* block = columns.prepared + kBlockBytes * size_t(j / kBlockColumns);
        int32_t shared;
        std::memcpy(&shared, block + kShared, sizeof shared);
        if (shared)
            HorizontalBlock<true>(staged, planeStride, block, h + j, hStride);
        else
            HorizontalBlock<false>(staged, planeStride, block, h + j, hStride);
    };
    EachStep<kBlockColumns>(0, columns.count, step, [&](int32_t j, int32_t) {
        CubicHorizontalScalar(staged, planeStride, ColumnsFrom(columns, j, nullptr), h + j, hStride);
    });
}

namespace {

namespace bytes = cubic_byte_windows;

// Lane 0 from the window at row + low, lane 1 from the one at row + high,
// the samples biased to signed bytes; one load broadcast where they are one.
template <bool kShared>
__m256i BiasedWindows(const uint8_t* row, int32_t low, int32_t high)
{
    const __m256i w = kShared ? _mm256_broadcastsi128_si256(Load128(row + low))
                              : _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(row + low)),
                                                        Load128(row + high), 1);
    return _mm256_xor_si256(w, _mm256_set1_epi8(int8_t(0x80)));
}

// One block of 16 columns, all three planes, in pairs: lane s holds half s
// (columns 8s .. 8s + 7), whose two shuffles of its window give the tap pairs
// (t0, t1) and (t2, t3), the byte multiply-adds P01 and P23 in 16-bit lanes;
// their halves and the bias add up to h in order.
template <bool kShared>
void HorizontalPairs(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h, ptrdiff_t hStride)
{
    int32_t base[2];
    std::memcpy(base, block + bytes::kBase, sizeof base);
    const __m256i taps01 = Load(block + bytes::kTaps01), taps23 = Load(block + bytes::kTaps23);
    const __m256i w01 = Load(block + bytes::kWeights01), w23 = Load(block + bytes::kWeights23);
    const __m256i bias = _mm256_set1_epi16(bytes::kBias);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const __m256i window = BiasedWindows<kShared>(staged + plane * planeStride, base[0], base[1]);
        const __m256i p01 = _mm256_maddubs_epi16(w01, _mm256_shuffle_epi8(window, taps01));
        const __m256i p23 = _mm256_maddubs_epi16(w23, _mm256_shuffle_epi8(window, taps23));
        Store(h + plane * hStride,
              _mm256_add_epi16(_mm256_add_epi16(_mm256_srai_epi16(p01, 1), _mm256_srai_epi16(p23, 1)), bias));
    }
}

// One block of 16 columns, all three planes, in quads: register A holds
// groups 0 (low lane) and 1, B groups 2 and 3. Per register the shuffle of
// its windows gives four columns' taps per lane, the byte multiply-add their
// pairs P01 and P23 side by side; each is halved, a multiply-add with ones
// adds a column's two in a 32-bit lane (exact: each sum lies in -16384 ..
// 16256), and the pack and a permute put the 16 columns in order.
void HorizontalQuads(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h, ptrdiff_t hStride)
{
    int32_t base[4];
    std::memcpy(base, block + bytes::kBase, sizeof base);
    const __m256i taps[2] = {Load(block + bytes::kTaps01), Load(block + bytes::kTaps01 + 32)};
    const __m256i weights[2] = {Load(block + bytes::kWeights01), Load(block + bytes::kWeights01 + 32)};
    const __m256i ones = _mm256_set1_epi16(1), bias = _mm256_set1_epi16(bytes::kBias);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        __m256i sums[2];
        for (int reg = 0; reg < 2; ++reg) {
            const __m256i window = BiasedWindows<false>(row, base[2 * reg], base[2 * reg + 1]);
            const __m256i pairs = _mm256_maddubs_epi16(weights[reg], _mm256_shuffle_epi8(window, taps[reg]));
            sums[reg] = _mm256_madd_epi16(_mm256_srai_epi16(pairs, 1), ones);
        }
        // Lanes: 0-3 8-11 | 4-7 12-15, put back in order.
        Store(h + plane * hStride,
              _mm256_add_epi16(_mm256_permute4x64_epi64(_mm256_packs_epi32(sums[0], sums[1]), 0xd8), bias));
    }
}

}  // namespace

// 16 columns per step from the byte-window blocks, the rest by the SSE2
// gather (8 more, then the rule), which also serves columns the preparation
// declined.
void CubicHorizontalAvx2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride)
{
    HorizontalByteWindows<HorizontalPairs<true>, HorizontalPairs<false>, HorizontalQuads>(staged, planeStride, columns,
                                                                                       h, hStride);
}

// 16 columns (32 output bytes) per step, then the last ones by the scalar
// form (cubic_kernels_simd.h).
void CubicVerticalAvx2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Avx2>(rows, hStride, rowCubic).Row(0, count, dst);
}

// As CubicVerticalAvx2, with each whole 64-byte line of the row stored past
// the cache by two streaming stores (cubic_kernels_simd.h).
void CubicVerticalStreamAvx2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                             int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Avx2>(rows, hStride, rowCubic).StreamRow(count, dst, [](uint8_t* p, __m256i v) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    });
}

}  // namespace zant
