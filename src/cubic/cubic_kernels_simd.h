// SPDX-License-Identifier: BSD-2-Clause
// The cubic scaler's staging and vertical pass, each written once for every
// instruction set over a set's traits S (common/simd_sse2.h, simd_avx2.h,
// simd_avx512.h): CubicStageSimd<S> and CubicVerticalSimd<S>. Each set's
// file (cubic_kernels_sse2.cpp, cubic_kernels_avx2.cpp,
// cubic_kernels_avx512.cpp) includes it after its traits and is compiled with
// its own flags; everything here is a template with internal linkage. The
// horizontal passes (a gather on SSE2, window shuffles of prepared columns on
// AVX2 and AVX-512) and the VBMI line filter stay in their sets' files; the
// AVX2 and AVX-512 streaming forms are StreamRow here.
//
// Staging. One step is S::kBytes pixels, two vectors of the YUY2 line: its
// even bytes packed are Y, its odd bytes packed are U V U V .., whose even
// and odd bytes packed are U and V, each doubled by interpolating with
// itself. The packs work within 128-bit lanes; PackusI16Across mends the
// order where a vector has several. A line reads its 2 * count bytes and
// writes count bytes of each plane row: after the whole steps, the rest is
// the caller's (a narrower form's, or the scalar form's).
//
// Horizontal passes. Each set's own (see above); they too run whole steps
// (EachStep) and hand the rest to a narrower or the scalar form
// (ColumnsFrom).
//
// Vertical pass. One step is S::kLanes columns (2 S::kLanes output bytes, one vector): lane
// k of 128 bits holds columns 8k .. 8k+7, so every in-lane pack and unpack
// keeps the output in order. Luma: the h rows of two lines are interleaved
// (h_a(j), h_b(j)) so that one multiply-add against (Ra, Rb) gives T or B per
// column in a 32-bit lane. Chroma: a multiply-add of one h row against a
// splatted weight adds the two columns of each pair, which is the pair sum
// T_U(2m) + T_U(2m+1) the rule shifts by 9. The two shifted partial sums are
// packed to 16 bits before they are added: each is at most 32640, so the
// packs are exact and their sum, at most 65280, is exact in an unsigned
// 16-bit lane, where a logical shift by 7 ends the rule. The unsigned packs
// limit every value to 0..255.
//
// Reads and writes. A row reads h elements 0 .. count - 1 of each plane row
// of its four lines and writes its 2 * count bytes, nothing beyond either:
// after the whole steps, a set with masked loads computes the last columns
// as one padded step (common/row_steps.h) whose loads and store cover only
// the row's elements and bytes; a set without them ends with the scalar form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/output_stores.h"
#include "common/row_steps.h"
#include "cubic/cubic_kernels.h"

namespace zant {
namespace {

// The columns from column j on, with the form's prepared data of them (or
// null): what a horizontal pass hands the form that finishes its row.
inline CubicColumns ColumnsFrom(const CubicColumns& columns, int32_t j, const uint8_t* prepared)
{
    return {columns.index + j, columns.weights + 4 * ptrdiff_t{j}, columns.count - j, columns.inputWidth, prepared};
}

template <class S>
struct CubicStageSimd {
    using V = typename S::V;
    static constexpr int32_t kPixels = S::kBytes;

    // Whole steps of the line from pixel 0, then rest(x, count - x) for the
    // pixels left.
    template <class Rest>
    static void Line(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count, Rest&& rest)
    {
        const V lowByte = S::Set16(0x00ff), zero = S::Zero();
        EachStep<kPixels>(
            0, count,
            [&](int32_t x) {
                const V a = S::Load(src + 2 * ptrdiff_t{x}), b = S::Load(src + 2 * ptrdiff_t{x} + S::kBytes);
                const V y = S::PackusI16Across(S::And(a, lowByte), S::And(b, lowByte));
                const V uv = S::PackusI16Across(S::template Srl16<8>(a), S::template Srl16<8>(b));  // U0 V0 U1 V1 ..
                const V u = S::PackusI16(S::And(uv, lowByte), zero);  // per lane: its U, then zeros
                const V v = S::PackusI16(S::template Srl16<8>(uv), zero);
                S::Store(staged + x, y);
                S::Store(staged + planeStride + x, S::UnpackLo8(u, u));  // U0 U0 U1 U1 ..
                S::Store(staged + 2 * planeStride + x, S::UnpackLo8(v, v));
            },
            rest);
    }
};

template <class S>
class CubicVerticalSimd {
public:
    using V = typename S::V;
    static constexpr int32_t kColumns = S::kLanes;

    CubicVerticalSimd(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic)
        : h0_(rows[0]), h1_(rows[1]), h2_(rows[2]), h3_(rows[3]), hStride_(hStride),
          rowCubic_(rowCubic), r01_(PairOf(rowCubic[0], rowCubic[1])), r23_(PairOf(rowCubic[2], rowCubic[3])),
          r0_(S::Set16(rowCubic[0])), r1_(S::Set16(rowCubic[1])), r2_(S::Set16(rowCubic[2])),
          r3_(S::Set16(rowCubic[3]))
    {
    }

