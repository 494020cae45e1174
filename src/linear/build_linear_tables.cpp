// SPDX-License-Identifier: BSD-2-Clause
// The bilinear scaler's build step (CLinearScaler::Build): the path, the
// prepare step of the kernel set that serves it, which builds the column side
// of exactly the blocks its frames read (linear_prepare.h), and
// BuildLinearTables, which builds the row tables and the frame's view of them
// (linear_frame.h). Here too the mappings themselves, which the prepare
// steps read column by column (LinearMapping).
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

#include "common/panorama.h"
#include "linear/linear_format.h"
#include "linear/linear_frame.h"
#include "linear/linear_prepare.h"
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

void BuildRows(int32_t inH, int32_t height, uint32_t* rowIndex, uint16_t* rowTerms)
{
    const int32_t ystep = Step(inH, height);
    uint32_t position = 0;
    for (int32_t j = 0; j < height; ++j, position += uint32_t(ystep)) {
        rowIndex[j] = uint32_t(IndexOf(position));
        rowTerms[j] = uint16_t(FractionOf(position, j, height));
    }
    rowIndex[height - 1] = uint32_t(inH - 2);
}

// Column i < width of the horizontal-only mapping.
LinearColumn HorizontalColumn(int32_t inW, int32_t width, int32_t i)
{
    if (i == width - 1) return {uint32_t(inW - 2), 0, uint16_t(kPairOne)};
    const int64_t p = (int64_t{i} * (inW - 1) * kPairOne) / (width - 1);
    const auto f = uint16_t(p & (kPairOne - 1));
    return {uint32_t(static_cast<int32_t>(p) >> kPairBits), uint16_t(kPairOne - f), f};
}

}  // namespace

LinearColumn LinearMapping::At(int32_t i) const
{
    const int32_t c = std::min(i, width - 1);
    if (path == LinearPath::kHorizontal) return HorizontalColumn(inW, width, c);
    if (panorama) {
        const PanoramaColumn column = PanoramaColumnAt(*map, c);
        return {uint32_t(column.index), uint16_t(column.c0 << kPanoramaBits), uint16_t(column.c1 << kPanoramaBits)};
    }
    if (c == width - 1) return {uint32_t(inW - 2), uint16_t(kLastFraction), ComplementTerm(kLastFraction)};
    // The position the accumulator holds at column c: c steps, wrapping.
    const uint32_t position = uint32_t(c) * uint32_t(xstep);
    const uint32_t fx = FractionOf(position, c, width);
    return {uint32_t(IndexOf(position)), uint16_t(fx), ComplementTerm(fx)};
}

void BuildHorizontalPairs(int32_t inW, int32_t width, uint32_t* colIndex, uint16_t* pixelWeight)
{
    for (int32_t i = 0; i < width; ++i) {
        const LinearColumn c = HorizontalColumn(inW, width, i);
        colIndex[i] = c.index;
        pixelWeight[2 * size_t(i)] = c.first;
        pixelWeight[2 * size_t(i) + 1] = c.second;
    }
}

bool CLinearScaler::Build(const Plan& plan, const LinearKernels& kernels, FillBlackFn fillBlack,
                          FillBlackFn fillBlackStreaming)
{
    Release();
    m_kernels = kernels;
    m_border = ActiveAreaBorder(plan);
    // A fresh frame's border lines would each be read before they are
    // written, as the active rows' would without their streaming stores.
    m_borderStreams = fillBlackStreaming && StreamsOutput(int32_t(plan.outWidth), int32_t(plan.outHeight));
    m_fillBlack = m_borderStreams ? fillBlackStreaming : fillBlack;
    const LinearPath path =
        ChooseLinearPath(plan.inWidth, plan.inHeight, plan.activeWidth, plan.activeHeight, plan.panorama != 0);
    m_linearFrame.path = path;
    if (path == LinearPath::kHorizontal || path == LinearPath::kGeneral) {
        // The planner chose the panorama mapping only where it is defined and
        // every column index lies in the row.
        const LinearMapping mapping{path,
                                    path == LinearPath::kGeneral && plan.panorama != 0,
                                    plan.inWidth,
                                    plan.inHeight,
                                    plan.activeWidth,
                                    plan.activeHeight,
                                    PaddedColumns(plan.activeWidth),
                                    Step(plan.inWidth, plan.activeWidth),
                                    &plan.panoramaMap};
        LinearPrepared prepared = LinearPrepared::kDeclined;
        for (const LinearPrepareFn prepare : {m_kernels.preparePacked, m_kernels.prepareWindows, m_kernels.prepareQuads,
                                              m_kernels.prepareIndexed})
            if ((prepared = prepare(mapping, m_tables)) != LinearPrepared::kDeclined) break;
        if (prepared != LinearPrepared::kServed) {
            Release();
            return false;
        }
        m_linearFrame.panorama = mapping.panorama;
    }
    BuildLinearTables(plan);
    m_bBuilt = true;
    return true;
}

void CLinearScaler::Release()
{
    m_bBuilt = false;
    m_tables = LinearTables{};
    m_linearFrame = LinearFrame{};
}

void CLinearScaler::BuildLinearTables(const Plan& plan)
{
    const LinearTables& t = m_tables;
    LinearFrame& f = m_linearFrame;
    f.inW = plan.inWidth;
    f.inH = plan.inHeight;
    f.width = plan.activeWidth;
    f.height = plan.activeHeight;
    f.padded = PaddedColumns(f.width);
    f.layout = t.m_layout;
    f.colIndex = t.m_pColIndex.get();
    f.rowIndex = t.m_pRowIndex.get();
    f.pixelWeight = t.m_pPixelWeight.get();
    f.rightWeights = t.m_pRightWeights.get();
    f.colTerms = t.m_pColTerms.get();
    f.rowTerms = t.m_pRowTerms.get();
    f.lineTaps = t.m_pLineTaps ? FirstCacheLine(t.m_pLineTaps.get()) : nullptr;
    f.windows = t.m_pColWindows.get();
    f.packedWindows = t.m_pPackedWindows.get();
    f.pairWindows = t.m_pPairWindows.get();
    f.quadWindows = t.m_pQuadWindows.get();
    f.signedWindows = t.m_pSignedWindows.get();
    f.kernels = &m_kernels;
    const bool large = StreamsOutput(f.width, f.height);
    f.streamOutput = false;
    if (f.path == LinearPath::kHorizontal)
        f.streamOutput = large && f.layout.packedGroups != 0 && m_kernels.horizontalPackedStreaming != nullptr;
    if (f.path != LinearPath::kGeneral) return;  // the other paths read no row table

    f.streamOutput = large && !f.layout.wordTaps &&
                     (f.layout.signedTaps ? m_kernels.combineSignedStreaming : m_kernels.combineLinesStreaming) != nullptr;
    f.prefetchOutput = PrefetchesOutputPages(f.width, f.height);
    BuildRows(f.inH, f.height, t.m_pRowIndex.get(), t.m_pRowTerms.get());
}

}  // namespace zant
