// SPDX-License-Identifier: BSD-2-Clause
// NEON forms of the general path's kernels and of the horizontal rule on tap
// planes; the same bytes as their scalar forms in linear_rows.cpp. The
// derived records and the row combination (split blocks of 16 columns, their
// terms parted into even and odd words by unzips) are the shared bodies of
// linear_rows_simd.h on NEON; the line split (one de-interleaving load), the
// window expansions (table lookups) and the horizontal rule (widening
// multiplies, rounding narrowing shifts) are NEON's own.
#include <arm_neon.h>

#include <cstring>

#include "common/line_prefetch.h"
#include "common/simd_neon.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels_neon.h"
#include "linear/linear_rows_simd.h"

namespace zant {

namespace {

using Rules = LinearSimd<Neon>;
// The combination in split blocks of 16 columns, their terms from the natural planes.
using Rows = Rules::Combines<Rules::Combination<Rules::Split<Rules::PermutedTerms>>>;

// The six tap runs of 16 columns by table lookups in the windows of the
// split planes (one window, or a pair of them): Y(c) and Y(c + 1) from the
// luma window and the one a byte on with the luma offsets, U and V from the
// chroma windows with the first and the second macropixels' offsets.
inline uint8x16_t Lookup(uint8x16_t window, uint8x16_t offsets) { return vqtbl1q_u8(window, offsets); }
inline uint8x16_t Lookup(uint8x16x2_t windows, uint8x16_t offsets) { return vqtbl2q_u8(windows, offsets); }

template <class Window>
[[gnu::always_inline]] inline void StoreRuns(uint8_t* taps, size_t n, size_t i, const Window& y, const Window& y1,
                                             const Window& u, const Window& v, uint8x16_t luma, uint8x16_t first,
                                             uint8x16_t second)
{
    vst1q_u8(taps + kTapY0 * n + i, Lookup(y, luma));
    vst1q_u8(taps + kTapY1 * n + i, Lookup(y1, luma));
    vst1q_u8(taps + kTapU0 * n + i, Lookup(u, first));
    vst1q_u8(taps + kTapU1 * n + i, Lookup(u, second));
    vst1q_u8(taps + kTapV0 * n + i, Lookup(v, first));
    vst1q_u8(taps + kTapV1 * n + i, Lookup(v, second));
}

// The six tap runs of 16 columns (kTapY0 .. kTapV1 order) straight from a
// line. Per column two 4-byte loads, its chroma macropixels 4 (c / 2) and
// 4 ((c + 1) / 2) (F and S: the same for an even c), which hold all its
// samples: Y(c) is byte 2p of F (p = c mod 2), Y(c + 1) byte 2 of F for an
// even c and byte 0 of S for an odd one, U and V bytes 1 and 3 of F and S.
// Four-register lookups in the 16 columns' F words and S words transpose
// them into the runs (an index of 64 or more selects nothing: the lookup
// gives 0, the lookup that extends keeps the byte it has). Reads only the
// bytes the rule reads: the two macropixels, which cover 2c .. 2c + 3.
struct ColumnRuns {
    uint8x16_t run[kTapRuns];
};

// The 4-byte words at line + offset[0..3], in lanes 0 .. 3.
[[gnu::always_inline]] inline uint32x4_t Words(const uint8_t* line, const size_t (&offset)[4])
{
    uint32_t w[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&w[k], line + offset[k], sizeof w[k]);
    uint32x4_t v = vdupq_n_u32(w[0]);
    v = vsetq_lane_u32(w[1], v, 1);
    v = vsetq_lane_u32(w[2], v, 2);
    return vsetq_lane_u32(w[3], v, 3);
}

[[gnu::always_inline]] inline ColumnRuns RunsFromLine(const uint8_t* line, const uint32_t* colIndex)
{
    uint8x16x4_t f, s;
    for (int q = 0; q < 4; ++q) {
        size_t first[4], second[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t c = colIndex[4 * q + k];
            first[k] = 4 * size_t(c >> 1);
            second[k] = 4 * size_t((c + 1) >> 1);
        }
        f.val[q] = vreinterpretq_u8_u32(Words(line, first));
        s.val[q] = vreinterpretq_u8_u32(Words(line, second));
    }
    // The columns' parities as bytes, 0 or 1, and as masks, 0 or 0xFF.
    const auto low16 = [&](int32_t at) {
        return vuzp1q_u16(vreinterpretq_u16_u32(vld1q_u32(colIndex + at)),
                          vreinterpretq_u16_u32(vld1q_u32(colIndex + at + 4)));
    };
    const uint8x16_t odd =
        vandq_u8(vuzp1q_u8(vreinterpretq_u8_u16(low16(0)), vreinterpretq_u8_u16(low16(8))), vdupq_n_u8(1));
    const uint8x16_t oddMask = vreinterpretq_u8_s8(vnegq_s8(vreinterpretq_s8_u8(odd)));
    static constexpr uint8_t kWord[16] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60};
    const uint8x16_t word = vld1q_u8(kWord);
    const uint8x16_t byte1 = vaddq_u8(word, vdupq_n_u8(1)), byte3 = vaddq_u8(word, vdupq_n_u8(3));
    ColumnRuns r;
    r.run[kTapY0] = vqtbl4q_u8(f, vaddq_u8(word, vshlq_n_u8(odd, 1)));
    r.run[kTapY1] = vqtbx4q_u8(vqtbl4q_u8(f, vorrq_u8(vaddq_u8(word, vdupq_n_u8(2)), oddMask)), s,
                               vornq_u8(word, oddMask));
    r.run[kTapU0] = vqtbl4q_u8(f, byte1);
    r.run[kTapU1] = vqtbl4q_u8(s, byte1);
    r.run[kTapV0] = vqtbl4q_u8(f, byte3);
    r.run[kTapV1] = vqtbl4q_u8(s, byte3);
    return r;
}

}  // namespace

