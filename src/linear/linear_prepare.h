// SPDX-License-Identifier: BSD-2-Clause
// Preparation of a bilinear configuration (see "preparation" in
// linear_kernels.h): the mapping a prepare step reads, the blocks it builds,
// the steps the kernel sets register, and the window builders they share.
//
// A step that serves a configuration lays out how its frames read the lines
// (LinearLayout), allocates exactly the blocks of that layout
// (LinearTableSizesFor) and fills the column side of them; the scaler then
// builds the row tables. A step declines before it allocates anything.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/panorama.h"
#include "linear/linear_frame.h"
#include "linear/linear_kernels.h"
#include "platform/platform.h"

namespace zant {

// One output column of a mapping: its left-hand tap and the two 16-bit values
// the tables keep of it, on the horizontal-only path its weight pair (a0, a1)
// in 4096ths, on the general path its column terms of planes 0 and 1
// (linear_format.h).
struct LinearColumn {
    uint32_t index;
    uint16_t first, second;
};

// The columns of a horizontal-only or general configuration. Column i of the
// padded columns past the width is the last column again.
struct LinearMapping {
    LinearPath path;  // kHorizontal or kGeneral
    bool panorama;    // general path: the plan's panorama mapping, else the two-dimensional one
    int32_t inW, inH;
    int32_t width, height;  // the active area
    int32_t padded;         // PaddedColumns(width)
    int32_t xstep;          // the two-dimensional mapping's 16.16 column step
    const PanoramaMap* map;  // the panorama mapping, where panorama

    LinearColumn At(int32_t i) const;
    // The left-hand tap of column i, as the window builders read an index table.
    uint32_t operator[](int32_t i) const { return At(i).index; }
};

// The blocks of one configuration, each only where its frames read it.
struct LinearTables {
    ElementArray<uint32_t> m_pColIndex;
    ElementArray<uint32_t> m_pRowIndex;
    ElementArray<uint16_t> m_pPixelWeight;   // the weight pairs of the horizontal row kernel
    ElementArray<uint16_t> m_pRightWeights;  // the pairs' a1 where the horizontal-only path reads lines through windows
    ElementArray<uint16_t> m_pColTerms;
    ElementArray<uint16_t> m_pRowTerms;
    AlignedArray<uint8_t> m_pLineTaps;
    ElementArray<ColumnWindow> m_pColWindows;
    ElementArray<PackedWindow> m_pPackedWindows;
    ElementArray<PairWindow> m_pPairWindows;
    ElementArray<QuadWindows> m_pQuadWindows;
    ElementArray<SignedWindow> m_pSignedWindows;
    LinearLayout m_layout;

