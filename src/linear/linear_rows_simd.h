// SPDX-License-Identifier: BSD-2-Clause
// The general path's SIMD kernels, written once for every instruction set:
// LinearSimd<S> over a set's traits S (common/simd_sse2.h, simd_avx2.h,
// simd_avx512.h). It holds the records of both rules (BilinearRow,
// PanoramaRow), their derivation (DeriveRow), the row combination in two
// block forms (Widened, Split) with the row and row-pair driver
// (Combination) and the row-kind entries (Combines), and the horizontal rule
// on tap planes. Each set's file (linear_rows_sse2.cpp, linear_rows_avx2.cpp,
// linear_rows_avx512.cpp) includes it after its traits and is compiled with
// its own flags; everything here is a template with internal linkage, so no
// two sets share a definition. What only one set's instructions allow (the
// SSE2 word tap rows and gathers, the AVX2 and AVX-512 window shuffles, the
// AVX-512 streaming stores' head and tail, the VBMI permutes) stays in that
// set's file.
//
// Reads and writes. Every kernel here reads its planes (tap rows, column
// terms, weights) only within their `padded` entries, a multiple of
// kColumnBlock, and writes exactly the 2 * width bytes of its row: the last
// columns of a row are one padded step (common/row_steps.h), a whole block
// computed from the padded planes of which only the row's bytes are stored.
// DeriveRow writes all `padded` entries of each record plane.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "common/row_steps.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels.h"

namespace zant {
namespace {

// The output rows of one call. Not std::array<uint8_t*, Rows>: that is an
// instance of external linkage, which a file emits out of line (at -O0) and
// the library keeps once for every set.
template <size_t Rows>
struct OutputRows {
    uint8_t* row[Rows];
    uint8_t* const& operator[](size_t r) const { return row[r]; }
};

// A streaming combination's columns before the first 64-byte boundary of
// each of its rows (StreamHeadColumns), or -1 where a row starts off a
// macropixel boundary or the rows lie differently against the lines: those
// are stored ordinarily throughout.
template <size_t Rows>
int32_t StreamHeadOfRows(const OutputRows<Rows>& dst)
{
    const int32_t head = StreamHeadColumns(dst[0]);
    for (size_t r = 1; r < Rows; ++r)
        if (StreamHeadColumns(dst[r]) != head) return -1;
    return head;
}

template <class S>
struct LinearSimd {
    using V = typename S::V;
    static constexpr int32_t kLanes = S::kLanes;  // 16-bit lanes of one vector

    struct Weights {
        V w0, w1, w2, w3;
    };

    // A rounded weight from the high half hi of its 32-bit product:
    // (P + 2^23) >> 24 = ((P >> 16) + 128) >> 8 = ((hi >> 7) + 1) >> 1, the
    // last form the unsigned average with zero, which cannot overflow; a set
    // with a rounding shift (S::RoundingSrl16, NEON) does the middle form in
    // one instruction.
    static V RoundedWeight(V hi)
    {
        if constexpr (requires { S::template RoundingSrl16<8>(hi); })
            return S::template RoundingSrl16<8>(hi);
        else
            return S::AvgU16(S::template Srl16<7>(hi), S::Zero());
    }

