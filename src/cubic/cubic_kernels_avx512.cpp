// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F, BW) forms of the cubic kernels; each gives the bytes of its
// scalar form in cubic_kernels_scalar.cpp and finishes the width with the
// AVX2 form. 512-bit operations work on four 128-bit lanes; lane k of a step
// holds columns 8k .. 8k+7, so every in-lane pack and unpack keeps the output
// in order.
#include <immintrin.h>

#include <cstring>

#include "cubic/cubic_kernels_avx2.h"
#include "cubic/cubic_kernels_avx512.h"
#include "cubic/cubic_windows.h"
#include "common/output_stores.h"

namespace zant {

namespace {

__m512i Load(const void* p) { return _mm512_loadu_si512(p); }
void Store(void* p, __m512i v) { _mm512_storeu_si512(p, v); }
// Arithmetic right shift of 32-bit lanes. The zero-masked form with every lane
// selected: GCC 12's unmasked one starts from an undefined register, which
// its -Wmaybe-uninitialized reports.
template <int N>
__m512i ShiftRight(__m512i v)
{
    return _mm512_maskz_srai_epi32(__mmask16(0xffff), v, N);
}

// Two 256-bit halves, the first in the low half of the register. The
// zero-masked insert with every lane selected, for the reason of ShiftRight.
__m512i Join(const uint8_t* low, const uint8_t* high)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high));
    return _mm512_maskz_inserti64x4(__mmask8(0xff), _mm512_castsi256_si512(a), b, 1);
}

__m128i Window(const uint8_t* row, int32_t base)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base));
}

// Four 16-byte windows, lane k from window k, by broadcasts under a lane
// mask: loads, no shuffles. With shared windows lanes 0, 1 and lanes 2, 3
// each take one.
template <bool kSharedWindows>
__m512i Windows(const uint8_t* row, const int32_t* a, const int32_t* b)
{
    __m512i w = _mm512_maskz_broadcast_i32x4(__mmask16(0xffff), Window(row, a[0]));
    if (kSharedWindows) return _mm512_mask_broadcast_i32x4(w, __mmask16(0xff00), Window(row, b[0]));
    w = _mm512_mask_broadcast_i32x4(w, __mmask16(0x00f0), Window(row, a[1]));
    w = _mm512_mask_broadcast_i32x4(w, __mmask16(0x0f00), Window(row, b[0]));
    return _mm512_mask_broadcast_i32x4(w, __mmask16(0xf000), Window(row, b[1]));
}

// 32 columns from the prepared blocks p (columns 0-15) and q (16-31):
// register A joins the two blocks' registers A (columns 0-7 and 16-23),
// register B their registers B (8-15 and 24-31); the arithmetic is the AVX2
// form's.
template <bool kSharedWindows>
void HorizontalPair(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* p, int16_t* h, ptrdiff_t hStride)
{
    using namespace cubic_windows;
    const uint8_t* q = p + kBlockBytes;
    int32_t base[2][4];
    std::memcpy(base[0], p + kBase, sizeof base[0]);
    std::memcpy(base[1], q + kBase, sizeof base[1]);
    const __m512i maskLeft[2] = {Join(p + kMaskLeft, q + kMaskLeft), Join(p + kMaskLeft + 32, q + kMaskLeft + 32)};
    const __m512i maskRight[2] = {Join(p + kMaskRight, q + kMaskRight),
                                  Join(p + kMaskRight + 32, q + kMaskRight + 32)};
    const __m512i weightLeft[2] = {Join(p + kWeightLeft, q + kWeightLeft),
                                   Join(p + kWeightLeft + 32, q + kWeightLeft + 32)};
    const __m512i weightRight[2] = {Join(p + kWeightRight, q + kWeightRight),
                                    Join(p + kWeightRight + 32, q + kWeightRight + 32)};
    // 64-bit quarters after the pack: 0-3 8-11 | 4-7 12-15 | 16-19 24-27 | 20-23 28-31.
    const __m512i order = _mm512_setr_epi64(0, 2, 1, 3, 4, 6, 5, 7);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        __m512i half[2];
        for (int reg = 0; reg < 2; ++reg) {
            const __m512i window = Windows<kSharedWindows>(row, base[0] + 2 * reg, base[1] + 2 * reg);
            const __m512i left = _mm512_madd_epi16(_mm512_shuffle_epi8(window, maskLeft[reg]), weightLeft[reg]);
            const __m512i right = _mm512_madd_epi16(_mm512_shuffle_epi8(window, maskRight[reg]), weightRight[reg]);
            half[reg] = _mm512_add_epi32(ShiftRight<1>(left), ShiftRight<1>(right));
        }
        Store(h + plane * hStride,
              _mm512_maskz_permutexvar_epi64(__mmask8(0xff), order, _mm512_packs_epi32(half[0], half[1])));
    }
}

}  // namespace

