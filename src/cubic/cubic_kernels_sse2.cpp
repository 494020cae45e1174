// SPDX-License-Identifier: BSD-2-Clause
// SSE2 forms of the cubic kernels; each gives the bytes of its scalar form in
// cubic_kernels_scalar.cpp and finishes the width with it.
#include <emmintrin.h>

#include <cstring>

#include "cubic/cubic_kernels_sse2.h"

namespace zant {

namespace {

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The four tap bytes c-1 .. c+2 of one column in the low 32 bits.
__m128i TapGroup(const uint8_t* row, uint32_t c)
{
    int32_t bytes;
    std::memcpy(&bytes, row + c - 1, sizeof bytes);
    return _mm_cvtsi32_si128(bytes);
}

}  // namespace

// 16 pixels per step. Source lanes (bytes): Y0 U0 Y1 V0 Y2 U1 Y3 V1 ...
void CubicStageSse2(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    const __m128i lowByte = _mm_set1_epi16(0x00ff);
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i a = Load(src + 2 * ptrdiff_t{x});       // pixels x .. x+7
        const __m128i b = Load(src + 2 * ptrdiff_t{x} + 16);  // pixels x+8 .. x+15
        const __m128i y = _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte));
        const __m128i uv = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));  // U0 V0 U1 V1 .. U7 V7
        const __m128i u = _mm_packus_epi16(_mm_and_si128(uv, lowByte), zero);              // U0 .. U7
        const __m128i v = _mm_packus_epi16(_mm_srli_epi16(uv, 8), zero);                   // V0 .. V7
        Store(staged + x, y);
        Store(staged + planeStride + x, _mm_unpacklo_epi8(u, u));  // U0 U0 U1 U1 ..
        Store(staged + 2 * planeStride + x, _mm_unpacklo_epi8(v, v));
    }
    CubicStageScalar(src + 2 * ptrdiff_t{x}, staged + x, planeStride, count - x);
}

// 8 columns per step. A column's tap group, widened to 16-bit lanes, lines up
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
    int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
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
            Store(h + plane * hStride + j, _mm_packs_epi32(h0123, h4567));
        }
    }
    const CubicColumns rest{colIndex + j, colCubic + 4 * ptrdiff_t{j}, count - j, columns.inputWidth, nullptr};
    CubicHorizontalScalar(staged, planeStride, rest, h + j, hStride);
}

// 8 columns (16 output bytes) per step. Luma: the h rows of two lines are
// interleaved (h_a(j), h_b(j)) so that one multiply-add against (Ra, Rb)
// gives T or B per column in a 32-bit lane. Chroma: a multiply-add of one h
// row against a splatted weight adds the two columns of each pair, which is
// the pair sum T_U(2m) + T_U(2m+1) the rule shifts by 9.
void CubicVerticalSse2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst)
{
    auto pairOf = [](int16_t low, int16_t high) {
        return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
    };
    const __m128i r01 = pairOf(rowCubic[0], rowCubic[1]);
    const __m128i r23 = pairOf(rowCubic[2], rowCubic[3]);
    const __m128i r0 = _mm_set1_epi16(rowCubic[0]);
    const __m128i r1 = _mm_set1_epi16(rowCubic[1]);
    const __m128i r2 = _mm_set1_epi16(rowCubic[2]);
    const __m128i r3 = _mm_set1_epi16(rowCubic[3]);

    auto chroma = [&](ptrdiff_t offset) {  // 4 pairs, one per 32-bit lane
        const __m128i top = _mm_add_epi32(_mm_madd_epi16(Load(rows[0] + offset), r0),
                                          _mm_madd_epi16(Load(rows[1] + offset), r1));
        const __m128i bottom = _mm_add_epi32(_mm_madd_epi16(Load(rows[2] + offset), r2),
                                             _mm_madd_epi16(Load(rows[3] + offset), r3));
        return _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(top, 9), _mm_srai_epi32(bottom, 9)), 7);
    };

    int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m128i y0 = Load(rows[0] + j), y1 = Load(rows[1] + j);
        const __m128i y2 = Load(rows[2] + j), y3 = Load(rows[3] + j);
        const __m128i topLo = _mm_madd_epi16(_mm_unpacklo_epi16(y0, y1), r01);
        const __m128i topHi = _mm_madd_epi16(_mm_unpackhi_epi16(y0, y1), r01);
        const __m128i botLo = _mm_madd_epi16(_mm_unpacklo_epi16(y2, y3), r23);
        const __m128i botHi = _mm_madd_epi16(_mm_unpackhi_epi16(y2, y3), r23);
        const __m128i lumaLo = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(topLo, 8), _mm_srai_epi32(botLo, 8)), 7);
        const __m128i lumaHi = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(topHi, 8), _mm_srai_epi32(botHi, 8)), 7);
        const __m128i luma = _mm_packs_epi32(lumaLo, lumaHi);  // Y0 .. Y7

        const __m128i uThenV = _mm_packs_epi32(chroma(hStride + j), chroma(2 * hStride + j));  // U0..U3 V0..V3
        const __m128i uv = _mm_unpacklo_epi16(uThenV, _mm_srli_si128(uThenV, 8));             // U0 V0 U1 V1 ..
        // The unsigned packs limit every value to 0..255; bytes Y0 U0 Y1 V0 ..
        Store(dst + 2 * ptrdiff_t{j}, _mm_unpacklo_epi8(_mm_packus_epi16(luma, luma), _mm_packus_epi16(uv, uv)));
    }
    const int16_t* const rest[kCubicLines] = {rows[0] + j, rows[1] + j, rows[2] + j, rows[3] + j};
    CubicVerticalScalar(rest, hStride, rowCubic, count - j, dst + 2 * ptrdiff_t{j});
}

}  // namespace zant