    // The two-dimensional rule in 16-bit lanes (see BilinearRecord), fx, fy < 2^16:
    //   w3 = rounded(hi(fx fy))   w2 = rounded(hi((0x10000 - fx) fy))   w1 = rounded(hi(fx (0x10000 - fy)))
    // where hi is the high half of the 16 x 16-bit product. 0x10000 - fx is
    // the 16-bit negation of fx except at fx = 0, where it is 0x10000 and the
    // high half of 0x10000 fy is fy itself; likewise a row with fy = 0 takes
    // fx. Three roundings up sum to 257 at most (each adds at most one half),
    // and a sum of 257 always has w1 >= 1: were w1 = 0, w2 + w3 would round
    // two terms whose exact sum is fy / 256 < 256, so at most 256. So the
    // correction of the rule only ever takes one from w1, and exactly where w1
    // exceeds 256 - w2 - w3: the corrected w1 is the smaller of the two, and
    // w0 what is left.
    // Rows come in three kinds (RowKindOf). A row with fy = 0 has
    // w2 = w3 = 0 and w1 the rounded fx itself (the high half of fx 0x10000),
    // so nothing to correct. Other rows take 0x10000 - fx from the complement
    // plane, which holds 0xFFFF in place of 0x10000 where fx = 0: its high
    // half with fy is then fy - 1 instead of fy, which rounds the same except
    // where fy mod 256 = 128; such rows take the exact form, which puts fy
    // there.
    template <RowKind Kind>
    struct BilinearRow {
        V fy, gy;
        explicit BilinearRow(uint32_t f)
            : fy(S::Set16(int16_t(f))), gy(S::Set16(int16_t(uint32_t(kPositionOne) - f)))
        {
        }
        // The records of the columns whose fx and complement terms are given.
        Weights From(V fx, V gx) const
        {
            const V one = S::Set16(kRecordOne), zero = S::Zero();
            if constexpr (Kind == RowKind::kFirst) {
                (void)gx;
                const V w1 = RoundedWeight(fx);
                return {S::Sub16(one, w1), w1, zero, zero};
            } else {
                V hi2 = S::MulhiU16(gx, fy);
                if constexpr (Kind == RowKind::kExact) hi2 = S::SelectWhereZero(fx, fy, hi2);
                const V w3 = RoundedWeight(S::MulhiU16(fx, fy));
                const V w2 = RoundedWeight(hi2);
                const V rest = S::Sub16(one, S::Add16(w2, w3));  // 0 .. 256
                const V w1 = S::Min16(RoundedWeight(S::MulhiU16(fx, gy)), rest);
                return {S::Sub16(rest, w1), w1, w2, w3};
            }
        }
        Weights At(const uint16_t* colTerms, size_t n, size_t i) const
        {
            return From(S::Load(colTerms + kTermFraction * n + i), S::Load(colTerms + kTermComplement * n + i));
        }
    };

    // The panorama rule (see PanoramaRecord) with the terms 16 c0 and 16 c1:
    // (c gy) >> 12 = hi(16 c gy) for gy < 2^16, and 16 c itself for
    // gy = 2^16, the first row (fy = 0), which has its own form.
    template <bool First>
    struct PanoramaRow {
        V fy, gy;
        explicit PanoramaRow(uint32_t f)
            : fy(S::Set16(int16_t(f))), gy(S::Set16(int16_t(uint32_t(kPositionOne) - f)))
        {
        }
        Weights From(V left, V right) const
        {
            if constexpr (First) {
                const V zero = S::Zero();
                return {left, right, zero, zero};
            } else {
                return {S::MulhiU16(left, gy), S::MulhiU16(right, gy), S::MulhiU16(left, fy),
                        S::MulhiU16(right, fy)};
            }
        }
        Weights At(const uint16_t* colTerms, size_t n, size_t i) const
        {
            return From(S::Load(colTerms + kTermLeft * n + i), S::Load(colTerms + kTermRight * n + i));
        }
    };

    // Kernel<PanoramaRow<fy == 0>>::Run(fy, args...), as ForRowKind does for
    // the two-dimensional rule.
    template <template <class> class Kernel, class... Args>
    static void ForPanoramaRow(uint32_t fy, Args... args)
    {
        if (fy == 0) return Kernel<PanoramaRow<true>>::Run(fy, args...);
        return Kernel<PanoramaRow<false>>::Run(fy, args...);
    }