// 32 columns per step from pairs of the AVX2 form's prepared blocks; a last
// block of 16 columns, and columns without prepared blocks, are left to the
// AVX2 form.
void CubicHorizontalAvx512(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                           ptrdiff_t hStride)
{
    using namespace cubic_windows;
    if (!columns.prepared) {
        CubicHorizontalAvx2(staged, planeStride, columns, h, hStride);
        return;
    }
    const int32_t count = columns.count;
    int32_t j = 0;
    for (; j + 2 * kBlockColumns <= count; j += 2 * kBlockColumns) {
        const uint8_t* p = columns.prepared + kBlockBytes * size_t(j / kBlockColumns);
        int32_t shared[2];
        std::memcpy(&shared[0], p + kShared, sizeof(int32_t));
        std::memcpy(&shared[1], p + kBlockBytes + kShared, sizeof(int32_t));
        if (shared[0] && shared[1])
            HorizontalPair<true>(staged, planeStride, p, h + j, hStride);
        else
            HorizontalPair<false>(staged, planeStride, p, h + j, hStride);
    }
    const CubicColumns rest{columns.index + j, columns.weights + 4 * ptrdiff_t{j}, count - j, columns.inputWidth,
                            columns.prepared + kBlockBytes * size_t(j / kBlockColumns)};
    CubicHorizontalAvx2(staged, planeStride, rest, h + j, hStride);
}

namespace {

// The vertical pass of one row, 32 columns (64 output bytes) per step: the
// arithmetic of the SSE2 form (cubic_kernels_sse2.cpp) in each of the four
// lanes, except that the two shifted partial sums are packed to 16 bits
// before they are added: each is at most 32640, so the packs are exact and
// their sum, at most 65280, is exact in an unsigned 16-bit lane, where a
// logical shift by 7 ends the rule.
class VerticalRow {
public:
    VerticalRow(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic)
        : h0_(rows[0]), h1_(rows[1]), h2_(rows[2]), h3_(rows[3]), hStride_(hStride),
          r01_(PairOf(rowCubic[0], rowCubic[1])), r23_(PairOf(rowCubic[2], rowCubic[3])),
          r0_(_mm512_set1_epi16(rowCubic[0])), r1_(_mm512_set1_epi16(rowCubic[1])),
          r2_(_mm512_set1_epi16(rowCubic[2])), r3_(_mm512_set1_epi16(rowCubic[3]))
    {
    }