// Blocks of 32 pixels: one de-interleaving load parts the 64 bytes into the
// even pixels' luma, U, the odd pixels' luma and V; the two lumas are stored
// interleaved. A last block of 16 pixels likewise, then the last pixels by
// the rule.
// The line ahead is prefetched after the split, in one burst: the prefetch
// along the reads is measured on x86-64 only.
void SplitLineNeon(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead)
{
    const auto p = SplitPlanesOf(planes, sourceWidth);
    int32_t x = 0;
    for (; x + 32 <= sourceWidth; x += 32) {
        const uint8x16x4_t s = vld4q_u8(line + 2 * size_t(x));
        vst2q_u8(p.y + x, uint8x16x2_t{{s.val[0], s.val[2]}});
        vst1q_u8(p.u + x / 2, s.val[1]);
        vst1q_u8(p.v + x / 2, s.val[3]);
    }
    if (x + 16 <= sourceWidth) {
        const uint8x8x4_t s = vld4_u8(line + 2 * size_t(x));
        vst2_u8(p.y + x, uint8x8x2_t{{s.val[0], s.val[2]}});
        vst1_u8(p.u + x / 2, s.val[1]);
        vst1_u8(p.v + x / 2, s.val[3]);
        x += 16;
    }
    SplitLineFromScalar(planes, line, sourceWidth, x);
    if (ahead) PrefetchLine(ahead, 2 * sourceWidth);
}

// Per block of sixteen columns four window loads and six table lookups
// (StoreRuns; an offset of 16 or more, the unused 0x80, gives 0).
void ExpandWindowsNeon(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                       int32_t padded)
{
    const size_t n = size_t(padded);
    const auto p = SplitPlanesOf(planes, sourceWidth);
    for (size_t i = 0; i < n; i += kWindowColumns, ++windows) {
        const uint8x16_t luma = vld1q_u8(windows->luma), first = vld1q_u8(windows->first),
                         second = vld1q_u8(windows->second);
        StoreRuns(taps, n, i, vld1q_u8(p.y + windows->lumaBase), vld1q_u8(p.y + windows->lumaBase + 1),
                  vld1q_u8(p.u + windows->chromaBase), vld1q_u8(p.v + windows->chromaBase), luma, first, second);
    }
}

// Per two narrow windows (sixteen columns) one lookup per tap run in the
// pair of their windows: the first eight offsets of window a index the first
// table, those of window b, moved up by 16, the second.
void ExpandNarrowWindowsNeon(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                             const ColumnWindow* windows, int32_t padded)
{
    const size_t n = size_t(padded);
    const auto p = SplitPlanesOf(planes, sourceWidth);
    const uint8x16_t second = vcombine_u8(vdup_n_u8(0), vdup_n_u8(16));
    const auto offsets = [&](const uint8_t* a, const uint8_t* b) {
        return vaddq_u8(vcombine_u8(vld1_u8(a), vld1_u8(b)), second);
    };
    const auto windowsOf = [](const uint8_t* a, const uint8_t* b) { return uint8x16x2_t{{vld1q_u8(a), vld1q_u8(b)}}; };
    for (size_t i = 0; i < n; i += 2 * kNarrowColumns, windows += 2) {
        const ColumnWindow& a = windows[0];
        const ColumnWindow& b = windows[1];
        const uint8x16_t luma = offsets(a.luma, b.luma), first = offsets(a.first, b.first),
                         secondOf = offsets(a.second, b.second);
        const uint8x16x2_t yw = windowsOf(p.y + a.lumaBase, p.y + b.lumaBase);
        const uint8x16x2_t yw1 = windowsOf(p.y + a.lumaBase + 1, p.y + b.lumaBase + 1);
        const uint8x16x2_t uw = windowsOf(p.u + a.chromaBase, p.u + b.chromaBase);
        const uint8x16x2_t vw = windowsOf(p.v + a.chromaBase, p.v + b.chromaBase);
        StoreRuns(taps, n, i, yw, yw1, uw, vw, luma, first, secondOf);
    }
}