    template <class Row>
    static void DeriveRow(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
    {
        const Row row(fy);
        const size_t n = size_t(padded);
        for (size_t i = 0; i < n; i += size_t(kLanes)) {
            const Weights w = row.At(colTerms, n, i);
            S::Store(records + i, w.w0);
            S::Store(records + n + i, w.w1);
            S::Store(records + 2 * n + i, w.w2);
            S::Store(records + 3 * n + i, w.w3);
        }
    }

    template <class Row>
    struct DeriveWith {
        static void Run(uint32_t fy, uint16_t* records, const uint16_t* colTerms, int32_t padded)
        {
            DeriveRow<Row>(records, colTerms, fy, padded);
        }
    };

    static void DeriveRecords(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
    {
        ForRowKind<BilinearRow, DeriveWith>(fy, records, colTerms, padded);
    }

    static void DerivePanorama(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
    {
        ForPanoramaRow<DeriveWith>(fy, records, colTerms, padded);
    }

    // --- row combination ------------------------------------------------------
    //
    // The rule of CombineRow (linear_rows.cpp) in 16-bit lanes: products of a
    // sample and a weight, and the sums S0, S1, P0, P1, stay below 65536; the
    // halved and quartered terms and their sums below 32768. A block form's
    // Combine(upper, lower, colTerms, n, i, rows...) gives, for each of one
    // row or the two rows of a line pair (whose samples it then loads once),
    // the output bytes of its kColumns columns from column i as kVectors
    // vectors in order.

    // The samples of one kind of the columns: tap runs t, t + 1 of line r
    // (a, b) and of line r + 1 (c, d).
    struct Samples {
        V a, b, c, d;
    };

    // The halved (luma, Shift 1) or quartered (chroma, Shift 2) row term.
    template <int Shift>
    static V RowTerm(const Samples& s, const Weights& w)
    {
        const V p0 = S::Add16(S::Mullo16(s.a, w.w0), S::Mullo16(s.b, w.w1));
        const V p1 = S::Add16(S::Mullo16(s.c, w.w2), S::Mullo16(s.d, w.w3));
        return S::Add16(S::template Srl16<Shift>(p0), S::template Srl16<Shift>(p1));
    }

    // An output word from its luma byte (luma's high byte zero) and the
    // chroma byte in chroma's high byte (highByte: 0xFF00 in every lane):
    // luma | (chroma & highByte), one byte blend where the set has one
    // (S::BlendBytes, SSE4.1) instead of an and and an or.
    [[gnu::always_inline]] static V JoinBytes(V luma, V chroma, V highByte)
    {
        if constexpr (requires { S::BlendBytes(luma, chroma, highByte); })
            return S::BlendBytes(luma, chroma, highByte);
        else
            return S::OrAnd(luma, chroma, highByte);
    }

    // Count vectors (std::array would drop the vector types' attributes).
    // The accessors are always inlined: under the sanitizers GCC otherwise
    // checks a Vectors<1> against the accessor of Vectors<2> and reports an
    // access out of bounds that no count makes (-Warray-bounds).
    template <size_t Count>
    struct Vectors {
        V v[Count];
        [[gnu::always_inline]] V& operator[](size_t k) { return v[k]; }
        [[gnu::always_inline]] const V& operator[](size_t k) const { return v[k]; }
    };
    template <size_t Rows, size_t Count>
    using Output = std::array<Vectors<Count>, Rows>;

    // The two column terms of a row's records (fx and its complement, or
    // 16 c0 and 16 c1) of some columns.
    struct TermPair {
        V first, second;
    };

    // Widened form, kLanes columns in column order: each tap run's bytes
    // widened to 16-bit lanes (sets with a widening load). A macropixel's
    // chroma sum, doubled, is a multiply-add of its two columns' terms with
    // twos, in the 32-bit lane of the pair; the output lanes are
    // Y | chroma << 8, the chroma bytes the high bytes of the U sum in the low
    // word and of the V sum moved to the high word (two instructions fewer a
    // row than shifting each sum down and the pair up).
    struct Widened {
        static constexpr int32_t kColumns = kLanes;
        static constexpr size_t kVectors = 1;

        template <class... Rows>
        [[gnu::always_inline]] static Output<sizeof...(Rows), 1> Combine(const uint8_t* upper, const uint8_t* lower,
                                                                        const uint16_t* colTerms, size_t n, size_t i,
                                                                        const Rows&... rows)
        {
            constexpr size_t count = sizeof...(Rows);
            const std::array<Weights, count> w = {rows.At(colTerms, n, i)...};
            const auto samples = [&](int32_t t) {
                return Samples{S::LoadWidened(upper + t * n + i), S::LoadWidened(upper + (t + 1) * n + i),
                               S::LoadWidened(lower + t * n + i), S::LoadWidened(lower + (t + 1) * n + i)};
            };
            // 2 (T(2k) + T(2k + 1)), below 65536, in the low word of the pair's
            // 32-bit lane: its high byte is the chroma byte (the sum >> 7).
            const V twos = S::Set16(2), highByte = S::Set16(int16_t(0xFF00));
            Vectors<count> uPair, chroma;
            const Samples u = samples(kTapU0);
            for (size_t r = 0; r < count; ++r) uPair[r] = S::Madd16(RowTerm<2>(u, w[r]), twos);
            const Samples v = samples(kTapV0);
            for (size_t r = 0; r < count; ++r)
                chroma[r] = S::Or(uPair[r], S::template Sll32<16>(S::Madd16(RowTerm<2>(v, w[r]), twos)));
            const Samples y = samples(kTapY0);
            Output<count, 1> out;
            for (size_t r = 0; r < count; ++r)
                out[r][0] = S::OrAnd(S::template Srl16<7>(RowTerm<1>(y, w[r])), chroma[r], highByte);
            return out;
        }
    };

    // Split form, 2 kLanes columns with the even columns (E, lane k: column
    // 2k of the block) and the odd ones (O) in separate registers: from byte
    // tap rows E is the low bytes of a vector load and O its high bytes, so
    // no sample needs widening by a shuffle; word tap rows (WordTapIndex)
    // hold each block's E then O samples as they are. Terms::At<Parity>
    // gives the column terms of one parity (SplitPlaneTerms, PermutedTerms). A
    // macropixel's chroma is then one add of the E and O terms; put in the
    // high byte, (s >> 7) << 8 = (s << 1) & 0xFF00 for s < 32768. The E words
    // Y(2k) | U << 8 and the O words Y(2k + 1) | V << 8 interleave to the
    // bytes Y0 U Y1 V. One parity at a time, so that its weights and terms
    // stay in registers.
    template <class Terms>
    struct Split {
        static constexpr int32_t kColumns = 2 * kLanes;
        static constexpr size_t kVectors = 2;

        struct Sums {
            V y, u, v;
        };

        // The samples of one parity of the block at column i, tap run t.
        template <int Parity>
        static V SamplesOf(const uint8_t* taps, size_t n, size_t i, int32_t t)
        {
            const V b = S::Load(taps + t * n + i);
            return Parity == 0 ? S::And(b, S::Set16(0x00ff)) : S::template Srl16<8>(b);
        }
        template <int Parity>
        static V SamplesOf(const uint16_t* taps, size_t n, size_t i, int32_t t)
        {
            static_assert(2 * kLanes == kWordSplitColumns, "a word tap row's blocks are the split form's");
            return S::Load(taps + t * n + i + Parity * kLanes);
        }

        template <int Parity, class... Rows>
        [[gnu::always_inline]] static std::array<Weights, sizeof...(Rows)> WeightsOf(const uint16_t* colTerms, size_t n,
                                                                                     size_t i, const Rows&... rows)
        {
            const TermPair terms = Terms::template At<Parity>(colTerms, n, i);
            return {rows.From(terms.first, terms.second)...};
        }

        template <int Parity, class Tap>
        [[gnu::always_inline]] static Samples SamplesAt(const Tap* upper, const Tap* lower, size_t n, size_t i,
                                                        int32_t t)
        {
            return {SamplesOf<Parity>(upper, n, i, t), SamplesOf<Parity>(upper, n, i, t + 1),
                    SamplesOf<Parity>(lower, n, i, t), SamplesOf<Parity>(lower, n, i, t + 1)};
        }

        // The terms of one parity's columns, all three sample kinds.
        template <int Parity, class Tap, size_t Count>
        [[gnu::always_inline]] static void ParityTerms(std::array<Sums, Count>& out, const Tap* upper,
                                                       const Tap* lower, size_t n, size_t i,
                                                       const std::array<Weights, Count>& w)
        {
            const Samples y = SamplesAt<Parity>(upper, lower, n, i, kTapY0);
            for (size_t r = 0; r < Count; ++r) out[r].y = RowTerm<1>(y, w[r]);
            const Samples u = SamplesAt<Parity>(upper, lower, n, i, kTapU0);
            for (size_t r = 0; r < Count; ++r) out[r].u = RowTerm<2>(u, w[r]);
            const Samples v = SamplesAt<Parity>(upper, lower, n, i, kTapV0);
            for (size_t r = 0; r < Count; ++r) out[r].v = RowTerm<2>(v, w[r]);
        }

        // The terms of one sample kind (tap run t, Shift), both parities.
        template <int Shift, class Tap, size_t Count>
        [[gnu::always_inline]] static void KindTerms(std::array<Sums, Count>& even, std::array<Sums, Count>& odd,
                                                     V Sums::*field, const Tap* upper, const Tap* lower, size_t n,
                                                     size_t i, int32_t t, const std::array<Weights, Count>& we,
                                                     const std::array<Weights, Count>& wo)
        {
            const Samples e = SamplesAt<0>(upper, lower, n, i, t), o = SamplesAt<1>(upper, lower, n, i, t);
            for (size_t r = 0; r < Count; ++r) {
                even[r].*field = RowTerm<Shift>(e, we[r]);
                odd[r].*field = RowTerm<Shift>(o, wo[r]);
            }
        }

        // With 16 registers one parity at a time, so that its weights and
        // terms stay in registers; with 32, one sample kind at a time for
        // both parities, each tap vector loaded once (measured faster).
        template <class Tap, class... Rows>
        [[gnu::always_inline]] static Output<sizeof...(Rows), 2> Combine(const Tap* upper, const Tap* lower,
                                                                        const uint16_t* colTerms, size_t n, size_t i,
                                                                        const Rows&... rows)
        {
            constexpr size_t count = sizeof...(Rows);
            std::array<Sums, count> even, odd;
            if constexpr (S::kRegisters >= 32) {
                const auto we = WeightsOf<0>(colTerms, n, i, rows...);
                const auto wo = WeightsOf<1>(colTerms, n, i, rows...);
                KindTerms<2>(even, odd, &Sums::u, upper, lower, n, i, kTapU0, we, wo);
                KindTerms<2>(even, odd, &Sums::v, upper, lower, n, i, kTapV0, we, wo);
                KindTerms<1>(even, odd, &Sums::y, upper, lower, n, i, kTapY0, we, wo);
            } else {
                ParityTerms<0>(even, upper, lower, n, i, WeightsOf<0>(colTerms, n, i, rows...));
                ParityTerms<1>(odd, upper, lower, n, i, WeightsOf<1>(colTerms, n, i, rows...));
            }
            const V highByte = S::Set16(int16_t(0xFF00));
            Output<count, 2> out;
            for (size_t r = 0; r < count; ++r) {
                const V lo = JoinBytes(S::template Srl16<7>(even[r].y),
                                       S::template Sll16<1>(S::Add16(even[r].u, odd[r].u)), highByte);
                const V hi = JoinBytes(S::template Srl16<7>(odd[r].y),
                                       S::template Sll16<1>(S::Add16(even[r].v, odd[r].v)), highByte);
                S::InterleaveWords(lo, hi, out[r][0], out[r][1]);
            }
            return out;
        }
    };

    // The entries of a reordered plane of n entries (SplitIndex) of one parity
    // of the columns from column i (even) on: entry SplitIndex(i + Parity, n)
    // = Parity n / 2 + i / 2, Parity n + i bytes in (n and i are even), which
    // spares the loops a shift per block.
    template <int Parity>
    static const uint16_t* SplitEntries(const uint16_t* plane, size_t n, size_t i)
    {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(plane) + Parity * n + i);
    }

    // The split form's terms from the reordered planes (SplitColumnTerms):
    // those of the block's even columns, then of its odd ones, kLanes entries
    // in a row each.
    struct SplitPlaneTerms {
        template <int Parity>
        static TermPair At(const uint16_t* colTerms, size_t n, size_t i)
        {
            const uint16_t* split = SplitEntries<Parity>(colTerms + kTermSplit * n, n, i);
            return {S::Load(split), S::Load(split + n)};
        }
    };

    // The split form's terms from the natural planes, by a word permute of
    // two vectors (S::EvenOddWords).
    struct PermutedTerms {
        template <int Parity>
        static TermPair At(const uint16_t* colTerms, size_t n, size_t i)
        {
            const auto words = [&](const uint16_t* plane) {
                return S::template EvenOddWords<Parity>(S::Load(plane + i), S::Load(plane + i + kLanes));
            };
            return {words(colTerms + kTermFraction * n), words(colTerms + kTermComplement * n)};
        }
    };

    // One row, or the two rows of a line pair, by the block forms Forms in
    // turn: each form's whole blocks from where the form before it stopped,
    // and the last form's also the row's last columns, as one padded step.
    template <class... Forms>
    struct Combination {
        using Last = std::tuple_element_t<sizeof...(Forms) - 1, std::tuple<Forms...>>;
        static_assert(kColumnBlock % Last::kColumns == 0, "a padded step lies inside the padded planes");

        template <class Form, size_t Rows, class Tap, class... RowKinds>
        [[gnu::always_inline]] static void Store(const OutputRows<Rows>& dst, int32_t i, int32_t bytes,
                                                 const Tap* upper, const Tap* lower, const uint16_t* colTerms,
                                                 size_t n, const RowKinds&... rows)
        {
            const auto out = Form::Combine(upper, lower, colTerms, n, size_t(i), rows...);
            for (size_t r = 0; r < Rows; ++r)
                for (size_t k = 0; k < Form::kVectors; ++k) {
                    uint8_t* at = dst[r] + 2 * size_t(i) + k * S::kBytes;
                    const int32_t left = bytes - int32_t(k) * S::kBytes;
                    if (left >= S::kBytes)
                        S::Store(at, out[r][k]);
                    else if (left > 0)
                        S::StorePart(at, out[r][k], left);
                }
        }

        template <class Form, size_t Rows, class Tap, class... RowKinds>
        [[gnu::always_inline]] static void Whole(int32_t& i, int32_t width, const OutputRows<Rows>& dst,
                                                 const Tap* upper, const Tap* lower, const uint16_t* colTerms,
                                                 size_t n, const RowKinds&... rows)
        {
            for (; i + Form::kColumns <= width; i += Form::kColumns)
                Store<Form>(dst, i, 2 * Form::kColumns, upper, lower, colTerms, n, rows...);
        }

        template <size_t Rows, class Tap, class... RowKinds>
        static void Run(const OutputRows<Rows> dst, const Tap* upper, const Tap* lower,
                        const uint16_t* colTerms, int32_t padded, int32_t width, const RowKinds... rows)
        {
            const size_t n = size_t(padded);
            int32_t i = 0;
            (Whole<Forms>(i, width, dst, upper, lower, colTerms, n, rows...), ...);
            if (i < width) Store<Last>(dst, i, 2 * (width - i), upper, lower, colTerms, n, rows...);
        }
    };

    // The entries of one row and of a row pair, by the row's kind
    // (ForRowKind, ForRowPair, ForPanoramaRow), each row's records from its
    // fraction; Driver::Run(dst, upper, lower, colTerms, padded, width,
    // rows...) combines them (Combination, or a set's streaming driver).
    template <class Driver>
    struct Combines {
        template <class Row>
        struct With {
            template <class Tap>
            static void Run(uint32_t fy, uint8_t* dst, const Tap* upper, const Tap* lower, const uint16_t* colTerms,
                            int32_t padded, int32_t width)
            {
                Driver::Run(OutputRows<1>{{dst}}, upper, lower, colTerms, padded, width, Row(fy));
            }
        };

        template <class Row0, class Row1>
        struct PairWith {
            template <class Tap>
            static void Run(uint32_t fy0, uint32_t fy1, uint8_t* dst0, uint8_t* dst1, const Tap* upper,
                            const Tap* lower, const uint16_t* colTerms, int32_t padded, int32_t width)
            {
                Driver::Run(OutputRows<2>{{dst0, dst1}}, upper, lower, colTerms, padded, width, Row0(fy0),
                            Row1(fy1));
            }
        };

        template <class Tap>
        static void Lines(uint8_t* dst, const Tap* upper, const Tap* lower, const uint16_t* colTerms, uint32_t fy,
                          int32_t padded, int32_t width)
        {
            ForRowKind<BilinearRow, With>(fy, dst, upper, lower, colTerms, padded, width);
        }

        template <class Tap>
        static void Panorama(uint8_t* dst, const Tap* upper, const Tap* lower, const uint16_t* colTerms, uint32_t fy,
                             int32_t padded, int32_t width)
        {
            ForPanoramaRow<With>(fy, dst, upper, lower, colTerms, padded, width);
        }

        template <class Tap>
        static void Pair(uint8_t* dst0, uint8_t* dst1, const Tap* upper, const Tap* lower, const uint16_t* colTerms,
                         uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
        {
            ForRowPair<BilinearRow, With, PairWith>(fy0, fy1, dst0, dst1, upper, lower, colTerms, padded, width);
        }

        // A pair with a first row (fy = 0), whose records have their own
        // form, goes one row at a time.
        template <class Tap>
        static void PanoramaPair(uint8_t* dst0, uint8_t* dst1, const Tap* upper, const Tap* lower,
                                 const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
        {
            if (fy0 == 0 || fy1 == 0) {
                Panorama(dst0, upper, lower, colTerms, fy0, padded, width);
                Panorama(dst1, upper, lower, colTerms, fy1, padded, width);
                return;
            }
            PairWith<PanoramaRow<false>, PanoramaRow<false>>::Run(fy0, fy1, dst0, dst1, upper, lower, colTerms, padded,
                                                                  width);
        }
    };

    // --- horizontal-only path ---------------------------------------------------
    //
    // The horizontal rule on kLanes columns of a tap row: with
    // d = K(second) - K(first),
    //   (K(first) a0 + K(second) a1 + 2048) >> 12 = K(first) + ((d a1 + 2048) >> 12),
    // the product formed exactly by a multiply-add of (d, 1) with (a1, 2048)
    // in 32-bit lanes and shifted arithmetically (d may be negative); or,
    // where the set has a rounding high multiply (S::MulHiRound16: SSE4.1, AVX2),
    // by one: (8 d a1 + 2^14) >> 15 = (d a1 + 2048) >> 12, with 8 d and a1
    // (at most 4096) in signed 16 bits. The
    // unpacks and the pack work within 128-bit lanes and so keep the column
    // order. A macropixel's chroma (K_i + K_(i+1) + 1) >> 1 is the unsigned
    // average of adjacent lanes. The last columns are a padded step.
    static void HorizontalPlanes(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                                 int32_t width)
    {
        const size_t n = size_t(padded);
        const V ones = S::Set16(1), half = S::Set16(kPairOne / 2);
        const V low16 = S::Set32(0xFFFF);
        const auto block = [&](int32_t at) {
            const size_t i = size_t(at);
            const V a1 = S::Load(rightWeights + i);
            const V wlo = S::UnpackLo16(a1, half), whi = S::UnpackHi16(a1, half);
            const auto blend = [&](int32_t t) {
                const V first = S::LoadWidened(taps + t * n + i);
                const V d = S::Sub16(S::LoadWidened(taps + (t + 1) * n + i), first);
                if constexpr (requires { S::MulHiRound16(d, a1); }) {
                    return S::Add16(first, S::MulHiRound16(S::template Sll16<3>(d), a1));
                } else {
                    const V lo = S::template Sra32<kPairBits>(S::Madd16(S::UnpackLo16(d, ones), wlo));
                    const V hi = S::template Sra32<kPairBits>(S::Madd16(S::UnpackHi16(d, ones), whi));
                    return S::Add16(first, S::PacksI32(lo, hi));
                }
            };
            const V y = blend(kTapY0), u = blend(kTapU0), v = blend(kTapV0);
            const V uMean = S::AvgU16(u, S::template Srl32<16>(u));
            const V vMean = S::AvgU16(v, S::template Srl32<16>(v));
            const V chroma = S::Or(S::And(uMean, low16), S::template Sll32<16>(vMean));
            return S::Or(y, S::template Sll16<8>(chroma));
        };
        EachStep<kLanes>(
            0, width, [&](int32_t i) { S::Store(dst + 2 * size_t(i), block(i)); },
            [&](int32_t i, int32_t rest) { S::StorePart(dst + 2 * size_t(i), block(i), 2 * rest); });
    }
};

}  // namespace
}  // namespace zant
