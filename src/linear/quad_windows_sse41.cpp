// SPDX-License-Identifier: BSD-2-Clause
// The SSSE3/SSE4.1 expansion of a packed line through quad windows
// (QuadWindows in linear_kernels.h); the same bytes as its scalar form.
#include <smmintrin.h>
#include <tmmintrin.h>

#include "common/line_prefetch.h"
#include "linear/linear_kernels_sse41.h"

namespace zant {

namespace {

__m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The bytes of a 32-byte window at the offsets o (0 .. 31): a byte shuffle of
// each half, the other half's offsets moved to where bit 7 is set, which a
// shuffle turns into zero: o + 0x70 keeps offsets below 16 and clears the
// rest, o + 0xF0 (o - 16) the other way round.
__m128i WindowBytes(__m128i low, __m128i high, __m128i o)
{
    return _mm_or_si128(_mm_shuffle_epi8(low, _mm_add_epi8(o, _mm_set1_epi8(0x70))),
                        _mm_shuffle_epi8(high, _mm_add_epi8(o, _mm_set1_epi8(int8_t(0xF0)))));
}

}  // namespace

// Per sixteen columns (four windows) two 16-byte loads and four byte
// shuffles a window: its columns' Y(c), Y(c + 1), U(first), U(second) in one
// register, V(first) and V(second) in the high half of another (the offsets
// plus 2, which stay in U's half: U lies at 1 mod 4); then the 32-bit
// quarters of the four windows transposed. Each half block prefetches `ahead`
// up to the end of its last window.
void ExpandQuadsSse41(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                      const uint8_t* ahead)
{
    const size_t n = size_t(padded);
    const __m128i two = _mm_set1_epi8(2);
    size_t fetched = 0;
    for (size_t i = 0; i < n; i += kColumnBlock, ++windows)
        for (int32_t h = 0; h < kQuadsPerBlock; h += 4) {
            PrefetchAlong(ahead, fetched, windows->base[h + 3] + size_t{kQuadWindowBytes});
            __m128i yu[4], v[4];
            for (int32_t k = 0; k < 4; ++k) {
                const uint8_t* at = line + windows->base[h + k];
                const __m128i low = LoadU(at), high = LoadU(at + 16), o = LoadU(windows->offsets[h + k]);
                yu[k] = WindowBytes(low, high, o);
                v[k] = WindowBytes(low, high, _mm_add_epi8(o, two));
            }
            const __m128i y01[2] = {_mm_unpacklo_epi32(yu[0], yu[1]), _mm_unpacklo_epi32(yu[2], yu[3])};
            const __m128i u01[2] = {_mm_unpackhi_epi32(yu[0], yu[1]), _mm_unpackhi_epi32(yu[2], yu[3])};
            const __m128i v01[2] = {_mm_unpackhi_epi32(v[0], v[1]), _mm_unpackhi_epi32(v[2], v[3])};
            uint8_t* const at = taps + i + size_t(h) * kQuadColumns;
            StoreU(at + kTapY0 * n, _mm_unpacklo_epi64(y01[0], y01[1]));
            StoreU(at + kTapY1 * n, _mm_unpackhi_epi64(y01[0], y01[1]));
            StoreU(at + kTapU0 * n, _mm_unpacklo_epi64(u01[0], u01[1]));
            StoreU(at + kTapU1 * n, _mm_unpackhi_epi64(u01[0], u01[1]));
            StoreU(at + kTapV0 * n, _mm_unpacklo_epi64(v01[0], v01[1]));
            StoreU(at + kTapV1 * n, _mm_unpackhi_epi64(v01[0], v01[1]));
        }
}

}  // namespace zant
