// SPDX-License-Identifier: BSD-2-Clause
// NEON forms of the cubic kernels; each gives the bytes of its scalar form in
// cubic_kernels_scalar.cpp and finishes the width with it: staging (one
// de-interleaving load), the horizontal pass (table lookups in prepared
// windows, byte multiplies) and the vertical pass (widening multiply-
// accumulates, narrowing shifts).
#include <arm_neon.h>

#include <cstring>

#include "cubic/cubic_kernels_neon.h"
#include "cubic/cubic_kernels_simd.h"

namespace zant {

namespace {

// Prepared columns of the horizontal pass, one block per 16 columns j ..
// j + 15 in four groups of four. Group g's taps (samples c-1 .. c+2 of its
// four columns) lie in the window of the plane row that starts at base[g],
// of the block's window bytes: 16, 32 or 64, the fewest that hold every
// group of the configuration (one, two or four registers of one table
// lookup: enlargements and reductions to about 1/4 take 16, to about 1/9 32,
// to about 1/20 64). Its mask picks the taps, column k's four into bytes
// 4k .. 4k+3, and its weights are the same columns' C0 .. C3 as bytes (every
// weight of the tables lies in 0..171). A block is bytes, read with
// unaligned loads.
//   offset   0: masks of groups 0 .. 3      64: weights of groups 0 .. 3
//          128: base[0..3] (int32)          144: window bytes (int32)
constexpr int32_t kBlockColumns = 16;
constexpr int32_t kGroups = 4;
constexpr int32_t kWindows[] = {16, 32, 64};
constexpr size_t kMasks = 0, kWeights = 64, kBase = 128, kWindowBytes = 144;
constexpr size_t kBlockBytes = 160;

// The taps of one group from its window of Window bytes at p.
template <int32_t Window>
uint8x16_t GroupTaps(const uint8_t* p, uint8x16_t mask)
{
    if constexpr (Window == 16)
        return vqtbl1q_u8(vld1q_u8(p), mask);
    else if constexpr (Window == 32)
        return vqtbl2q_u8(vld1q_u8_x2(p), mask);
    else
        return vqtbl4q_u8(vld1q_u8_x4(p), mask);
}

// One block of 16 columns, all three planes. Per group the lookup gives its
// four columns' taps; a widening byte multiply gives each tap times its
// weight, the pairwise add the sums t0 C0 + t1 C1 and t2 C2 + t3 C3 of each
// column (at most 255 x 257, exact in 16 bits, as the preparation checks),
// each is halved, and a second pairwise add adds the two halves of each
// column, in column order.
template <int32_t Window>
void HorizontalBlock(const uint8_t* staged, ptrdiff_t planeStride, const uint8_t* block, int16_t* h, ptrdiff_t hStride)
{
    int32_t base[kGroups];
    std::memcpy(base, block + kBase, sizeof base);
    const uint8x16x4_t masks = vld1q_u8_x4(block + kMasks);
    const uint8x16x4_t weights = vld1q_u8_x4(block + kWeights);
    for (int plane = 0; plane < kCubicPlanes; ++plane) {
        const uint8_t* row = staged + plane * planeStride;
        uint16x8_t halves[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            const uint8x16_t taps = GroupTaps<Window>(row + base[g], masks.val[g]);
            const uint16x8_t lo = vmull_u8(vget_low_u8(taps), vget_low_u8(weights.val[g]));
            const uint16x8_t hi = vmull_high_u8(taps, weights.val[g]);
            halves[g] = vshrq_n_u16(vpaddq_u16(lo, hi), 1);
        }
        int16_t* out = h + plane * hStride;
        vst1q_s16(out, vreinterpretq_s16_u16(vpaddq_u16(halves[0], halves[1])));
        vst1q_s16(out + 8, vreinterpretq_s16_u16(vpaddq_u16(halves[2], halves[3])));
    }
}

// Whole blocks of the row from column 0, then the rest by the scalar form.
template <int32_t Window>
void HorizontalRow(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                   ptrdiff_t hStride)
{
    EachStep<kBlockColumns>(
        0, columns.count,
        [&](int32_t j) {
            HorizontalBlock<Window>(staged, planeStride, columns.prepared + kBlockBytes * size_t(j / kBlockColumns),
                                    h + j, hStride);
        },
        [&](int32_t j, int32_t) {
            CubicHorizontalScalar(staged, planeStride, ColumnsFrom(columns, j, nullptr), h + j, hStride);
        });
}

}  // namespace

// 32 pixels per step: one de-interleaving load parts the 64 bytes into the
// even pixels' luma, U, the odd pixels' luma and V, and interleaving stores
// put the lumas back in order and each chroma sample twice. Then the last
// pixels by the rule.
void CubicStageNeon(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count)
{
    uint8_t* y = staged;
    uint8_t* u = staged + planeStride;
    uint8_t* v = staged + 2 * planeStride;
    EachStep<32>(
        0, count,
        [&](int32_t x) {
            const uint8x16x4_t s = vld4q_u8(src + 2 * ptrdiff_t{x});
            vst2q_u8(y + x, uint8x16x2_t{{s.val[0], s.val[2]}});
            vst2q_u8(u + x, uint8x16x2_t{{s.val[1], s.val[1]}});
            vst2q_u8(v + x, uint8x16x2_t{{s.val[3], s.val[3]}});
        },
        [&](int32_t x, int32_t rest) { CubicStageScalar(src + 2 * ptrdiff_t{x}, staged + x, planeStride, rest); });
}

uint64_t CubicPreparedBytesNeon(int32_t count)
{
    return count > 0 ? uint64_t(count / kBlockColumns) * kBlockBytes : 0;
}

// The fewest window bytes in which every group of four columns has its taps
// inside the row, and every column weights that its byte arithmetic holds
// exactly: each in 0..255 and each pair summing to at most 257.
bool CubicPrepareNeon(const CubicColumns& columns, uint8_t* out)
{
    const int32_t blocks = columns.count / kBlockColumns;
    for (int32_t j = 0; j < blocks * kBlockColumns; ++j) {
        const int16_t* w = columns.weights + 4 * ptrdiff_t{j};
        for (int t = 0; t < 4; ++t)
            if (w[t] < 0 || w[t] > 255) return false;
        if (w[0] + w[1] > 257 || w[2] + w[3] > 257) return false;
    }
    int32_t window = 0;
    for (const int32_t bytes : kWindows)
        if (CubicGroupsFit(columns, bytes)) {
            window = bytes;
            break;
        }
    if (window == 0) return false;
    for (int32_t b = 0; b < blocks; ++b) {
        uint8_t* block = out + kBlockBytes * size_t(b);
        std::memcpy(block + kWindowBytes, &window, sizeof window);
        for (int g = 0; g < kGroups; ++g) {
            const int32_t first = b * kBlockColumns + 4 * g;
            const int32_t base = CubicWindowBase(columns, first, window);
            std::memcpy(block + kBase + 4 * size_t(g), &base, sizeof base);
            for (int k = 0; k < 4; ++k) {
                const int32_t j = first + k;
                const int32_t tap0 = int32_t(columns.index[j]) - 1 - base;
                for (int t = 0; t < 4; ++t) {
                    block[kMasks + 16 * size_t(g) + 4 * size_t(k) + size_t(t)] = uint8_t(tap0 + t);
                    block[kWeights + 16 * size_t(g) + 4 * size_t(k) + size_t(t)] =
                        uint8_t(columns.weights[4 * ptrdiff_t{j} + t]);
                }
            }
        }
    }
    return true;
}

// 16 columns per step from the prepared blocks (in the window size of the
// first: every block has the configuration's), the rest by the scalar form;
// columns the preparation declined by the scalar form throughout.
void CubicHorizontalNeon(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride)
{
    if (!columns.prepared) {
        CubicHorizontalScalar(staged, planeStride, columns, h, hStride);
        return;
    }
    int32_t window;
    std::memcpy(&window, columns.prepared + kWindowBytes, sizeof window);
    if (window == 16) return HorizontalRow<16>(staged, planeStride, columns, h, hStride);
    if (window == 32) return HorizontalRow<32>(staged, planeStride, columns, h, hStride);
    HorizontalRow<64>(staged, planeStride, columns, h, hStride);
}

// 8 columns (16 output bytes) per step, then the last ones by the scalar
// form. NEON's own rather than the shared body (cubic_kernels_simd.h), whose
// multiply-adds of interleaved rows NEON has no instruction for: here the
// widening multiply-accumulates by a weight give T and B per column in
// 32-bit lanes, and the narrowing shifts give T >> 8 and B >> 8 in 16 bits
// (at most 32640: exact). A pair's chroma sums T_U(2m) + T_U(2m+1) are
// R0 (h0(2m) + h0(2m+1)) + R1 (h1(2m) + h1(2m+1)), each h pair at most 65280
// and each product below 2^24.
// The byte narrowing limits every value to 0..255, and one lookup orders
// the bytes Y0 .. Y7 U0 .. U3 V0 .. V3 as Y0 U0 Y1 V0 ...
void CubicVerticalNeon(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst)
{
    const int16_t* const h0 = rows[0];
    const int16_t* const h1 = rows[1];
    const int16_t* const h2 = rows[2];
    const int16_t* const h3 = rows[3];
    const int16_t r0 = rowCubic[0], r1 = rowCubic[1], r2 = rowCubic[2], r3 = rowCubic[3];
    static constexpr uint8_t kOrder[16] = {0, 8, 1, 12, 2, 9, 3, 13, 4, 10, 5, 14, 6, 11, 7, 15};
    const uint8x16_t order = vld1q_u8(kOrder);
    const auto luma = [&](ptrdiff_t j) {
        const int16x8_t y0 = vld1q_s16(h0 + j), y1 = vld1q_s16(h1 + j);
        const int16x8_t y2 = vld1q_s16(h2 + j), y3 = vld1q_s16(h3 + j);
        const int32x4_t topLo = vmlal_n_s16(vmull_n_s16(vget_low_s16(y0), r0), vget_low_s16(y1), r1);
        const int32x4_t topHi = vmlal_high_n_s16(vmull_high_n_s16(y0, r0), y1, r1);
        const int32x4_t botLo = vmlal_n_s16(vmull_n_s16(vget_low_s16(y2), r2), vget_low_s16(y3), r3);
        const int32x4_t botHi = vmlal_high_n_s16(vmull_high_n_s16(y2, r2), y3, r3);
        const int16x8_t top = vshrn_high_n_s32(vshrn_n_s32(topLo, 8), topHi, 8);
        const int16x8_t bot = vshrn_high_n_s32(vshrn_n_s32(botLo, 8), botHi, 8);
        return vshrq_n_u16(vaddq_u16(vreinterpretq_u16_s16(top), vreinterpretq_u16_s16(bot)), 7);
    };
    // The chroma pair sums of lines a and b weighted ra and rb, U of the four
    // pairs in the low and V in the high 32-bit lanes: one pairwise add of a
    // line's U and V h rows gives its pairs of both planes (each at most
    // 65280: exact in 16 bits), and widening multiply-accumulates weigh them.
    const auto pairs = [&](const int16_t* a, const int16_t* b, int16_t ra, int16_t rb, ptrdiff_t j) {
        const auto both = [&](const int16_t* h) {
            return vpaddq_u16(vld1q_u16(reinterpret_cast<const uint16_t*>(h + hStride + j)),
                              vld1q_u16(reinterpret_cast<const uint16_t*>(h + 2 * hStride + j)));
        };
        const uint16x8_t pa = both(a), pb = both(b);
        const uint32x4_t u = vmlal_n_u16(vmull_n_u16(vget_low_u16(pa), uint16_t(ra)), vget_low_u16(pb), uint16_t(rb));
        const uint32x4_t v = vmlal_high_n_u16(vmull_high_n_u16(pa, uint16_t(ra)), pb, uint16_t(rb));
        return vshrn_high_n_u32(vshrn_n_u32(u, 9), v, 9);
    };
    const auto step = [&](int32_t at) {
        const ptrdiff_t j = at;
        const uint16x8_t top = pairs(h0, h1, r0, r1, j), bot = pairs(h2, h3, r2, r3, j);
        const uint16x8_t uThenV = vshrq_n_u16(vaddq_u16(top, bot), 7);
        const uint8x16_t bytes = vqmovn_high_u16(vqmovn_u16(luma(j)), uThenV);
        vst1q_u8(dst + 2 * j, vqtbl1q_u8(bytes, order));
    };
    EachStep<8>(0, count, step, [&](int32_t j, int32_t rest) {
        const int16_t* const from[kCubicLines] = {h0 + j, h1 + j, h2 + j, h3 + j};
        CubicVerticalScalar(from, hStride, rowCubic, rest, dst + 2 * ptrdiff_t{j});
    });
}

}  // namespace zant
