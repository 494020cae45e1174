// SPDX-License-Identifier: BSD-2-Clause
// AVX2 forms of the cubic kernels; each gives the bytes of its scalar form in
// cubic_kernels_scalar.cpp and finishes the width with the SSE2 or the scalar
// form. 256-bit operations work on two 128-bit lanes; the lane notes say
// which columns sit where.
#include <immintrin.h>

#include <cstring>

#include "cubic/cubic_kernels_avx2.h"
#include "cubic/cubic_kernels_sse2.h"
#include "cubic/cubic_windows.h"

namespace zant {

using namespace cubic_windows;

namespace {

__m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
__m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

}  // namespace

// 32 pixels per step. Source lanes (bytes): Y0 U0 Y1 V0 Y2 U1 Y3 V1 ...; the
// in-lane packs leave the quarters of 8 pixels in the order 0 2 1 3, which one
// 64-bit permute puts back.
void CubicStageAvx2(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    const __m256i lowByte = _mm256_set1_epi16(0x00ff);
    const __m256i zero = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i a = Load(src + 2 * ptrdiff_t{x});       // pixels x .. x+15
        const __m256i b = Load(src + 2 * ptrdiff_t{x} + 32);  // pixels x+16 .. x+31
        const __m256i y = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_and_si256(a, lowByte), _mm256_and_si256(b, lowByte)), 0xd8);
        // U0 V0 U1 V1 .. U15 V15
        const __m256i uv =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8)), 0xd8);
        const __m256i u = _mm256_packus_epi16(_mm256_and_si256(uv, lowByte), zero);  // U0..U7 0.. | U8..U15 0..
        const __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(uv, 8), zero);
        Store(staged + x, y);
        Store(staged + planeStride + x, _mm256_unpacklo_epi8(u, u));  // U0 U0 .. U7 U7 | U8 U8 .. U15 U15
        Store(staged + 2 * planeStride + x, _mm256_unpacklo_epi8(v, v));
    }
    CubicStageSse2(src + 2 * ptrdiff_t{x}, staged + x, planeStride, count - x);  // 16 more, then the rule
}

uint64_t CubicPreparedBytesAvx2(int32_t count)
{
    return count > 0 ? uint64_t(count / kBlockColumns) * kBlockBytes : 0;
}

bool CubicPrepareAvx2(const CubicColumns& columns, uint8_t* out)
{
    const int32_t width = columns.inputWidth;
    if (width < kWindow) return false;
    const int32_t blocks = columns.count / kBlockColumns;
    // First check that every group fits its window, then write.
    auto baseOf = [&](int32_t first) {
        const int32_t start = int32_t(columns.index[first]) - 1;
        return start < width - kWindow ? start : width - kWindow;  // the window stays inside the row
    };
    for (int32_t j = 0; j + 4 <= blocks * kBlockColumns; j += 4)
        if (int32_t(columns.index[j + 3]) + 2 - baseOf(j) >= kWindow) return false;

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

// 16 columns per step from the prepared blocks, the rest by the scalar form.
void CubicHorizontalAvx2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride)
{
    if (!columns.prepared) {
        CubicHorizontalSse2(staged, planeStride, columns, h, hStride);
        return;
    }
    const int32_t count = columns.count;
    int32_t j = 0;
    for (; j + kBlockColumns <= count; j += kBlockColumns) {
        const uint8_t* block = columns.prepared + kBlockBytes * size_t(j / kBlockColumns);
        int32_t shared;
        std::memcpy(&shared, block + kShared, sizeof shared);
        if (shared)
            HorizontalBlock<true>(staged, planeStride, block, h + j, hStride);
        else
            HorizontalBlock<false>(staged, planeStride, block, h + j, hStride);
    }
    const CubicColumns rest{columns.index + j, columns.weights + 4 * ptrdiff_t{j}, count - j, columns.inputWidth,
                            nullptr};
    CubicHorizontalScalar(staged, planeStride, rest, h + j, hStride);
}

