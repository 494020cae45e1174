// SPDX-License-Identifier: BSD-2-Clause
// The bilinear scaler's build step (CLinearScaler::Build): the path, the
// blocks it reads, and BuildLinearTables, which fills the index tables and
// weight terms of that path (linear_frame.h).
//
// Common start: the steps are 16.16 source distances between neighbouring
// output pixels, ((in - 1) << 16) / (out - 1) as 64-bit quotients; positions
// accumulate them in 32 bits (wrapping), index = position >> 16 (arithmetic),
// fraction = its low 16 bits. The last row's index is forced to in_h - 2.
//
// Then one of three mappings:
//   panorama (the plan's)          column taps in sixteenths from the panorama
//                                   mapping; records (c0, c1) x (1 - fy, fy) truncated
//   horizontal-only path            weight pairs in 4096ths, one per column,
//                                   position computed afresh per column
//   two-dimensional (otherwise)     records in 256ths from (fx, fy), each weight
//                                   rounded half up, the sum corrected from 257 to 256
// The last column and row take index in - 2 and fraction 0xFFFF, so their
// weight is on the last source pixel and line whatever the step's rounding.
// The records themselves are derived per row by the kernels from the column
// terms and the row fractions built here (linear_format.h).
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "common/panorama.h"
#include "linear/linear_format.h"
#include "linear/linear_frame.h"
#include "linear/linear_scaler.h"

namespace zant {

namespace {

int32_t Step(int64_t in, int64_t out) { return static_cast<int32_t>(((in - 1) * kPositionOne) / (out - 1)); }

int32_t IndexOf(uint32_t position) { return static_cast<int32_t>(position) >> kPositionBits; }

// Fraction of row or column k of count, from the accumulated position.
uint32_t FractionOf(uint32_t position, int32_t k, int32_t count)
{
    return k == count - 1 ? kLastFraction : (position & 0xFFFFu);
}

struct Sizes {
    int32_t inW, inH, width, height;
};

void BuildRows(const Sizes& s, uint32_t* rowIndex, uint16_t* rowTerms)
{
    const int32_t ystep = Step(s.inH, s.height);
    uint32_t position = 0;
    for (int32_t j = 0; j < s.height; ++j, position += uint32_t(ystep)) {
        rowIndex[j] = uint32_t(IndexOf(position));
        if (rowTerms) rowTerms[j] = uint16_t(FractionOf(position, j, s.height));
    }
    rowIndex[s.height - 1] = uint32_t(s.inH - 2);
}

// The padding columns past the active width, which repeat the last column,
// and the reordered planes of the column terms where the kernels read them.
void PadColumns(const Sizes& s, uint32_t* colIndex, uint16_t* terms, bool split)
{
    const int32_t padded = PaddedColumns(s.width);
    for (int32_t i = s.width; i < padded; ++i) {
        colIndex[i] = colIndex[s.width - 1];
        for (int32_t t = 0; t < kTermSplit; ++t) terms[t * padded + i] = terms[t * padded + s.width - 1];
    }
    if (split) SplitColumnTerms(terms, padded);
}

void BuildTwoDimensional(const Sizes& s, uint32_t* colIndex, uint16_t* terms, bool split)
{
    const int32_t xstep = Step(s.inW, s.width);
    const int32_t padded = PaddedColumns(s.width);
    uint32_t position = 0;
    for (int32_t i = 0; i < s.width; ++i, position += uint32_t(xstep)) {
        colIndex[i] = uint32_t(IndexOf(position));
        const uint32_t fx = FractionOf(position, i, s.width);
        terms[kTermFraction * padded + i] = uint16_t(fx);
        terms[kTermComplement * padded + i] = ComplementTerm(fx);
    }
    colIndex[s.width - 1] = uint32_t(s.inW - 2);
    PadColumns(s, colIndex, terms, split);
}

}  // namespace

void BuildHorizontalPairs(int32_t inW, int32_t width, uint32_t* colIndex, uint16_t* pairs)
{
    const Sizes s{inW, 0, width, 0};
    for (int32_t i = 0; i < s.width - 1; ++i) {
        const int64_t p = (int64_t{i} * (s.inW - 1) * kPairOne) / (s.width - 1);
        const auto f = uint16_t(p & (kPairOne - 1));
        pairs[2 * size_t(i)] = uint16_t(kPairOne - f);
        pairs[2 * size_t(i) + 1] = f;
        colIndex[i] = uint32_t(static_cast<int32_t>(p) >> kPairBits);
    }
    colIndex[s.width - 1] = uint32_t(s.inW - 2);
    pairs[2 * size_t(s.width) - 2] = 0;
    pairs[2 * size_t(s.width) - 1] = uint16_t(kPairOne);
}

namespace {

void BuildPanorama(const Sizes& s, const PanoramaMap& map, uint32_t* colIndex, uint16_t* terms, bool split)
{
    const int32_t padded = PaddedColumns(s.width);
    for (int32_t i = 0; i < s.width; ++i) {
        const PanoramaColumn column = PanoramaColumnAt(map, i);
        colIndex[i] = uint32_t(column.index);
        terms[kTermLeft * padded + i] = uint16_t(column.c0 << kPanoramaBits);
        terms[kTermRight * padded + i] = uint16_t(column.c1 << kPanoramaBits);
    }
    PadColumns(s, colIndex, terms, split);
}

}  // namespace

bool BuildColumnWindows(const uint32_t* colIndex, int32_t padded, int32_t columns, ColumnWindow* windows)
{
    bool fits = true;
    for (int32_t b = 0; b < padded / columns; ++b) {
        const uint32_t* c = colIndex + b * columns;
        uint32_t low = c[0], high = c[0];
        for (int32_t k = 1; k < columns; ++k) {
            low = c[k] < low ? c[k] : low;
            high = c[k] > high ? c[k] : high;
        }
        ColumnWindow& w = windows[b];
        w.lumaBase = low;
        w.chromaBase = low / 2;
        // Y(c + 1) comes from the window at lumaBase + 1 with c's offset, and
        // the second chroma macropixel of the highest index is (high + 1) / 2.
        fits = fits && high - low < 16 && (high + 1) / 2 - w.chromaBase < 16;
        for (int32_t k = 0; k < kWindowColumns; ++k) {
            const bool used = k < columns;
            w.luma[k] = used ? uint8_t((c[k] - low) & 15) : 0x80;
            w.first[k] = used ? uint8_t((c[k] / 2 - w.chromaBase) & 15) : 0x80;
            w.second[k] = used ? uint8_t(((c[k] + 1) / 2 - w.chromaBase) & 15) : 0x80;
        }
    }
    return fits;
}

bool BuildPackedWindows(const uint32_t* colIndex, int32_t padded, int32_t sourceWidth, int32_t groups,
                        PackedWindow* windows)
{
    const int64_t lineBytes = 2 * int64_t{sourceWidth};
    // A multiple of 4, as sourceWidth is even.
    const int64_t lastBase = lineBytes >= kPackedWindowBytes ? lineBytes - kPackedWindowBytes : 0;
    const int32_t groupColumns = kPackedColumns / groups;
    bool fits = true;
    for (int32_t b = 0; b < int32_t(PackedWindowCount(padded)); ++b) {
        PackedWindow& w = windows[b];
        std::memset(&w, 0, sizeof w);
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t first = b * kPackedColumns + g * groupColumns;
            const int32_t end = std::min(padded, first + groupColumns);
            if (first >= end) break;
            uint32_t low = colIndex[first];
            for (int32_t i = first; i < end; ++i) low = std::min(low, colIndex[i]);
            // The first byte of low's macropixel, or the last window inside the line.
            const int64_t base = std::min(4 * int64_t{low / 2}, lastBase);
            w.base[g] = uint32_t(base);
            for (int32_t i = first; i < end; ++i) {
                // From U(first) at (y0 & ~3) | 1 >= 0 (base <= 2 c) to V(second) at (y0 + 2) | 3.
                const int64_t y0 = 2 * int64_t{colIndex[i]} - base;
                fits = fits && ((y0 + 2) | 3) < kPackedWindowBytes;
                w.luma[i - b * kPackedColumns] = uint8_t(y0 & (kPackedWindowBytes - 1));
            }
        }
    }
    return fits;
}