    // Allocates the blocks of the layout for the mapping, the scratch
    // cleared (the windows load the split planes' padding but never use it;
    // every byte a kernel loads is defined), and keeps the layout; false
    // where a block cannot be had.
    bool Allocate(const LinearMapping& mapping, const LinearLayout& layout);
    // Fills the column tables among the blocks from the mapping: the index
    // table, the weight pairs, the right weights, the column terms (and their
    // reordered planes where the layout has them).
    void FillColumns(const LinearMapping& mapping);
};

// The prepare steps the kernel sets register.
LinearPrepared PrepareNone(const LinearMapping& mapping, LinearTables& tables);  // declines every configuration
// Packed windows of the fewest groups a block that hold the taps (1, 2 or 4:
// one for every enlargement, two for equal widths and reductions up to about
// 2, four up to about 4); declines where none do. Byte tap rows, and the
// reordered terms too on the general path.
LinearPrepared PrepareSplitPackedWindows(const LinearMapping& mapping, LinearTables& tables);
// Column windows of kWindowColumns columns where they hold every block's taps
// (enlargements), else of kNarrowColumns (reductions up to about 2); declines
// where neither do. Byte tap rows, plain terms.
LinearPrepared PrepareColumnWindows(const LinearMapping& mapping, LinearTables& tables);
// On the horizontal-only path pair windows (PairWindow) where they hold
// every block's taps, for rows filtered straight from the split line;
// otherwise the column windows with the reordered terms too on the general
// path, for a combination that loads a block's even and odd columns from
// byte tap rows into separate registers.
LinearPrepared PreparePairWindows(const LinearMapping& mapping, LinearTables& tables);
// The same pair windows, otherwise as PrepareColumnWindows, but signed
// windows and signed pair rows (SignedTapIndex) on the general path where
// they fit.
LinearPrepared PreparePairOrColumnWindows(const LinearMapping& mapping, LinearTables& tables);
// Quad windows on the general path where they hold every window's taps
// (reductions up to about 4.3, lines of kQuadWindowBytes bytes or more);
// declines elsewhere. Byte tap rows, plain terms; or the reordered terms too.
LinearPrepared PrepareQuadWindows(const LinearMapping& mapping, LinearTables& tables);
LinearPrepared PrepareSplitQuadWindows(const LinearMapping& mapping, LinearTables& tables);
// The column index table, with byte tap rows and plain terms, with byte tap
// rows and the reordered terms too on the general path, or with word tap rows
// and the reordered terms too (a combination that loads a block's even and
// odd columns into separate registers); never declines.
LinearPrepared PrepareIndexedBytes(const LinearMapping& mapping, LinearTables& tables);
LinearPrepared PrepareSplitIndexedBytes(const LinearMapping& mapping, LinearTables& tables);
LinearPrepared PrepareIndexedWords(const LinearMapping& mapping, LinearTables& tables);

// The window builders, over any table of the padded columns' indices
// (colIndex[i], i < padded): a pointer, or a mapping. With windows null they
// only tell whether the windows fit. Static, as the helpers of
// linear_kernels.h they call are.
//
// The windows of `columns` columns (kWindowColumns or kNarrowColumns),
// padded / columns of them; false where some block's taps do not fit one
// window.
// The source indices of block b's `columns` columns, their lowest and highest
// and the first chroma macropixel, from which every window form's offsets are
// counted.
struct BlockSpan {
    uint32_t c[kWindowColumns];  // the first `columns` used, the rest 0
    uint32_t low, high, chromaBase;
};
template <class Index>
static BlockSpan BlockSpanOf(const Index& colIndex, int32_t b, int32_t columns)
{
    BlockSpan s = {};
    for (int32_t k = 0; k < columns; ++k) s.c[k] = colIndex[b * columns + k];
    s.low = *std::min_element(s.c, s.c + columns);
    s.high = *std::max_element(s.c, s.c + columns);
    s.chromaBase = s.low / 2;
    return s;
}

template <class Index>
static bool BuildColumnWindows(const Index& colIndex, int32_t padded, int32_t columns, ColumnWindow* windows)
{
    bool fits = true;
    for (int32_t b = 0; b < padded / columns; ++b) {
        const BlockSpan span = BlockSpanOf(colIndex, b, columns);
        const uint32_t* c = span.c;
        const uint32_t low = span.low, high = span.high, chromaBase = span.chromaBase;
        // Y(c + 1) comes from the window at lumaBase + 1 with c's offset, and
        // the second chroma macropixel of the highest index is (high + 1) / 2.
        fits = fits && high - low < 16 && (high + 1) / 2 - chromaBase < 16;
        if (!windows) continue;
        ColumnWindow& w = windows[b];
        w.lumaBase = low;
        w.chromaBase = chromaBase;
        for (int32_t k = 0; k < kWindowColumns; ++k) {
            const bool used = k < columns;
            w.luma[k] = used ? uint8_t((c[k] - low) & 15) : 0x80;
            w.first[k] = used ? uint8_t((c[k] / 2 - chromaBase) & 15) : 0x80;
            w.second[k] = used ? uint8_t(((c[k] + 1) / 2 - chromaBase) & 15) : 0x80;
        }
    }
    return fits;
}

// The pair offsets of padded / columns blocks of `columns` columns
// (kWindowColumns or kNarrowColumns), as the pair and the signed windows hold
// them: put(b, bases, k, offsets) for column k of block b where windows are
// built (build), the offsets those of Y(c), Y(c + 1), the first and the
// second chroma macropixel from the block's bases; false where some block's
// taps do not fit.
struct PairBases {
    uint32_t luma, chroma;
};
template <class Index, class Put>
static bool ForPairOffsets(const Index& colIndex, int32_t padded, int32_t columns, bool build, Put&& put)
{
    bool fits = true;
    for (int32_t b = 0; b < padded / columns; ++b) {
        const BlockSpan span = BlockSpanOf(colIndex, b, columns);
        const uint32_t* c = span.c;
        const uint32_t low = span.low, high = span.high, chromaBase = span.chromaBase;
        // From Y(low) to Y(high + 1), and the second chroma macropixel of high.
        fits = fits && high + 1 - low < 16 && (high + 1) / 2 - chromaBase < 16;
        if (!build) continue;
        for (int32_t k = 0; k < columns; ++k) {
            const uint8_t offsets[4] = {uint8_t((c[k] - low) & 15), uint8_t((c[k] + 1 - low) & 15),
                                        uint8_t((c[k] / 2 - chromaBase) & 15),
                                        uint8_t(((c[k] + 1) / 2 - chromaBase) & 15)};
            put(b, PairBases{low, chromaBase}, k, offsets);
        }
    }
    return fits;
}

// The pair windows of padded / kWindowColumns blocks, the columns' a1 taken
// from rightWeights[i]; false where some block's taps do not fit.
template <class Index, class Weights>
static bool BuildPairWindows(const Index& colIndex, const Weights& rightWeights, int32_t padded, PairWindow* windows)
{
    return ForPairOffsets(colIndex, padded, kWindowColumns, windows != nullptr,
                          [&](int32_t b, PairBases bases, int32_t k, const uint8_t (&offsets)[4]) {
                              PairWindow& w = windows[b];
                              w.lumaBase = bases.luma;
                              w.chromaBase = bases.chroma;
                              const int32_t parity = k % 2, word = k / 2;
                              w.luma[parity][2 * word] = offsets[0];
                              w.luma[parity][2 * word + 1] = offsets[1];
                              w.chroma[parity][2 * word] = offsets[2];
                              w.chroma[parity][2 * word + 1] = offsets[3];
                              w.rightWeight[parity][word] = uint16_t(rightWeights[b * kWindowColumns + k]);
                          });
}

// The signed windows of padded / kWindowColumns blocks, full (columns =
// kWindowColumns) or narrow (kNarrowColumns); false where some block's or
// half block's taps do not fit.
template <class Index>
static bool BuildSignedWindows(const Index& colIndex, int32_t padded, int32_t columns, SignedWindow* windows)
{
    return ForPairOffsets(colIndex, padded, columns, windows != nullptr,
                          [&](int32_t b, PairBases bases, int32_t k, const uint8_t (&offsets)[4]) {
                              const int32_t column = b * columns + k;  // in the row
                              SignedWindow& w = windows[column / kWindowColumns];
                              const int32_t at = column % kWindowColumns;
                              for (int32_t half = 0; half < 2; ++half)
                                  if (columns == kWindowColumns || half == at / kNarrowColumns) {
                                      w.lumaBase[half] = bases.luma;
                                      w.chromaBase[half] = bases.chroma;
                                  }
                              w.luma[2 * at] = offsets[0];
                              w.luma[2 * at + 1] = offsets[1];
                              w.chroma[2 * at] = offsets[2];
                              w.chroma[2 * at + 1] = offsets[3];
                          });
}

// The packed windows of a line of sourceWidth pixels, PackedWindowCount(padded)
// of them, in `groups` groups per block; false where some group's taps do not
// fit one window. Columns past `padded` in the last block take luma 0 and are
// never stored.
template <class Index>
static bool BuildPackedWindows(const Index& colIndex, int32_t padded, int32_t sourceWidth, int32_t groups,
                               PackedWindow* windows)
{
    const int64_t lineBytes = 2 * int64_t{sourceWidth};
    // A multiple of 4, as sourceWidth is even.
    const int64_t lastBase = lineBytes >= kPackedWindowBytes ? lineBytes - kPackedWindowBytes : 0;
    const int32_t groupColumns = kPackedColumns / groups;
    bool fits = true;
    for (int32_t b = 0; b < int32_t(PackedWindowCount(padded)); ++b) {
        if (windows) std::memset(&windows[b], 0, sizeof windows[b]);
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t first = b * kPackedColumns + g * groupColumns;
            const int32_t end = std::min(padded, first + groupColumns);
            if (first >= end) break;
            uint32_t low = colIndex[first];
            for (int32_t i = first; i < end; ++i) low = std::min(low, uint32_t(colIndex[i]));
            // The first byte of low's macropixel, or the last window inside the line.
            const int64_t base = std::min(4 * int64_t{low / 2}, lastBase);
            if (windows) windows[b].base[g] = uint32_t(base);
            for (int32_t i = first; i < end; ++i) {
                // From U(first) at (y0 & ~3) | 1 >= 0 (base <= 2 c) to V(second) at (y0 + 2) | 3.
                const int64_t y0 = 2 * int64_t{colIndex[i]} - base;
                fits = fits && ((y0 + 2) | 3) < kPackedWindowBytes;
                if (windows) windows[b].luma[i - b * kPackedColumns] = uint8_t(y0 & (kPackedWindowBytes - 1));
            }
        }
    }
    return fits;
}

