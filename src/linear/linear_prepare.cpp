// SPDX-License-Identifier: BSD-2-Clause
// The prepare steps of the bilinear kernel sets and the blocks they build.
#include "linear/linear_prepare.h"

#include <type_traits>

#include "linear/linear_format.h"

namespace zant {

bool LinearTables::Allocate(const LinearMapping& m, const LinearLayout& layout)
{
    const LinearTableSizes n = LinearTableSizesFor(m.path, m.inW, m.width, m.height, layout);
    bool complete = true;
    const auto allocate = [&complete](auto& block, uint64_t count) {
        using T = typename std::remove_reference_t<decltype(block)>::element_type;
        if (count == 0) return;
        block = AllocElements<T>(count);
        complete = complete && block;
    };
    allocate(m_pColIndex, n.colIndex);
    allocate(m_pRowIndex, n.rowIndex);
    allocate(m_pPixelWeight, n.pixelWeight);
    allocate(m_pRightWeights, n.rightWeights);
    allocate(m_pColTerms, n.colTerms);
    allocate(m_pRowTerms, n.rowTerms);
    allocate(m_pColWindows, n.windows);
    allocate(m_pPackedWindows, n.packedWindows);
    allocate(m_pPairWindows, n.pairWindows);
    allocate(m_pQuadWindows, n.quadWindows);
    allocate(m_pSignedWindows, n.signedWindows);
    if (n.lineTaps != 0) {
        // The scratch from the block's first cache-line boundary (FirstCacheLine).
        m_pLineTaps = AllocAligned<uint8_t>(n.lineTaps + kCacheLineSlack);
        if (m_pLineTaps)
            std::memset(m_pLineTaps.get(), 0, size_t(n.lineTaps + kCacheLineSlack));
        else
            complete = false;
    }
    m_layout = layout;
    return complete;
}

void LinearTables::FillColumns(const LinearMapping& m)
{
    const LinearTableSizes n = LinearTableSizesFor(m.path, m.inW, m.width, m.height, m_layout);
    if (m_pPixelWeight) {
        BuildHorizontalPairs(m.inW, m.width, m_pColIndex.get(), m_pPixelWeight.get());
    } else {
        for (uint64_t i = 0; i < n.colIndex; ++i) m_pColIndex[i] = m[int32_t(i)];
    }
    for (uint64_t i = 0; i < n.rightWeights; ++i) m_pRightWeights[i] = m.At(int32_t(i)).second;
    if (!m_pColTerms) return;
    uint16_t* const terms = m_pColTerms.get();
    const size_t plane = size_t(m.padded);
    for (int32_t i = 0; i < m.padded; ++i) {
        const LinearColumn c = m.At(i);
        terms[size_t(i)] = c.first;           // kTermFraction, kTermLeft
        terms[plane + size_t(i)] = c.second;  // kTermComplement, kTermRight
    }
    if (m_layout.splitTerms) SplitColumnTerms(terms, m.padded);
}

namespace {

// Allocates the layout's blocks and fills their column side.
LinearPrepared Lay(const LinearMapping& m, LinearTables& t, const LinearLayout& layout)
{
    if (!t.Allocate(m, layout)) return LinearPrepared::kNoMemory;
    t.FillColumns(m);
    return LinearPrepared::kServed;
}

}  // namespace

LinearPrepared PrepareNone(const LinearMapping&, LinearTables&) { return LinearPrepared::kDeclined; }

namespace {

// Whether a layout of byte tap rows has the reordered terms: on the general
// path, where the step's set asks for them.
bool SplitTermsFor(const LinearMapping& m, bool splitTerms) { return splitTerms && m.path == LinearPath::kGeneral; }

// Packed windows of the fewest groups that fit, with byte tap rows and the
// reordered terms on the general path.
LinearPrepared LayPackedWindows(const LinearMapping& m, LinearTables& t)
{
    for (int32_t groups = 1; groups <= kPackedGroupsMost; groups *= 2) {
        if (!BuildPackedWindows(m, m.padded, m.inW, groups, nullptr)) continue;
        const LinearPrepared laid =
            Lay(m, t, LinearLayout{.packedGroups = groups, .splitTerms = SplitTermsFor(m, true)});
        if (laid == LinearPrepared::kServed) BuildPackedWindows(m, m.padded, m.inW, groups, t.m_pPackedWindows.get());
        return laid;
    }
    return LinearPrepared::kDeclined;
}

// Column windows of 16 columns, else of 8, with byte tap rows; the reordered
// terms too on the general path where splitTerms. Where signedTaps, signed
// windows (full, else narrow) and signed pair rows on the general path where
// they fit.
LinearPrepared LayColumnWindows(const LinearMapping& m, LinearTables& t, bool splitTerms, bool signedTaps = false)
{
    for (const int32_t columns : {kWindowColumns, kNarrowColumns}) {
        if (!signedTaps || m.path != LinearPath::kGeneral || !BuildSignedWindows(m, m.padded, columns, nullptr))
            continue;
        const LinearPrepared laid = Lay(m, t, LinearLayout{.windowColumns = columns, .signedTaps = true});
        if (laid == LinearPrepared::kServed) BuildSignedWindows(m, m.padded, columns, t.m_pSignedWindows.get());
        return laid;
    }
    for (const int32_t columns : {kWindowColumns, kNarrowColumns}) {
        if (!BuildColumnWindows(m, m.padded, columns, nullptr)) continue;
        const LinearPrepared laid =
            Lay(m, t, LinearLayout{.windowColumns = columns, .splitTerms = SplitTermsFor(m, splitTerms)});
        if (laid == LinearPrepared::kServed) BuildColumnWindows(m, m.padded, columns, t.m_pColWindows.get());
        return laid;
    }
    return LinearPrepared::kDeclined;
}

}  // namespace

LinearPrepared PrepareSplitPackedWindows(const LinearMapping& m, LinearTables& t) { return LayPackedWindows(m, t); }

LinearPrepared PrepareColumnWindows(const LinearMapping& m, LinearTables& t) { return LayColumnWindows(m, t, false); }

namespace {

// The horizontal-only mapping's a1 of column i, as BuildPairWindows reads it.
struct RightWeightsOf {
    const LinearMapping& m;
    uint16_t operator[](int32_t i) const { return m.At(i).second; }
};

}  // namespace

namespace {

// Pair windows on the horizontal-only path where they fit, otherwise the
// column windows, with the reordered terms too on the general path where
// splitTerms.
LinearPrepared LayPairWindows(const LinearMapping& m, LinearTables& t, bool splitTerms, bool signedTaps)
{
    const RightWeightsOf weights{m};
    if (m.path != LinearPath::kHorizontal || !BuildPairWindows(m, weights, m.padded, nullptr))
        return LayColumnWindows(m, t, splitTerms, signedTaps);
    const LinearPrepared laid = Lay(m, t, LinearLayout{.pairWindows = true});
    if (laid == LinearPrepared::kServed) BuildPairWindows(m, weights, m.padded, t.m_pPairWindows.get());
    return laid;
}

}  // namespace

LinearPrepared PreparePairWindows(const LinearMapping& m, LinearTables& t) { return LayPairWindows(m, t, true, false); }

LinearPrepared PreparePairOrColumnWindows(const LinearMapping& m, LinearTables& t)
{
    return LayPairWindows(m, t, false, true);
}

namespace {

// Quad windows on the general path, with byte tap rows; the reordered terms
// too where splitTerms.
LinearPrepared LayQuadWindows(const LinearMapping& m, LinearTables& t, bool splitTerms)
{
    if (m.path != LinearPath::kGeneral || !BuildQuadWindows(m, m.padded, m.inW, nullptr))
        return LinearPrepared::kDeclined;
    const LinearPrepared laid = Lay(m, t, LinearLayout{.quadWindows = true, .splitTerms = splitTerms});
    if (laid == LinearPrepared::kServed) BuildQuadWindows(m, m.padded, m.inW, t.m_pQuadWindows.get());
    return laid;
}

}  // namespace

LinearPrepared PrepareQuadWindows(const LinearMapping& m, LinearTables& t) { return LayQuadWindows(m, t, false); }

LinearPrepared PrepareSplitQuadWindows(const LinearMapping& m, LinearTables& t) { return LayQuadWindows(m, t, true); }

LinearPrepared PrepareIndexedBytes(const LinearMapping& m, LinearTables& t) { return Lay(m, t, LinearLayout{}); }

LinearPrepared PrepareSplitIndexedBytes(const LinearMapping& m, LinearTables& t)
{
    return Lay(m, t, LinearLayout{.splitTerms = SplitTermsFor(m, true)});
}

LinearPrepared PrepareIndexedWords(const LinearMapping& m, LinearTables& t)
{
    const bool general = m.path == LinearPath::kGeneral;
    return Lay(m, t, LinearLayout{.wordTaps = general, .splitTerms = general});
}

}  // namespace zant
