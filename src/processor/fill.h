// Paints the output frame with the black YUY2 pattern: luma 0x00 and chroma
// 0x80 alternating, a luma byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant {

using FillBlackFn = void (*)(uint8_t* dst, size_t bytes);

// The rule, one byte at a time: byte k is 0x00 for even k, 0x80 for odd k.
void FillBlackScalar(uint8_t* dst, size_t bytes);
#if defined(ZANT_SSE2)
// 256 bytes per step with sixteen unaligned 16-byte stores, then the rest by the rule.
void FillBlackSse2(uint8_t* dst, size_t bytes);
#endif

}  // namespace zant