// The quad windows of a line of sourceWidth pixels, padded / kColumnBlock
// blocks of them; false where the line is shorter than a window or some
// window's taps do not fit it. A window starts on the macropixel of its lowest
// index, or where the last window of the line starts.
template <class Index>
static bool BuildQuadWindows(const Index& colIndex, int32_t padded, int32_t sourceWidth, QuadWindows* windows)
{
    const int64_t lineBytes = 2 * int64_t{sourceWidth};
    if (lineBytes < kQuadWindowBytes) return false;
    bool fits = true;
    for (int32_t b = 0; b < padded / kColumnBlock; ++b)
        for (int32_t k = 0; k < kQuadsPerBlock; ++k) {
            const int32_t first = b * kColumnBlock + k * kQuadColumns;
            uint32_t low = colIndex[first];
            for (int32_t j = 1; j < kQuadColumns; ++j) low = std::min(low, uint32_t(colIndex[first + j]));
            // A multiple of 4, as sourceWidth is even.
            const int64_t base = std::min(4 * int64_t{low / 2}, lineBytes - kQuadWindowBytes);
            if (windows) windows[b].base[k] = uint32_t(base);
            for (int32_t j = 0; j < kQuadColumns; ++j) {
                // From U(first) at (y0 & ~3) | 1 >= 0 to V(second) at ((y0 + 2) & ~3) | 3.
                const int64_t y0 = 2 * int64_t{colIndex[first + j]} - base;
                fits = fits && ((y0 + 2) | 3) < kQuadWindowBytes;
                if (!windows) continue;
                uint8_t* const o = windows[b].offsets[k];
                o[j] = uint8_t(y0 & (kQuadWindowBytes - 1));
                o[kQuadColumns + j] = uint8_t((y0 + 2) & (kQuadWindowBytes - 1));
                o[2 * kQuadColumns + j] = uint8_t(((y0 & ~3) | 1) & (kQuadWindowBytes - 1));
                o[3 * kQuadColumns + j] = uint8_t((((y0 + 2) & ~3) | 1) & (kQuadWindowBytes - 1));
            }
        }
    return fits;
}

}  // namespace zant