    // The 64 output bytes of columns j .. j+31.
    __m512i Step(int32_t j) const
    {
        const __m512i y0 = Load(h0_ + j), y1 = Load(h1_ + j);
        const __m512i y2 = Load(h2_ + j), y3 = Load(h3_ + j);
        const __m512i topLo = ShiftRight<8>(_mm512_madd_epi16(_mm512_unpacklo_epi16(y0, y1), r01_));
        const __m512i topHi = ShiftRight<8>(_mm512_madd_epi16(_mm512_unpackhi_epi16(y0, y1), r01_));
        const __m512i botLo = ShiftRight<8>(_mm512_madd_epi16(_mm512_unpacklo_epi16(y2, y3), r23_));
        const __m512i botHi = ShiftRight<8>(_mm512_madd_epi16(_mm512_unpackhi_epi16(y2, y3), r23_));
        // Per lane: Y of its 8 columns.
        const __m512i luma = Finish(_mm512_packs_epi32(topLo, topHi), _mm512_packs_epi32(botLo, botHi));
        // Per lane: U of its 4 pairs, then V of its 4 pairs.
        const ptrdiff_t u = hStride_ + j, v = 2 * hStride_ + j;
        const __m512i uThenV = Finish(_mm512_packs_epi32(Top(u), Top(v)), _mm512_packs_epi32(Bottom(u), Bottom(v)));
        // The unsigned pack limits every value to 0..255; per lane the bytes
        // Y0 .. Y7 U0 .. U3 V0 .. V3, shuffled to Y0 U0 Y1 V0 Y2 U1 ..
        const __m512i order = _mm512_maskz_broadcast_i32x4(
            __mmask16(0xffff), _mm_setr_epi8(0, 8, 1, 12, 2, 9, 3, 13, 4, 10, 5, 14, 6, 11, 7, 15));
        return _mm512_shuffle_epi8(_mm512_packus_epi16(luma, uThenV), order);
    }

private:
    static __m512i PairOf(int16_t low, int16_t high)
    {
        return _mm512_set1_epi32(int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
    }
    static __m512i Finish(__m512i t, __m512i b) { return _mm512_srli_epi16(_mm512_add_epi16(t, b), 7); }
    // Chroma: a multiply-add of one h row against a splatted weight adds the
    // two columns of each pair; 16 pairs, one per 32-bit lane; T >> 9 and B >> 9.
    __m512i Top(ptrdiff_t offset) const
    {
        return ShiftRight<9>(
            _mm512_add_epi32(_mm512_madd_epi16(Load(h0_ + offset), r0_), _mm512_madd_epi16(Load(h1_ + offset), r1_)));
    }
    __m512i Bottom(ptrdiff_t offset) const
    {
        return ShiftRight<9>(
            _mm512_add_epi32(_mm512_madd_epi16(Load(h2_ + offset), r2_), _mm512_madd_epi16(Load(h3_ + offset), r3_)));
    }

    const int16_t* h0_;
    const int16_t* h1_;
    const int16_t* h2_;
    const int16_t* h3_;
    ptrdiff_t hStride_;
    __m512i r01_, r23_, r0_, r1_, r2_, r3_;
};

// Columns first .. count-1 of the row, the rest after the whole steps by the AVX2 form.
void FinishRow(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic, int32_t first,
               int32_t count, uint8_t* dst)
{
    const int16_t* const rest[kCubicLines] = {rows[0] + first, rows[1] + first, rows[2] + first, rows[3] + first};
    CubicVerticalAvx2(rest, hStride, rowCubic, count - first, dst + 2 * ptrdiff_t{first});
}

}  // namespace

void CubicVerticalAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                         int32_t count, uint8_t* dst)
{
    const VerticalRow row(rows, hStride, rowCubic);
    int32_t j = 0;
    for (; j + 32 <= count; j += 32) Store(dst + 2 * ptrdiff_t{j}, row.Step(j));
    FinishRow(rows, hStride, rowCubic, j, count, dst);
}

// As CubicVerticalAvx512, with the 64-byte blocks of the row that lie on
// cache-line boundaries stored past the cache: the columns before the first
// boundary, and every column where the row cannot reach one (its address not
// a multiple of 4), go through the cache as the plain form stores them.
void CubicVerticalStreamAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                               int32_t count, uint8_t* dst)
{
    const int32_t lead = StreamHeadColumns(dst);
    if (lead < 0 || lead + 32 > count) {
        CubicVerticalAvx512(rows, hStride, rowCubic, count, dst);
        return;
    }
    const VerticalRow row(rows, hStride, rowCubic);
    FinishRow(rows, hStride, rowCubic, 0, lead, dst);
    int32_t j = lead;
    for (; j + 32 <= count; j += 32)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 2 * ptrdiff_t{j}), row.Step(j));
    FinishRow(rows, hStride, rowCubic, j, count, dst);
}

}  // namespace zant
