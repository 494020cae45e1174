// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F, BW) forms of the cubic kernels; each gives the bytes of its
// scalar form in cubic_kernels_scalar.cpp. The vertical pass is the shared
// body of cubic_kernels_simd.h on AVX-512, its streaming form too;
// the horizontal pass finishes the width with the AVX2 pass of its blocks
// (CubicHorizontalWordWindowsAvx2). 512-bit
// operations work on four 128-bit lanes; lane k of a step holds columns
// 8k .. 8k+7, so every in-lane pack and unpack keeps the output in order.
#include <immintrin.h>

#include <cstring>

#include "common/simd_avx512.h"
#include "cubic/cubic_kernels_avx2.h"
#include "cubic/cubic_kernels_avx512.h"
#include "cubic/cubic_kernels_simd.h"
#include "cubic/cubic_windows.h"
#include "common/output_stores.h"

namespace zant {

namespace {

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
// Out of line: inlined into the row's loop, its four planes' addresses
// spilled to vector registers and the pass took 1.3 times as long.
template <bool kSharedWindows>
[[gnu::noinline]] void HorizontalPair(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* p, int16_t* h,
                                      ptrdiff_t hStride)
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
        Avx512::Store(h + plane * hStride,
              _mm512_maskz_permutexvar_epi64(__mmask8(0xff), order, _mm512_packs_epi32(half[0], half[1])));
    }
}

}  // namespace

// 32 columns per step from pairs of the word-window blocks (cubic_windows.h);
// a last block of 16 columns, and columns without prepared blocks, are left
// to the AVX2 pass of those blocks.
void CubicHorizontalAvx512(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                           ptrdiff_t hStride)
{
    using namespace cubic_windows;
    if (!columns.prepared) {
        CubicHorizontalWordWindowsAvx2(staged, planeStride, columns, h, hStride);
        return;
    }
    const auto blockOf = [&](int32_t j) { return columns.prepared + kBlockBytes * size_t(j / kBlockColumns); };
    const auto step = [&](int32_t j) {
        const uint8_t* p = blockOf(j);
        int32_t shared[2];
        std::memcpy(&shared[0], p + kShared, sizeof(int32_t));
        std::memcpy(&shared[1], p + kBlockBytes + kShared, sizeof(int32_t));
        if (shared[0] && shared[1])
            HorizontalPair<true>(staged, planeStride, p, h + j, hStride);
        else
            HorizontalPair<false>(staged, planeStride, p, h + j, hStride);
    };
    EachStep<2 * kBlockColumns>(0, columns.count, step, [&](int32_t j, int32_t) {
        CubicHorizontalWordWindowsAvx2(staged, planeStride, ColumnsFrom(columns, j, blockOf(j)), h + j, hStride);
    });
}

// 32 columns (64 output bytes) per step, then the last ones as one padded
// step under masks (cubic_kernels_simd.h).
void CubicVerticalAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                         int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Avx512>(rows, hStride, rowCubic).Row(0, count, dst);
}

// As CubicVerticalAvx512, with each whole 64-byte line of the row stored past
// the cache by one streaming store (cubic_kernels_simd.h, the AVX2 form's
// body: the columns before the first boundary and after the last whole
// line by masked stores).
void CubicVerticalStreamAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                               int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Avx512>(rows, hStride, rowCubic).StreamRow(count, dst, [](uint8_t* p, __m512i v) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v);
    });
}

}  // namespace zant