    // The output bytes of columns j .. j + kColumns - 1 (Part: of the
    // elements before column j + part only, the rest read as zero).
    template <bool Part = false>
    V Step(int32_t j, int32_t part = kColumns) const
    {
        const auto load = [&](const int16_t* p) {
            if constexpr (Part) {
                return S::LoadPart(p, 2 * part);
            } else {
                (void)part;
                return S::Load(p);
            }
        };
        const V y0 = load(h0_ + j), y1 = load(h1_ + j);
        const V y2 = load(h2_ + j), y3 = load(h3_ + j);
        const V topLo = S::template Sra32<8>(S::Madd16(S::UnpackLo16(y0, y1), r01_));
        const V topHi = S::template Sra32<8>(S::Madd16(S::UnpackHi16(y0, y1), r01_));
        const V botLo = S::template Sra32<8>(S::Madd16(S::UnpackLo16(y2, y3), r23_));
        const V botHi = S::template Sra32<8>(S::Madd16(S::UnpackHi16(y2, y3), r23_));
        // Per 128-bit lane: Y of its 8 columns.
        const V luma = Finish(S::PacksI32(topLo, topHi), S::PacksI32(botLo, botHi));
        // Per 128-bit lane: U of its 4 pairs, then V of its 4 pairs.
        const auto sum = [&](const int16_t* a, const int16_t* b, V ra, V rb, ptrdiff_t offset) {
            return S::template Sra32<9>(S::Add32(S::Madd16(load(a + offset), ra), S::Madd16(load(b + offset), rb)));
        };
        const ptrdiff_t u = hStride_ + j, v = 2 * hStride_ + j;
        const V uThenV = Finish(S::PacksI32(sum(h0_, h1_, r0_, r1_, u), sum(h0_, h1_, r0_, r1_, v)),
                                S::PacksI32(sum(h2_, h3_, r2_, r3_, u), sum(h2_, h3_, r2_, r3_, v)));
        if constexpr (S::kByteShuffle) {
            // Per lane the bytes Y0 .. Y7 U0 .. U3 V0 .. V3, shuffled to Y0 U0 Y1 V0 Y2 U1 ..
            static constexpr uint8_t kOrder[16] = {0, 8, 1, 12, 2, 9, 3, 13, 4, 10, 5, 14, 6, 11, 7, 15};
            return S::ShuffleBytes(S::PackusI16(luma, uThenV), S::RepeatLane(kOrder));
        } else {
            // U0 V0 U1 V1 .., then the bytes Y0 U0 Y1 V0 .. by interleaving.
            const V uv = S::UnpackLo16(uThenV, S::template ShiftLanesRight<8>(uThenV));
            return S::UnpackLo8(S::PackusI16(luma, luma), S::PackusI16(uv, uv));
        }
    }

    // Columns first .. count - 1 of the row: whole steps, then the last
    // columns (see the note at the top).
    [[gnu::always_inline]] void Row(int32_t first, int32_t count, uint8_t* dst) const
    {
        EachStep<kColumns>(
            first, count, [&](int32_t j) { S::Store(dst + 2 * ptrdiff_t{j}, Step(j)); },
            [&](int32_t j, int32_t rest) { Last(j, rest, dst); });
    }

    // The row with each whole 64-byte line of its output written by
    // stream(p, v), the set's non-temporal store of one vector: the columns
    // before the first line boundary in steps from column 0 whose last one
    // stores only the bytes before it (S::StorePart), then the lines, then
    // the columns after the last whole line as Row stores them; so no
    // ordinary store touches a streamed line. A row that cannot reach a
    // boundary (its address not a multiple of 4, or too short for one line)
    // is stored as Row stores it.
    template <class StreamFn>
    [[gnu::always_inline]] void StreamRow(int32_t count, uint8_t* dst, StreamFn&& stream) const
    {
        constexpr int32_t lineColumns = int32_t(kStreamLineBytes / 2);
        static_assert(lineColumns % kColumns == 0);
        const int32_t lead = StreamHeadColumns(dst);
        if (lead < 0 || lead + lineColumns > count) return Row(0, count, dst);
        for (int32_t j = 0; j < lead; j += kColumns) {
            if (lead - j >= kColumns)
                S::Store(dst + 2 * ptrdiff_t{j}, Step(j));
            else
                S::StorePart(dst + 2 * ptrdiff_t{j}, Step(j), 2 * (lead - j));
        }
        int32_t j = lead;
        for (; j + lineColumns <= count; j += lineColumns)
            for (int32_t k = 0; k < lineColumns; k += kColumns) stream(dst + 2 * ptrdiff_t{j + k}, Step(j + k));
        if (j < count) Row(j, count, dst);
    }

    // The columns j .. j + rest - 1 (rest < kColumns), nothing after them.
    [[gnu::always_inline]] void Last(int32_t j, int32_t rest, uint8_t* dst) const
    {
        if constexpr (S::kMaskedLoads) {
            S::StorePart(dst + 2 * ptrdiff_t{j}, Step<true>(j, rest), 2 * rest);
        } else {
            const int16_t* const from[kCubicLines] = {h0_ + j, h1_ + j, h2_ + j, h3_ + j};
            CubicVerticalScalar(from, hStride_, rowCubic_, rest, dst + 2 * ptrdiff_t{j});
        }
    }

private:
    static V PairOf(int16_t low, int16_t high)
    {
        return S::Set32(int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
    }
    static V Finish(V t, V b) { return S::template Srl16<7>(S::Add16(t, b)); }

    // In members of a local object, not read through rows[], so that the
    // stores to dst do not make the compiler reload them.
    const int16_t* h0_;
    const int16_t* h1_;
    const int16_t* h2_;
    const int16_t* h3_;
    ptrdiff_t hStride_;
    const int16_t* rowCubic_;
    V r01_, r23_, r0_, r1_, r2_, r3_;
};

}  // namespace
}  // namespace zant