// 16 columns (32 output bytes) per step, the SSE2 form's arithmetic in both
// lanes: lane 0 has columns 0-7 of the step, lane 1 columns 8-15, so every
// in-lane pack and unpack keeps the output in order. The two shifted partial
// sums are packed to 16 bits before they are added: each is at most 32640, so
// the packs are exact and their sum, at most 65280, is exact in an unsigned
// 16-bit lane, where a logical shift by 7 ends the rule.
void CubicVerticalAvx2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst)
{
    auto pairOf = [](int16_t low, int16_t high) {
        return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
    };
    const __m256i r01 = pairOf(rowCubic[0], rowCubic[1]);
    const __m256i r23 = pairOf(rowCubic[2], rowCubic[3]);
    const __m256i r0 = _mm256_set1_epi16(rowCubic[0]);
    const __m256i r1 = _mm256_set1_epi16(rowCubic[1]);
    const __m256i r2 = _mm256_set1_epi16(rowCubic[2]);
    const __m256i r3 = _mm256_set1_epi16(rowCubic[3]);
    // In locals, so that the stores to dst do not make the compiler reload them.
    const int16_t* const h0 = rows[0];
    const int16_t* const h1 = rows[1];
    const int16_t* const h2 = rows[2];
    const int16_t* const h3 = rows[3];

    // Chroma: a multiply-add of one h row against a splatted weight adds the
    // two columns of each pair; 8 pairs, one per 32-bit lane; T >> 9 and B >> 9.
    auto top = [&](ptrdiff_t offset) {
        return _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(Load(h0 + offset), r0), _mm256_madd_epi16(Load(h1 + offset), r1)), 9);
    };
    auto bottom = [&](ptrdiff_t offset) {
        return _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(Load(h2 + offset), r2), _mm256_madd_epi16(Load(h3 + offset), r3)), 9);
    };
    auto finish = [](__m256i t, __m256i b) { return _mm256_srli_epi16(_mm256_add_epi16(t, b), 7); };

    int32_t j = 0;
    for (; j + 16 <= count; j += 16) {
        const __m256i y0 = Load(h0 + j), y1 = Load(h1 + j);
        const __m256i y2 = Load(h2 + j), y3 = Load(h3 + j);
        // Luma: (h_a(j), h_b(j)) against (Ra, Rb); lo has columns 0-3 | 8-11, hi 4-7 | 12-15.
        const __m256i topLo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(y0, y1), r01), 8);
        const __m256i topHi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(y0, y1), r01), 8);
        const __m256i botLo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(y2, y3), r23), 8);
        const __m256i botHi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(y2, y3), r23), 8);
        // Y0 .. Y7 | Y8 .. Y15
        const __m256i luma = finish(_mm256_packs_epi32(topLo, topHi), _mm256_packs_epi32(botLo, botHi));

        // U0..U3 V0..V3 | U4..U7 V4..V7, then U0 V0 U1 V1 .. | U4 V4 ..
        const ptrdiff_t u = hStride + j, v = 2 * hStride + j;
        const __m256i uThenV = finish(_mm256_packs_epi32(top(u), top(v)), _mm256_packs_epi32(bottom(u), bottom(v)));
        const __m256i uv = _mm256_unpacklo_epi16(uThenV, _mm256_srli_si256(uThenV, 8));
        // The unsigned packs limit every value to 0..255; bytes Y0 U0 Y1 V0 ..
        Store(dst + 2 * ptrdiff_t{j},
              _mm256_unpacklo_epi8(_mm256_packus_epi16(luma, luma), _mm256_packus_epi16(uv, uv)));
    }
    const int16_t* const rest[kCubicLines] = {h0 + j, h1 + j, h2 + j, h3 + j};
    CubicVerticalScalar(rest, hStride, rowCubic, count - j, dst + 2 * ptrdiff_t{j});
}

}  // namespace zant
