// SPDX-License-Identifier: BSD-2-Clause
// SSSE3 and SSE4.1 for the kernels' shared bodies (see simd_sse2.h): the SSE2
// vector of eight 16-bit lanes with the instructions these sets add, the byte
// shuffle (pshufb), the widening load (pmovzxbw), the byte blend (pblendvb)
// and the rounding high multiply (pmulhrsw). Everything else is SSE2's.
// Included only by files compiled for SSE4.1; everything has internal
// linkage.
#pragma once

#include <smmintrin.h>
#include <tmmintrin.h>

#include <cstdint>

#include "common/simd_sse2.h"

namespace zant {
namespace {

struct Sse41 : Sse2 {
    static constexpr bool kByteShuffle = true;

    // kLanes bytes widened to 16-bit lanes.
    static V LoadWidened(const uint8_t* p)
    {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }

    static V SelectWhereZero(V x, V ifZero, V otherwise)
    {
        return _mm_blendv_epi8(otherwise, ifZero, _mm_cmpeq_epi16(x, Zero()));
    }

    // Byte by byte: b where mask's byte has its top bit set, else a.
    static V BlendBytes(V a, V b, V mask) { return _mm_blendv_epi8(a, b, mask); }

    // Lane by lane (a b + 2^14) >> 15 of signed 16-bit a and b.
    static V MulHiRound16(V a, V b) { return _mm_mulhrs_epi16(a, b); }

    static V RepeatLane(const uint8_t (&bytes)[16]) { return Load(bytes); }
    static V ShuffleBytes(V a, V order) { return _mm_shuffle_epi8(a, order); }
};

}  // namespace
}  // namespace zant
