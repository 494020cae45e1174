// SPDX-License-Identifier: BSD-2-Clause
// SSE2 forms of the cubic kernels; each gives the bytes of its scalar form in
// cubic_kernels_scalar.cpp and finishes the width with it. Staging and the
// vertical pass are the shared bodies of cubic_kernels_simd.h on SSE2.
#include <emmintrin.h>

#include <cstring>

#include "common/simd_sse2.h"
#include "cubic/cubic_kernels_sse2.h"
#include "cubic/cubic_kernels_simd.h"

namespace zant {

namespace {

// The four tap bytes c-1 .. c+2 of one column in the low 32 bits.
__m128i TapGroup(const uint8_t* row, uint32_t c)
{
    int32_t bytes;
    std::memcpy(&bytes, row + c - 1, sizeof bytes);
    return _mm_cvtsi32_si128(bytes);
}

}  // namespace

// 16 pixels per step (cubic_kernels_simd.h), then the last ones by the rule.
void CubicStageSse2(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    CubicStageSimd<Sse2>::Line(src, staged, planeStride, count, [&](int32_t x, int32_t rest) {
        CubicStageScalar(src + 2 * ptrdiff_t{x}, staged + x, planeStride, rest);
    });
}

// 8 columns per step, then the last ones by the scalar form. A column's tap group, widened to 16-bit lanes, lines up
// with its weight entry: t0 t1 t2 t3 | t0' t1' t2' t3' against
// C0 C1 C2 C3 | C0' C1' C2' C3' (one aligned 16-byte unit per column pair),
// so one multiply-add gives the two tap pairs of both columns in 32-bit lanes.
void CubicHorizontalSse2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride)
{
    const uint32_t* colIndex = columns.index;
    const int16_t* colCubic = columns.weights;
    const int32_t count = columns.count;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    const auto step = [&](int32_t j) {
        const __m128i* weights = reinterpret_cast<const __m128i*>(colCubic + 4 * ptrdiff_t{j});
        const __m128i w01 = _mm_load_si128(weights + 0);  // columns j, j+1
        const __m128i w23 = _mm_load_si128(weights + 1);
        const __m128i w45 = _mm_load_si128(weights + 2);
        const __m128i w67 = _mm_load_si128(weights + 3);
        const uint32_t* c = colIndex + j;
        for (int plane = 0; plane < kCubicPlanes; ++plane) {
            const uint8_t* row = staged + plane * planeStride;
            // Bytes: the tap groups of columns j .. j+3, and of j+4 .. j+7.
            const __m128i g0123 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(TapGroup(row, c[0]), TapGroup(row, c[1])),
                                                     _mm_unpacklo_epi32(TapGroup(row, c[2]), TapGroup(row, c[3])));
            const __m128i g4567 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(TapGroup(row, c[4]), TapGroup(row, c[5])),
                                                     _mm_unpacklo_epi32(TapGroup(row, c[6]), TapGroup(row, c[7])));
            // 32-bit lanes: pair01, pair23 of one column, then of the next.
            const __m128i p01 = _mm_madd_epi16(_mm_unpacklo_epi8(g0123, zero), w01);
            const __m128i p23 = _mm_madd_epi16(_mm_unpackhi_epi8(g0123, zero), w23);
            const __m128i p45 = _mm_madd_epi16(_mm_unpacklo_epi8(g4567, zero), w45);
            const __m128i p67 = _mm_madd_epi16(_mm_unpackhi_epi8(g4567, zero), w67);
            // Each pair is halved on its own (at most 32640, so the signed pack
            // is exact); a multiply-add with ones then adds the two halves of
            // each column.
            const __m128i h0123 = _mm_madd_epi16(_mm_packs_epi32(_mm_srai_epi32(p01, 1), _mm_srai_epi32(p23, 1)), ones);
            const __m128i h4567 = _mm_madd_epi16(_mm_packs_epi32(_mm_srai_epi32(p45, 1), _mm_srai_epi32(p67, 1)), ones);
            Sse2::Store(h + plane * hStride + j, _mm_packs_epi32(h0123, h4567));
        }
    };
    EachStep<8>(0, count, step, [&](int32_t j, int32_t) {
        CubicHorizontalScalar(staged, planeStride, ColumnsFrom(columns, j, nullptr), h + j, hStride);
    });
}

// 8 columns (16 output bytes) per step, then the last ones by the scalar
// form (cubic_kernels_simd.h).
void CubicVerticalSse2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst)
{
    CubicVerticalSimd<Sse2>(rows, hStride, rowCubic).Row(0, count, dst);
}

}  // namespace zant
