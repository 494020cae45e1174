// SPDX-License-Identifier: BSD-2-Clause
// The two fixed-ratio rows, written once for every instruction set with
// eight 16-bit lanes: FixedRatioSimd<S> over a set's traits S
// (common/simd_sse2.h, simd_neon.h); the same bytes as the scalar forms in
// fixed_ratio.cpp. Each set's file includes it after its traits; everything
// here has internal linkage.
//
// Both work on 16-bit lanes: luma from the even bytes of a 16-byte load
// (mask 0x00ff), chroma U, V, U, V, ... from the odd bytes (shift right by 8),
// so that one load gives eight luma samples or four macropixels' chroma. Every
// numerator stays below 32768 (at most 255 * 88 + 44), so 16-bit products and
// sums are exact. Output lanes are luma | chroma << 8: the bytes Y0 U Y1 V.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "linear/linear_kernels.h"

namespace zant {
namespace {

namespace fixed_ratio {

using Lanes = std::array<int16_t, 8>;

// --- 720 to 640 -------------------------------------------------------------
// Luma lane l of either half of a group: weights (8 - l, l) on the pixels s, s + 1.
// Chroma of output macropixel t: the three per-pixel taps p, p + 1, p + 2 of
// the rule gathered onto source macropixels t and t + 1 (in sixteenths).
struct Chroma640 {
    Lanes first, second;  // lanes U, V of macropixels t0 .. t0 + 3
};

constexpr Chroma640 MakeChroma640(int t0)
{
    Chroma640 w{};
    for (int k = 0; k < 4; ++k) {
        const int t = t0 + k, u = t % 4, p = 9 * (t / 4) + 2 * u;
        const int tap[3] = {8 - 2 * u, 7, 2 * u + 1};
        int first = 0, second = 0;
        for (int d = 0; d < 3; ++d) ((p + d) / 2 == t ? first : second) += tap[d];
        w.first[2 * k] = w.first[2 * k + 1] = int16_t(first);
        w.second[2 * k] = w.second[2 * k + 1] = int16_t(second);
    }
    return w;
}

// Every tap lands on macropixel t or t + 1, with sixteen sixteenths in all.
constexpr bool GatheredTo(int t0)
{
    const Chroma640 w = MakeChroma640(t0);
    for (int k = 0; k < 8; ++k)
        if (w.first[k] + w.second[k] != 16) return false;
    return true;
}
static_assert(GatheredTo(0) && GatheredTo(4));

constexpr Chroma640 kChroma640[2] = {MakeChroma640(0), MakeChroma640(4)};
constexpr Lanes kLuma640Left = {8, 7, 6, 5, 4, 3, 2, 1};
constexpr Lanes kLuma640Right = {0, 1, 2, 3, 4, 5, 6, 7};

// --- 720 to 704 -------------------------------------------------------------
// The row repeats every 88 output pixels (two blocks of 44) and 90 source
// pixels, 176 output bytes = eleven vectors of eight pixels. Vector v of a unit
// reads luma from pixel base(v) = 8v + (8v) / 44 of the unit: lane l takes
// output pixel n = 8v + l at source pixel s = n + n / 44 and e = n mod 44,
//   (Y(s) (44 - e) + Y(s + 1) e + 22) / 44,
// written as three taps at base + l, + 1, + 2 so that the vector that crosses
// from block 0 to block 1 (v = 5, where s jumps by one) needs no shuffle.
// Its chroma lanes are the four output macropixels t = 4v .. 4v + 3, which
// draw on source macropixels t and t + 1 of the unit (m = (2t + G) / 2 = t).
constexpr int kUnits = 8;
constexpr int kVectorsPerUnit = 11;
constexpr int kCrossingVector = 5;

struct Vector704 {
    int lumaBase;          // source pixel of lane 0, tap 0, from the unit start
    Lanes luma[3];         // taps at lumaBase + l, + l + 1, + l + 2
    Lanes chroma[2];       // on macropixels t and t + 1
};

constexpr Vector704 MakeVector704(int v)
{
    Vector704 w{};
    w.lumaBase = 8 * v + (8 * v) / 44;
    for (int l = 0; l < 8; ++l) {
        const int n = 8 * v + l, s = n + n / 44, e = n % 44;
        const int offset = s - w.lumaBase - l;  // 0, or 1 in the second half of the crossing vector
        w.luma[offset][l] = int16_t(44 - e);
        w.luma[offset + 1][l] = int16_t(e);
    }
    for (int k = 0; k < 4; ++k) {
        const int i = 2 * (4 * v + k), G = i / 44, g = i % 44;
        const int wa = G % 2 == 0 ? 87 - g : 44 - g;
        const int wb = G % 2 == 0 ? g + 1 : 44 + g;
        w.chroma[0][2 * k] = w.chroma[0][2 * k + 1] = int16_t(wa);
        w.chroma[1][2 * k] = w.chroma[1][2 * k + 1] = int16_t(wb);
    }
    return w;
}

constexpr std::array<Vector704, kVectorsPerUnit> MakeVectors704()
{
    std::array<Vector704, kVectorsPerUnit> w{};
    for (int v = 0; v < kVectorsPerUnit; ++v) w[size_t(v)] = MakeVector704(v);
    return w;
}
constexpr std::array<Vector704, kVectorsPerUnit> kVectors704 = MakeVectors704();

// Only the crossing vector has a third luma tap; the others never read it,
// which keeps the last vector of the row inside the source row.
constexpr bool ThirdTapOnlyAtCrossing()
{
    for (int v = 0; v < kVectorsPerUnit; ++v)
        for (int l = 0; l < 8; ++l)
            if (v != kCrossingVector && kVectors704[size_t(v)].luma[2][l] != 0) return false;
    return true;
}
static_assert(ThirdTapOnlyAtCrossing());

// Truncating division by 44 and by 88 as a 16-bit high multiply and a shift:
// 23832 = ceil(2^20 / 44) = ceil(2^21 / 88), exact for every numerator below 32768.
constexpr uint16_t kReciprocal44 = 23832;
constexpr bool ReciprocalExact()
{
    for (uint32_t x = 0; x < 32768; ++x)
        if (((x * kReciprocal44) >> 20) != x / 44 || ((x * kReciprocal44) >> 21) != x / 88) return false;
    return true;
}
static_assert(ReciprocalExact());

}  // namespace fixed_ratio

template <class S>
struct FixedRatioSimd {
    using V = typename S::V;
    using Lanes = fixed_ratio::Lanes;
    static_assert(S::kLanes == 8, "the lane tables hold eight 16-bit lanes");