namespace {

// The widest windows that fit, where the kernels' window forms pay; 0 for the gather.
int32_t ChooseWindows(const uint32_t* colIndex, int32_t padded, ColumnWindow* windows, const LinearKernels& k)
{
    if (!k.windowsPay) return 0;
    for (const int32_t columns : {kWindowColumns, kNarrowColumns})
        if (BuildColumnWindows(colIndex, padded, columns, windows)) return columns;
    return 0;
}

// The fewest groups per block whose packed-line windows fit, where the
// kernels' packed-line form pays; 0 where it does not serve.
int32_t ChoosePackedWindows(const uint32_t* colIndex, int32_t padded, int32_t inW, PackedWindow* windows,
                            const LinearKernels& k)
{
    if (!k.packedWindowsPay) return 0;
    for (int32_t groups = 1; groups <= kPackedGroupsMost; groups *= 2)
        if (BuildPackedWindows(colIndex, padded, inW, groups, windows)) return groups;
    return 0;
}

// The line expansion of the horizontal-only and general paths: the packed
// line's windows where they serve, else the split line's, else none.
void ChooseExpansion(LinearFrame& f, const uint32_t* colIndex, PackedWindow* packed, ColumnWindow* windows,
                     const LinearKernels& k)
{
    f.packedGroups = ChoosePackedWindows(colIndex, f.padded, f.inW, packed, k);
    if (f.packedGroups == 0) f.windowColumns = ChooseWindows(colIndex, f.padded, windows, k);
}

}  // namespace

