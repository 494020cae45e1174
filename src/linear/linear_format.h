// SPDX-License-Identifier: BSD-2-Clause
// Fixed-point formats of the bilinear scaler's tables, shared by the table
// builder and the kernels, and the two four-weight record rules every form of
// the general path follows.
//
//   m_pColIndex[i]   left-hand tap of output column i (a pixel number),
//                    where frames read lines by it (not through windows);
//                    for the general path padded to PaddedColumns(A) entries
//                    with the last column's index
//   m_pRowIndex[j]   upper tap of output row j (a line number)
//   m_pColTerms      general path: kColumnTermRuns planes of PaddedColumns(A)
//                    (the first kTermSplit only, where no kernel reads the rest)
//                    entries, the column's part of its records (below)
//   m_pRowTerms[j]   general path: the row fraction fy of output row j
//   m_pPixelWeight   horizontal-only path where the row kernel reads lines by
//                    m_pColIndex: weight pairs 2 * i, 2 * i + 1 in 4096ths for
//                    the taps c and c + 1, one set for every row
// (linear_frame.h has which blocks each configuration's frames read.)
//
// A four-weight record (w0, w1, w2, w3) weighs (r, c), (r, c + 1), (r + 1, c)
// and (r + 1, c + 1) in 256ths. It is a function of the column's fraction fx
// and the row's fraction fy (two-dimensional mapping) or of the column's pair
// in sixteenths and fy (panorama), so the tables keep only those and the
// records of a row are derived when it is scaled.
#pragma once

#include <cstdint>