    static V Set(const Lanes& v) { return S::Load(v.data()); }
    static V LumaOf(const uint8_t* p) { return S::And(S::Load(p), S::Set16(0x00ff)); }
    static V ChromaOf(const uint8_t* p) { return S::template Srl16<8>(S::Load(p)); }
    static void Store(uint8_t* p, V luma, V chroma) { S::Store(p, S::Or(luma, S::template Sll16<8>(chroma))); }

    // (a * wa + b * wb + bias) >> Shift, on 16-bit lanes.
    template <int Shift>
    static V Blend(V a, V wa, V b, V wb, V bias)
    {
        return S::template Srl16<Shift>(S::Add16(S::Add16(S::Mullo16(a, wa), S::Mullo16(b, wb)), bias));
    }

    template <int ExtraShift>
    static V Divide(V numerator)
    {
        return S::template Srl16<4 + ExtraShift>(
            S::MulhiU16(numerator, S::Set16(int16_t(fixed_ratio::kReciprocal44))));
    }

    // Per group: loads at group bytes 0, 2, 4, 16, 18, 20 (16 bytes each, the
    // last ending at byte 35 of the group, so the row's last group ends at 1439).
    //   luma   bytes 0: Y0..Y7   2: Y1..Y8   18: Y9..Y16   20: Y10..Y17
    //   chroma bytes 0: mp 0..3  4: mp 1..4  16: mp 4..7   20: mp 5..8
    static void Row720To640(uint8_t* dst, const uint8_t* src)
    {
        using fixed_ratio::kChroma640;
        const V wl = Set(fixed_ratio::kLuma640Left), wr = Set(fixed_ratio::kLuma640Right);
        const V c0a = Set(kChroma640[0].first), c0b = Set(kChroma640[0].second);
        const V c1a = Set(kChroma640[1].first), c1b = Set(kChroma640[1].second);
        const V four = S::Set16(4), eight = S::Set16(8);
        for (int group = 0; group < 40; ++group) {
            const uint8_t* in = src + 36 * size_t(group);
            uint8_t* out = dst + 32 * size_t(group);
            const V y0 = Blend<3>(LumaOf(in), wl, LumaOf(in + 2), wr, four);
            const V y1 = Blend<3>(LumaOf(in + 18), wl, LumaOf(in + 20), wr, four);
            const V k0 = Blend<4>(ChromaOf(in), c0a, ChromaOf(in + 4), c0b, eight);
            const V k1 = Blend<4>(ChromaOf(in + 16), c1a, ChromaOf(in + 20), c1b, eight);
            Store(out, y0, k0);
            Store(out + 16, y1, k1);
        }
    }

    // Per vector: luma loads at pixels base, base + 1 (and base + 2 for the
    // crossing vector), chroma loads at macropixels 45u + 4v and + 1. The last
    // vector of the row reads up to source byte 1439.
    static void Row720To704(uint8_t* dst, const uint8_t* src)
    {
        using namespace fixed_ratio;
        const V bias44 = S::Set16(22), bias88 = S::Set16(44);
        for (int unit = 0; unit < kUnits; ++unit) {
            const uint8_t* in = src + 180 * size_t(unit);
            uint8_t* out = dst + 176 * size_t(unit);
            for (int v = 0; v < kVectorsPerUnit; ++v) {
                const Vector704& w = kVectors704[size_t(v)];
                const uint8_t* p = in + 2 * size_t(w.lumaBase);
                V luma = S::Add16(S::Mullo16(LumaOf(p), Set(w.luma[0])), S::Mullo16(LumaOf(p + 2), Set(w.luma[1])));
                if (v == kCrossingVector) luma = S::Add16(luma, S::Mullo16(LumaOf(p + 4), Set(w.luma[2])));
                const uint8_t* m = in + 16 * size_t(v);
                const V chroma =
                    S::Add16(S::Mullo16(ChromaOf(m), Set(w.chroma[0])), S::Mullo16(ChromaOf(m + 4), Set(w.chroma[1])));
                Store(out + 16 * size_t(v), Divide<0>(S::Add16(luma, bias44)), Divide<1>(S::Add16(chroma, bias88)));
            }
        }
    }
};

}  // namespace
}  // namespace zant