bool CLinearScaler::Build(const Plan& plan, const LinearKernels& kernels, FillBlackFn fillBlack)
{
    Release();
    m_kernels = kernels;
    m_fillBlack = fillBlack;
    m_border = ActiveAreaBorder(plan);
    m_linearFrame.path =
        ChooseLinearPath(plan.inWidth, plan.inHeight, plan.activeWidth, plan.activeHeight, plan.panorama != 0);
    // The path's own tables, each only where the path reads it.
    const LinearTableSizes n =
        LinearTableSizesFor(m_linearFrame.path, plan.inWidth, plan.activeWidth, plan.activeHeight, m_kernels);
    bool complete = true;
    const auto allocate = [&complete](auto& table, uint64_t count) {
        using T = typename std::remove_reference_t<decltype(table)>::element_type;
        if (count == 0) return;
        table = AllocElements<T>(count);
        complete = complete && table;
    };
    allocate(m_pColIndex, n.colIndex);
    allocate(m_pRowIndex, n.rowIndex);
    allocate(m_pPixelWeight, n.pixelWeight);
    allocate(m_pRightWeights, n.rightWeights);
    allocate(m_pColTerms, n.colTerms);
    allocate(m_pRowTerms, n.rowTerms);
    allocate(m_pColWindows, n.windows);
    allocate(m_pPackedWindows, n.packedWindows);
    if (n.lineTaps) {
        m_pLineTaps = AllocAligned<uint8_t>(n.lineTaps + kCacheLineSlack);
        complete = complete && m_pLineTaps;
    }
    if (!complete) {
        Release();
        return false;
    }
    BuildLinearTables(plan);
    m_bBuilt = true;
    return true;
}

void CLinearScaler::Release()
{
    m_bBuilt = false;
    m_pColIndex.reset();
    m_pRowIndex.reset();
    m_pPixelWeight.reset();
    m_pRightWeights.reset();
    m_pColTerms.reset();
    m_pRowTerms.reset();
    m_pColWindows.reset();
    m_pPackedWindows.reset();
    m_pLineTaps.reset();
}

void CLinearScaler::BuildLinearTables(const Plan& plan)
{
    const Sizes s{plan.inWidth, plan.inHeight, plan.activeWidth, plan.activeHeight};
    uint32_t* const colIndex = m_pColIndex.get();
    uint16_t* const pairs = m_pPixelWeight.get();
    uint16_t* const rightWeights = m_pRightWeights.get();
    uint16_t* const colTerms = m_pColTerms.get();
    LinearFrame& f = m_linearFrame;
    f.panorama = false;
    f.inW = s.inW;
    f.inH = s.inH;
    f.width = s.width;
    f.height = s.height;
    f.padded = PaddedColumns(s.width);
    f.colIndex = colIndex;
    f.rowIndex = m_pRowIndex.get();
    f.pixelWeight = pairs;
    f.rightWeights = rightWeights;
    f.colTerms = colTerms;
    f.rowTerms = m_pRowTerms.get();
    f.lineTaps = m_pLineTaps ? FirstCacheLine(m_pLineTaps.get()) : nullptr;
    f.windows = m_pColWindows.get();
    f.windowColumns = 0;
    f.packedWindows = m_pPackedWindows.get();
    f.packedGroups = 0;
    f.streamOutput = f.path == LinearPath::kGeneral && StreamsOutput(s.width, s.height) &&
                     m_kernels.combineLinesStreaming != nullptr;
    f.kernels = &m_kernels;

    if (f.path == LinearPath::kHorizontal) {
        BuildHorizontalPairs(s.inW, s.width, colIndex, pairs);
        if (!m_kernels.windowsPay) return;  // the row kernel reads the pairs alone
        for (int32_t i = 0; i < f.padded; ++i) {
            const int32_t column = i < s.width ? i : s.width - 1;
            colIndex[i] = colIndex[column];
            rightWeights[i] = pairs[2 * size_t(column) + 1];
        }
        ChooseExpansion(f, colIndex, m_pPackedWindows.get(), m_pColWindows.get(), m_kernels);
        f.streamOutput = f.packedGroups != 0 && StreamsOutput(s.width, s.height) &&
                         m_kernels.horizontalPackedStreaming != nullptr;
        std::memset(f.lineTaps, 0, LineTapBytes(s.inW, s.width, false));
        return;
    }
    if (f.path != LinearPath::kGeneral) return;  // the fixed-ratio and copy paths read no table

    BuildRows(s, m_pRowIndex.get(), m_pRowTerms.get());
    // The planner chose the mapping only where it is defined and every column
    // index lies in the row.
    f.panorama = plan.panorama != 0;
    if (f.panorama)
        BuildPanorama(s, plan.panoramaMap, colIndex, colTerms, m_kernels.readsSplitTerms);
    else
        BuildTwoDimensional(s, colIndex, colTerms, m_kernels.readsSplitTerms);
    ChooseExpansion(f, colIndex, m_pPackedWindows.get(), m_pColWindows.get(), m_kernels);
    // The split planes' padding is loaded by the windows but never used; it
    // is cleared once so that every byte a kernel loads is defined.
    std::memset(f.lineTaps, 0, LineTapBytes(s.inW, s.width, m_kernels.wordTaps));
}

}  // namespace zant
