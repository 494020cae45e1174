// SPDX-License-Identifier: BSD-2-Clause
// AArch64 Advanced SIMD (NEON) for the kernels' shared bodies (see
// simd_sse2.h): one vector of eight 16-bit lanes in one 128-bit lane, held as
// uint16x8_t and reinterpreted (at no cost) for the operations on other lane
// kinds. Each wrapper computes exactly what the x86 intrinsic of its name
// computes on the values the bodies give it; where NEON has no single
// instruction for it the sequence is written out beside it. Included only by
// files compiled for AArch64; everything has internal linkage.
#pragma once

#include <arm_neon.h>

#include <cstdint>

#include "common/row_steps.h"

namespace zant {
namespace {

struct Neon {
    using V = uint16x8_t;
    static constexpr int32_t kLanes = 8;  // 16-bit lanes
    static constexpr int32_t kBytes = 16;
    static constexpr int32_t kRegisters = 32;  // vector registers
    static constexpr bool kByteShuffle = true;  // tbl; an index of 16 or more gives 0, as pshufb's 0x80 does
    static constexpr bool kMaskedLoads = false;

    static int16x8_t S16(V a) { return vreinterpretq_s16_u16(a); }
    static uint32x4_t U32(V a) { return vreinterpretq_u32_u16(a); }
    static int32x4_t S32(V a) { return vreinterpretq_s32_u16(a); }
    static uint8x16_t U8(V a) { return vreinterpretq_u8_u16(a); }
    static V Of(int16x8_t a) { return vreinterpretq_u16_s16(a); }
    static V Of(uint32x4_t a) { return vreinterpretq_u16_u32(a); }
    static V Of(int32x4_t a) { return vreinterpretq_u16_s32(a); }
    static V Of(uint8x16_t a) { return vreinterpretq_u16_u8(a); }

    static V Zero() { return vdupq_n_u16(0); }
    static V Set16(int16_t x) { return vdupq_n_u16(uint16_t(x)); }
    static V Set32(int32_t x) { return Of(vdupq_n_u32(uint32_t(x))); }
    // Byte loads and stores: no alignment asked of p.
    static V Load(const void* p) { return Of(vld1q_u8(static_cast<const uint8_t*>(p))); }
    static void Store(void* p, V v) { vst1q_u8(static_cast<uint8_t*>(p), U8(v)); }
    // The first `bytes` bytes of v (0 < bytes <= kBytes).
    static void StorePart(uint8_t* p, V v, int32_t bytes)
    {
        StorePartThroughBuffer<kBytes>(p, bytes, [v](uint8_t* step) { Store(step, v); });
    }
    // kLanes bytes widened to 16-bit lanes.
    static V LoadWidened(const uint8_t* p) { return vmovl_u8(vld1_u8(p)); }

    // An and of two registers, written out: of an and with a constant, the
    // compiler makes the in-place bic with an immediate, whose destination
    // is its source, and copies every operand still needed elsewhere first
    // (a register move per masked load in the bilinear combination).
    static V And(V a, V b)
    {
        V r;
        __asm__("and %0.16b, %1.16b, %2.16b" : "=w"(r) : "w"(a), "w"(b));
        return r;
    }
    static V Or(V a, V b) { return vorrq_u16(a, b); }
    static V OrAnd(V a, V b, V mask) { return vorrq_u16(a, vandq_u16(b, mask)); }  // a | (b & mask)
    static V SelectWhereZero(V x, V ifZero, V otherwise) { return vbslq_u16(vceqzq_u16(x), ifZero, otherwise); }

    static V Add16(V a, V b) { return vaddq_u16(a, b); }
    static V Sub16(V a, V b) { return vsubq_u16(a, b); }
    static V Mullo16(V a, V b) { return vmulq_u16(a, b); }
    // The high halves of the eight unsigned 32-bit products: the products of
    // the low and the high four lanes, then their odd 16-bit halves (the high
    // ones, the vectors being little-endian) in lane order.
    static V MulhiU16(V a, V b)
    {
        const uint32x4_t lo = vmull_u16(vget_low_u16(a), vget_low_u16(b));
        const uint32x4_t hi = vmull_high_u16(a, b);
        return vuzp2q_u16(Of(lo), Of(hi));
    }
    static V AvgU16(V a, V b) { return vrhaddq_u16(a, b); }  // (a + b + 1) >> 1, formed in 17 bits
    template <int N>
    static V RoundingSrl16(V a) { return vrshrq_n_u16(a, N); }  // (a + 2^(N-1)) >> N, formed in 17 bits
    static V Min16(V a, V b) { return Of(vminq_s16(S16(a), S16(b))); }
    // Lane k of 32 bits: a[2k] b[2k] + a[2k+1] b[2k+1], signed, as pmaddwd:
    // the signed products of the low and the high four lanes, then the
    // adjacent pairs added.
    static V Madd16(V a, V b)
    {
        const int32x4_t lo = vmull_s16(vget_low_s16(S16(a)), vget_low_s16(S16(b)));
        const int32x4_t hi = vmull_high_s16(S16(a), S16(b));
        return Of(vpaddq_s32(lo, hi));
    }
    static V Add32(V a, V b) { return Of(vaddq_u32(U32(a), U32(b))); }
    template <int N>
    static V Srl16(V a) { return vshrq_n_u16(a, N); }
    template <int N>
    static V Sll16(V a) { return vshlq_n_u16(a, N); }
    template <int N>
    static V Srl32(V a) { return Of(vshrq_n_u32(U32(a), N)); }
    template <int N>
    static V Sll32(V a) { return Of(vshlq_n_u32(U32(a), N)); }
    template <int N>
    static V Sra32(V a) { return Of(vshrq_n_s32(S32(a), N)); }

    // One 128-bit lane: "within each lane" and "across the vector" agree.
    static V PacksI32(V a, V b) { return Of(vqmovn_high_s32(vqmovn_s32(S32(a)), S32(b))); }
    static V PackusI16(V a, V b) { return Of(vqmovun_high_s16(vqmovun_s16(S16(a)), S16(b))); }
    static V PackusI16Across(V a, V b) { return PackusI16(a, b); }
    static V UnpackLo16(V a, V b) { return vzip1q_u16(a, b); }
    static V UnpackHi16(V a, V b) { return vzip2q_u16(a, b); }
    static V UnpackLo8(V a, V b) { return Of(vzip1q_u8(U8(a), U8(b))); }
    template <int N>
    static V ShiftLanesRight(V a) { return Of(vextq_u8(U8(a), vdupq_n_u8(0), N)); }  // bytes
    static V RepeatLane(const uint8_t (&bytes)[16]) { return Of(vld1q_u8(bytes)); }
    static V ShuffleBytes(V a, V order) { return Of(vqtbl1q_u8(U8(a), U8(order))); }

    // The even (Parity 0) or the odd words of the 16 words of a, then b.
    template <int Parity>
    static V EvenOddWords(V a, V b)
    {
        if constexpr (Parity == 0)
            return vuzp1q_u16(a, b);
        else
            return vuzp2q_u16(a, b);
    }

    // The words of lo and hi interleaved (lo[0], hi[0], lo[1], ...), in
    // order across first and second.
    static void InterleaveWords(V lo, V hi, V& first, V& second)
    {
        first = vzip1q_u16(lo, hi);
        second = vzip2q_u16(lo, hi);
    }
};

}  // namespace
}  // namespace zant
