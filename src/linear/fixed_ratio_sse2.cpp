// SPDX-License-Identifier: BSD-2-Clause
// SSE2 forms of the two fixed-ratio rows; the same bytes as the scalar forms.
//
// Both work on 16-bit lanes: luma from the even bytes of a 16-byte load
// (mask 0x00ff), chroma U, V, U, V, ... from the odd bytes (shift right by 8),
// so that one load gives eight luma samples or four macropixels' chroma. Every
// numerator stays below 32768 (at most 255 * 88 + 44), so 16-bit products and
// sums are exact. Output lanes are luma | chroma << 8: the bytes Y0 U Y1 V.
#include <emmintrin.h>

#include <array>

#include "linear/linear_kernels_sse2.h"

namespace zant {

namespace {

using Lanes = std::array<int16_t, 8>;

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Set(const Lanes& v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.data())); }
__m128i LumaOf(const uint8_t* p) { return _mm_and_si128(Load(p), _mm_set1_epi16(0x00ff)); }
__m128i ChromaOf(const uint8_t* p) { return _mm_srli_epi16(Load(p), 8); }
void Store(uint8_t* p, __m128i luma, __m128i chroma)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(luma, _mm_slli_epi16(chroma, 8)));
}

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

// (a * wa + b * wb + bias) >> shift, on 16-bit lanes.
__m128i Blend(__m128i a, __m128i wa, __m128i b, __m128i wb, __m128i bias, int shift)
{
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), bias);
    return _mm_srli_epi16(sum, shift);
}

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

__m128i Divide(__m128i numerator, int extraShift)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(numerator, _mm_set1_epi16(int16_t(kReciprocal44))), 4 + extraShift);
}

}  // namespace

// Per group: loads at group bytes 0, 2, 4, 16, 18, 20 (16 bytes each, the
// last ending at byte 35 of the group, so the row's last group ends at 1439).
//   luma   bytes 0: Y0..Y7   2: Y1..Y8   18: Y9..Y16   20: Y10..Y17
//   chroma bytes 0: mp 0..3  4: mp 1..4  16: mp 4..7   20: mp 5..8
void Row720To640Sse2(uint8_t* dst, const uint8_t* src)
{
    const __m128i wl = Set(kLuma640Left), wr = Set(kLuma640Right);
    const __m128i c0a = Set(kChroma640[0].first), c0b = Set(kChroma640[0].second);
    const __m128i c1a = Set(kChroma640[1].first), c1b = Set(kChroma640[1].second);
    const __m128i four = _mm_set1_epi16(4), eight = _mm_set1_epi16(8);
    for (int group = 0; group < 40; ++group) {
        const uint8_t* in = src + 36 * size_t(group);
        uint8_t* out = dst + 32 * size_t(group);
        const __m128i y0 = Blend(LumaOf(in), wl, LumaOf(in + 2), wr, four, 3);
        const __m128i y1 = Blend(LumaOf(in + 18), wl, LumaOf(in + 20), wr, four, 3);
        const __m128i k0 = Blend(ChromaOf(in), c0a, ChromaOf(in + 4), c0b, eight, 4);
        const __m128i k1 = Blend(ChromaOf(in + 16), c1a, ChromaOf(in + 20), c1b, eight, 4);
        Store(out, y0, k0);
        Store(out + 16, y1, k1);
    }
}

// Per vector: luma loads at pixels base, base + 1 (and base + 2 for the
// crossing vector), chroma loads at macropixels 45u + 4v and + 1. The last
// vector of the row reads up to source byte 1439.
void Row720To704Sse2(uint8_t* dst, const uint8_t* src)
{
    const __m128i bias44 = _mm_set1_epi16(22), bias88 = _mm_set1_epi16(44);
    for (int unit = 0; unit < kUnits; ++unit) {
        const uint8_t* in = src + 180 * size_t(unit);
        uint8_t* out = dst + 176 * size_t(unit);
        for (int v = 0; v < kVectorsPerUnit; ++v) {
            const Vector704& w = kVectors704[size_t(v)];
            const uint8_t* p = in + 2 * size_t(w.lumaBase);
            __m128i luma = _mm_add_epi16(_mm_mullo_epi16(LumaOf(p), Set(w.luma[0])),
                                         _mm_mullo_epi16(LumaOf(p + 2), Set(w.luma[1])));
            if (v == kCrossingVector) luma = _mm_add_epi16(luma, _mm_mullo_epi16(LumaOf(p + 4), Set(w.luma[2])));
            const uint8_t* m = in + 16 * size_t(v);
            const __m128i chroma = _mm_add_epi16(_mm_mullo_epi16(ChromaOf(m), Set(w.chroma[0])),
                                                 _mm_mullo_epi16(ChromaOf(m + 4), Set(w.chroma[1])));
            Store(out + 16 * size_t(v), Divide(_mm_add_epi16(luma, bias44), 0),
                  Divide(_mm_add_epi16(chroma, bias88), 1));
        }
    }
}

}  // namespace zant
