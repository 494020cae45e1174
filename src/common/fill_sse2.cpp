// SPDX-License-Identifier: BSD-2-Clause
#include <emmintrin.h>

#include "common/fill_sse2.h"

#include <cstdint>

#include "common/output_stores.h"

namespace zant {

void FillBlackSse2(uint8_t* dst, size_t bytes)
{
    if (bytes < 16) {
        FillBlackScalar(dst, bytes);
        return;
    }
    // Every 16-bit lane holds the pair 0x00, 0x80 in memory order; a store
    // that starts on an odd byte needs the pair the other way round.
    const __m128i even = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i odd = _mm_set1_epi16(0x0080);
    size_t k = 0;
    for (; k + 64 <= bytes; k += 64)
        for (int s = 0; s < 64; s += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + s), even);
    for (; k + 16 <= bytes; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), even);
    const size_t last = bytes - 16;  // overlaps bytes already painted with the same values
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), (last & 1) ? odd : even);
}

// The partial lines at either end share their lines with the bytes around
// the span (an active area's row, which its own kernels store ordinarily
// there), so only lines wholly inside it are streamed.
void FillBlackStreamingSse2(uint8_t* dst, size_t bytes)
{
    const size_t head = (kStreamLineBytes - reinterpret_cast<uintptr_t>(dst) % kStreamLineBytes) % kStreamLineBytes;
    if (bytes < head + kStreamLineBytes) {
        FillBlackSse2(dst, bytes);
        return;
    }
    FillBlackSse2(dst, head);
    // The pattern from byte `head` on, whose phase is head's.
    const __m128i pattern = _mm_set1_epi16(static_cast<short>((head & 1) ? 0x0080 : 0x8000));
    size_t k = head;
    for (; k + kStreamLineBytes <= bytes; k += kStreamLineBytes)
        for (size_t s = 0; s < kStreamLineBytes; s += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k + s), pattern);
    if (k == bytes) return;
    if (k & 1) dst[k++] = 0x80;
    FillBlackSse2(dst + k, bytes - k);
}

}  // namespace zant