namespace zant {

// This header's functions are static: kernel files compiled with an
// instruction set's flags include it (docs/design.md, "Adding an
// instruction set").

constexpr int kPositionBits = 16;  // 16.16 source positions of the uniform mappings
constexpr int32_t kPositionOne = 1 << kPositionBits;
constexpr uint32_t kLastFraction = 0xFFFF;  // forced on the last column and row

constexpr int kRecordBits = 8;  // four-weight records: the weights sum to 256 (panorama: 254..256)
constexpr int32_t kRecordOne = 1 << kRecordBits;

constexpr int kPairBits = 12;  // horizontal-only weight pairs: each pair sums to 4096
constexpr int32_t kPairOne = 1 << kPairBits;

constexpr int kPanoramaBits = 4;  // panorama column pairs (16 - f, f) in sixteenths

// Column terms, plane by plane:
//   two-dimensional  fx; ComplementTerm(fx)
//   panorama         16 c0; 16 c1
// and then the same two planes again reordered (SplitColumnTerms), built only
// where the combination that runs loads a block's even and odd columns into
// separate registers (LinearLayout::splitTerms). A reordered plane holds the
// even columns' entries, then the odd columns', each in column order: column
// i of `padded` (even) is entry SplitIndex(i, padded). A split form of any
// width, from any even column i, so finds the terms of its even columns in
// consecutive entries from i / 2 and of its odd ones from padded / 2 + i / 2.
// Word tap rows are reordered alike (WordTapIndex).
constexpr int32_t kColumnTermRuns = 4;
constexpr int32_t kTermFraction = 0, kTermComplement = 1;
constexpr int32_t kTermLeft = 0, kTermRight = 1;
constexpr int32_t kTermSplit = 2;  // plane kTermSplit + t is plane t reordered

static constexpr size_t SplitIndex(size_t i, size_t padded) { return (i % 2) * (padded / 2) + i / 2; }

// Fills the reordered planes from the first two, of `padded` entries each.
static inline void SplitColumnTerms(uint16_t* terms, int32_t padded)
{
    const size_t n = size_t(padded);
    for (size_t t = 0; t < size_t(kTermSplit); ++t)
        for (size_t i = 0; i < n; ++i) terms[(kTermSplit + t) * n + SplitIndex(i, n)] = terms[t * n + i];
}

// 0x10000 - fx where that fits 16 bits, 0xFFFF for fx = 0 (whose row kernels
// mend the difference where it matters; see BilinearRow in linear_rows_simd.h).
static constexpr uint16_t ComplementTerm(uint32_t fx) { return fx == 0 ? 0xFFFF : uint16_t(uint32_t(kPositionOne) - fx); }

// The row kinds the SIMD forms of the two-dimensional rule tell apart, each
// with its own sequence (BilinearRow in linear_rows_simd.h): the first row
// (fy = 0), the rows where fy mod 256 = 128, whose fx = 0 columns need the
// exact 0x10000 - fx, and the rest.
enum class RowKind { kFirst, kExact, kFast };
static constexpr RowKind RowKindOf(uint32_t fy)
{
    return fy == 0 ? RowKind::kFirst : (fy & 0xFF) == 0x80 ? RowKind::kExact : RowKind::kFast;
}

// The pair forms of two rows of one line pair: one for each pair of the
// fast and exact kinds, 2 * (row 0 exact) + (row 1 exact); -1 where either is
// the first row (fy = 0), which is combined on its own.
static constexpr int32_t PairFormOf(uint32_t fy0, uint32_t fy1)
{
    if (fy0 == 0 || fy1 == 0) return -1;
    return 2 * int32_t(RowKindOf(fy0) == RowKind::kExact) + int32_t(RowKindOf(fy1) == RowKind::kExact);
}

// A SIMD form's kernels come in one instance per row kind, over its row
// sequence Row<kind> (BilinearRow), and are chosen once per row here:
// Kernel<Row<kind>>::Run(fy, args...) for fy's kind.
template <template <RowKind> class Row, template <class> class Kernel, class... Args>
static inline void ForRowKind(uint32_t fy, Args... args)
{
    switch (RowKindOf(fy)) {
    case RowKind::kFirst:
        return Kernel<Row<RowKind::kFirst>>::Run(fy, args...);
    case RowKind::kExact:
        return Kernel<Row<RowKind::kExact>>::Run(fy, args...);
    case RowKind::kFast:
        return Kernel<Row<RowKind::kFast>>::Run(fy, args...);
    }
}

// Two rows of one line pair, dst0 at fy0 and dst1 at fy1, through the pair
// form of their kinds, Pair<Row<kind 0>, Row<kind 1>>::Run(fy0, fy1, dst0,
// dst1, args...); where PairFormOf gives the pair no form, each row on its
// own through ForRowKind<Row, Kernel>.
template <template <RowKind> class Row, template <class> class Kernel, template <class, class> class Pair,
          class... Args>
static inline void ForRowPair(uint32_t fy0, uint32_t fy1, uint8_t* dst0, uint8_t* dst1, Args... args)
{
    using Fast = Row<RowKind::kFast>;
    using Exact = Row<RowKind::kExact>;
    switch (PairFormOf(fy0, fy1)) {
    case 0:
        return Pair<Fast, Fast>::Run(fy0, fy1, dst0, dst1, args...);
    case 1:
        return Pair<Fast, Exact>::Run(fy0, fy1, dst0, dst1, args...);
    case 2:
        return Pair<Exact, Fast>::Run(fy0, fy1, dst0, dst1, args...);
    case 3:
        return Pair<Exact, Exact>::Run(fy0, fy1, dst0, dst1, args...);
    }
    ForRowKind<Row, Kernel>(fy0, dst0, args...);
    ForRowKind<Row, Kernel>(fy1, dst1, args...);
}

struct Record {
    uint16_t w[4];
};

// The two-dimensional rule, fx and fy in 0 .. 0xFFFF: each weight rounded half
// up to 256ths from a product of up to 33 bits,
//   w3 = (fx fy + 2^23) >> 24
//   w2 = ((0x10000 - fx) fy + 2^23) >> 24
//   w1 = (fx (0x10000 - fy) + 2^23) >> 24
// and where the three sum to more than 256 (257 at most) one is taken from
// w1, else from w2, else from w3; w0 = 256 - w1 - w2 - w3.
static inline Record BilinearRecord(uint64_t fx, uint64_t fy)
{
    constexpr uint64_t one = kPositionOne, round = uint64_t{1} << 23;
    uint32_t w3 = uint32_t((fx * fy + round) >> 24);
    uint32_t w2 = uint32_t(((one - fx) * fy + round) >> 24);
    uint32_t w1 = uint32_t((fx * (one - fy) + round) >> 24);
    if (w1 + w2 + w3 > uint32_t(kRecordOne)) {
        if (w1 != 0)
            --w1;
        else if (w2 != 0)
            --w2;
        else
            --w3;
    }
    return {{uint16_t(kRecordOne - w1 - w2 - w3), uint16_t(w1), uint16_t(w2), uint16_t(w3)}};
}

// The panorama rule: the column's pair (c0, c1) in sixteenths times the row's
// (65536 - fy, fy), truncated to 256ths; no correction, so a record sums to
// 254, 255 or 256.
static inline Record PanoramaRecord(uint32_t c0, uint32_t c1, uint32_t fy)
{
    const uint32_t gy = uint32_t(kPositionOne) - fy;
    return {{uint16_t((c0 * gy) >> 12), uint16_t((c1 * gy) >> 12), uint16_t((c0 * fy) >> 12),
             uint16_t((c1 * fy) >> 12)}};
}

}  // namespace zant
