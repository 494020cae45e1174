// AVX-512 (F, BW) forms of the cubic kernels; each gives the bytes of its
// scalar form in cubic_kernels_scalar.cpp and finishes the width with the
// AVX2 form. 512-bit operations work on four 128-bit lanes; lane k of a step
// holds columns 8k .. 8k+7, so every in-lane pack and unpack keeps the output
// in order.
#include <immintrin.h>

#include "cubic/cubic_kernels.h"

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

}  // namespace

// 32 columns (64 output bytes) per step, the arithmetic of the SSE2 form
// (cubic_kernels_sse2.cpp) in each of the four lanes.
void CubicVerticalAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                         int32_t count, uint8_t* dst)
{
    auto pairOf = [](int16_t low, int16_t high) {
        return _mm512_set1_epi32(int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
    };
    const __m512i r01 = pairOf(rowCubic[0], rowCubic[1]);
    const __m512i r23 = pairOf(rowCubic[2], rowCubic[3]);
    const __m512i r0 = _mm512_set1_epi16(rowCubic[0]);
    const __m512i r1 = _mm512_set1_epi16(rowCubic[1]);
    const __m512i r2 = _mm512_set1_epi16(rowCubic[2]);
    const __m512i r3 = _mm512_set1_epi16(rowCubic[3]);

    // Chroma: 16 pairs, one per 32-bit lane.
    auto chroma = [&](ptrdiff_t offset) {
        const __m512i top = _mm512_add_epi32(_mm512_madd_epi16(Load(rows[0] + offset), r0),
                                             _mm512_madd_epi16(Load(rows[1] + offset), r1));
        const __m512i bottom = _mm512_add_epi32(_mm512_madd_epi16(Load(rows[2] + offset), r2),
                                                _mm512_madd_epi16(Load(rows[3] + offset), r3));
        return ShiftRight<7>(_mm512_add_epi32(ShiftRight<9>(top), ShiftRight<9>(bottom)));
    };

    int32_t j = 0;
    for (; j + 32 <= count; j += 32) {
        const __m512i y0 = Load(rows[0] + j), y1 = Load(rows[1] + j);
        const __m512i y2 = Load(rows[2] + j), y3 = Load(rows[3] + j);
        const __m512i topLo = _mm512_madd_epi16(_mm512_unpacklo_epi16(y0, y1), r01);
        const __m512i topHi = _mm512_madd_epi16(_mm512_unpackhi_epi16(y0, y1), r01);
        const __m512i botLo = _mm512_madd_epi16(_mm512_unpacklo_epi16(y2, y3), r23);
        const __m512i botHi = _mm512_madd_epi16(_mm512_unpackhi_epi16(y2, y3), r23);
        const __m512i lumaLo =
            ShiftRight<7>(_mm512_add_epi32(ShiftRight<8>(topLo), ShiftRight<8>(botLo)));
        const __m512i lumaHi =
            ShiftRight<7>(_mm512_add_epi32(ShiftRight<8>(topHi), ShiftRight<8>(botHi)));
        const __m512i luma = _mm512_packs_epi32(lumaLo, lumaHi);  // per lane: Y of its 8 columns

        // Per lane: U of its 4 pairs, V of its 4 pairs, then U V interleaved.
        const __m512i uThenV = _mm512_packs_epi32(chroma(hStride + j), chroma(2 * hStride + j));
        const __m512i uv = _mm512_unpacklo_epi16(uThenV, _mm512_bsrli_epi128(uThenV, 8));
        // The unsigned packs limit every value to 0..255; bytes Y0 U0 Y1 V0 ..
        Store(dst + 2 * ptrdiff_t{j},
              _mm512_unpacklo_epi8(_mm512_packus_epi16(luma, luma), _mm512_packus_epi16(uv, uv)));
    }
    const int16_t* const rest[kCubicLines] = {rows[0] + j, rows[1] + j, rows[2] + j, rows[3] + j};
    CubicVerticalAvx2(rest, hStride, rowCubic, count - j, dst + 2 * ptrdiff_t{j});
}

}  // namespace zant