// 16 columns per step (RunsFromLine); padded is a multiple of 16.
void ExpandLineNeon(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded)
{
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; i += 16) {
        const ColumnRuns r = RunsFromLine(line, colIndex + i);
        for (int32_t t = 0; t < kTapRuns; ++t) vst1q_u8(taps + t * n + i, r.run[t]);
    }
}

void DeriveRecordsNeon(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DeriveRecords(records, colTerms, fy, padded);
}

void DerivePanoramaNeon(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DerivePanorama(records, colTerms, fy, padded);
}

void CombineLinesNeon(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    Rows::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairNeon(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Rows::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaNeon(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

namespace {

// The horizontal rule on eight columns, from their runs' samples (kTapRuns
// runs of 8 bytes) and right-hand weights a1 (a0 = 4096 - a1, as in every
// pair the tables hold): with d = K(second) - K(first) from one widening
// subtract,
//   (K(first) a0 + K(second) a1 + 2048) >> 12 = K(first) + ((d a1 + 2048) >> 12),
// the product by widening multiplies and the rounded arithmetic shift by one
// rounding narrowing shift (the result, -255 .. 255, fits 16 bits), K(first)
// added back by a widening add. A macropixel's chroma (K_i + K_(i+1) + 1) >> 1
// is the rounding average of the even and the odd lanes, parted by unzips
// (U of the four macropixels, then V). Gives the luma bytes and the chroma
// bytes U V U V .., which an interleaving store writes as Y0 U Y1 V ...
[[gnu::always_inline]] inline uint8x8x2_t HorizontalBytes(const uint8x8_t (&run)[kTapRuns], int16x8_t a1)
{
    const auto blend = [&](int32_t t) {
        const int16x8_t d = vreinterpretq_s16_u16(vsubl_u8(run[t + 1], run[t]));
        const int32x4_t lo = vmull_s16(vget_low_s16(d), vget_low_s16(a1));
        const int32x4_t hi = vmull_high_s16(d, a1);
        const int16x8_t step = vrshrn_high_n_s32(vrshrn_n_s32(lo, kPairBits), hi, kPairBits);
        return vaddw_u8(vreinterpretq_u16_s16(step), run[t]);
    };
    const uint16x8_t y = blend(kTapY0), u = blend(kTapU0), v = blend(kTapV0);
    const uint16x8_t means = vrhaddq_u16(vuzp1q_u16(u, v), vuzp2q_u16(u, v));  // U0 .. U3, V0 .. V3
    const uint8x8_t chroma = vmovn_u16(vzip1q_u16(means, vextq_u16(means, means, 4)));  // U0 V0 U1 V1 ..
    return uint8x8x2_t{{vmovn_u16(y), chroma}};
}

}  // namespace

// Eight columns of the tap planes per step (HorizontalBytes), NEON's own
// rather than the shared body's 32-bit multiply-adds. The last columns are a
// padded step.
void HorizontalPlanesNeon(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                          int32_t width)
{
    const size_t n = size_t(padded);
    const auto block = [&](int32_t at) {
        const size_t i = size_t(at);
        uint8x8_t run[kTapRuns];
        for (int32_t t = 0; t < kTapRuns; ++t) run[t] = vld1_u8(taps + t * n + i);
        return HorizontalBytes(run, vreinterpretq_s16_u16(vld1q_u16(rightWeights + i)));
    };
    EachStep<8>(
        0, width, [&](int32_t i) { vst2_u8(dst + 2 * size_t(i), block(i)); },
        [&](int32_t i, int32_t rest) {
            StorePartThroughBuffer<16>(dst + 2 * size_t(i), 2 * rest, [&](uint8_t* step) { vst2_u8(step, block(i)); });
        });
}

// Sixteen columns per step straight from the line (RunsFromLine), their
// right-hand weights parted from the pairs by a de-interleaving load; the
// last columns by the rule.
void HorizontalRowNeon(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pixelWeight,
                       int32_t width)
{
    const auto step = [&](int32_t at) {
        const size_t i = size_t(at);
        const ColumnRuns r = RunsFromLine(src, colIndex + i);
        for (int half = 0; half < 2; ++half) {
            uint8x8_t run[kTapRuns];
            for (int32_t t = 0; t < kTapRuns; ++t) run[t] = half == 0 ? vget_low_u8(r.run[t]) : vget_high_u8(r.run[t]);
            const int16x8_t a1 = vreinterpretq_s16_u16(vld2q_u16(pixelWeight + 2 * (i + 8 * size_t(half))).val[1]);
            vst2_u8(dst + 2 * (i + 8 * size_t(half)), HorizontalBytes(run, a1));
        }
    };
    EachStep<16>(0, width, step, [&](int32_t i, int32_t rest) {
        HorizontalRowScalar(dst + 2 * size_t(i), src, colIndex + i, pixelWeight + 2 * size_t(i), rest);
    });
}

}  // namespace zant
