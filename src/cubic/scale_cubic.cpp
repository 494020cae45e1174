// SPDX-License-Identifier: BSD-2-Clause
// The cubic frame: its plan, the driver of one half, and the two thin entries
// ScaleCubic (calling thread, rows 0 .. S-1) and ScaleCubicLowerHalf (worker,
// rows S .. active height - 1), where the frame's split row S starts at half
// the active height and follows the halves' times (CubicSplit).
//
// A half filters its rows in increasing order. A source line is staged just
// before the first row that needs it, into the half's one staged line, and
// its horizontal pass goes at once into the half's ring of four h lines
// (slot = line mod 4); with a line filter both are one step, and the staged
// line is not used; the vertical pass of each row reads the four slots of
// lines L-1 .. L+2. Row indices never decrease, so the four lines a row
// needs are always the four most recent ones in the ring, and a line no row
// reads is never staged. Each half has its own staged line and ring, so the
// lines both halves read are staged by each into its own region and no byte
// of the block is written by one thread while the other touches it.
#include <algorithm>
#include <cstring>

#include "common/line_prefetch.h"
#include "common/output_stores.h"
#include "cubic/cubic_kernels.h"
#include "cubic/cubic_layout.h"
#include "cubic/cubic_scaler.h"
#include "cubic/cubic_tables.h"

namespace zant {

namespace {

uint64_t RoundUp(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }

// Each source line is prefetched when the line the half reads this many lines
// before it is filtered (UsedLines: a reduction by more than 4 skips lines). Frames whose source comes fresh from memory took up to 1.4 times
// as long without it (1920x1080 to 1280x720; 720x480 to 720x240 1.35 times),
// while frames whose source sits in the cache took as long either way.
constexpr int32_t kPrefetchLines = 3;

}  // namespace

CubicLayout CubicLayout::For(int32_t inputWidth, int32_t activeWidth, uint64_t preparedBytes)
{
    CubicLayout layout;
    layout.planeStride = ptrdiff_t(RoundUp(uint64_t(inputWidth), 64));
    layout.hStride = ptrdiff_t(RoundUp(uint64_t(activeWidth), 32));
    const uint64_t staged = kCubicPlanes * uint64_t(layout.planeStride);
    const uint64_t ring = uint64_t(kCubicLines) * kCubicPlanes * uint64_t(layout.hStride) * sizeof(int16_t);
    layout.preparedOffset = RoundUp(staged + ring, 64);
    const uint64_t region = layout.preparedOffset + RoundUp(preparedBytes, 64);
    layout.halfOffset[0] = 0;
    layout.halfOffset[1] = region + kCubicRegionGap;
    layout.totalBytes = layout.halfOffset[1] + region + kCubicScratchSlack;
    return layout;
}

bool CCubicScaler::Build(const Plan& plan, const CubicKernels& kernels, FillBlackFn fillBlack,
                         ClearUpperStateFn clearUpperState)
{
    ReleaseTables();
    CubicFrameView& v = m_cubicView;
    v.kernels = kernels;
    v.clearUpperState = clearUpperState;
    v.fillBlack = fillBlack;
    // The prepared data is the line filter's or, where that form has none or
    // the columns do not suit it, the horizontal pass's.
    const int32_t width = plan.activeWidth;
    v.layout = CubicLayout::For(plan.inWidth, width,
                                std::max(kernels.linePreparedBytes(width), kernels.preparedBytes(width)));
    const uint64_t columns = uint64_t(width), rows = uint64_t(plan.activeHeight);
    m_pColIndex = AllocElements<uint32_t>(columns);
    m_pRowIndex = AllocElements<uint32_t>(rows);
    m_pColCubic = AllocAligned<int16_t>(8 * columns);
    m_pRowCubic = AllocAligned<int16_t>(8 * rows);
    m_pPlanar = AllocAligned<uint8_t>(v.layout.totalBytes);
    if (!(m_pColIndex && m_pRowIndex && m_pColCubic && m_pRowCubic && m_pPlanar)) {
        ReleaseTables();
        return false;
    }
    BuildCubicTables(plan);
    m_worker.Start();
    m_bBuilt = true;
    return true;
}

void CCubicScaler::ReleaseTables()
{
    m_bBuilt = false;
    m_pColIndex.reset();
    m_pRowIndex.reset();
    m_pColCubic.reset();
    m_pRowCubic.reset();
    m_pPlanar.reset();
}

void CCubicScaler::PlanCubicFrame(const Plan& plan)
{
    CubicFrameView& v = m_cubicView;
    v.rowIndex = m_pRowIndex.get();
    v.rowCubic = m_pRowCubic.get();
    v.scratch = FirstCacheLine(m_pPlanar.get());
    v.columns = CubicColumns{m_pColIndex.get(), m_pColCubic.get(), plan.activeWidth, plan.inWidth, nullptr};
    // Prepared in the first region, then copied to the second.
    uint8_t* prepared = v.scratch + v.layout.preparedOffset;
    const uint64_t preparedBytes = v.layout.halfOffset[1] - kCubicRegionGap - v.layout.preparedOffset;
    const bool room = preparedBytes > 0;
    v.filtersLines = room && v.kernels.linePrepare(v.columns, prepared);
    if (v.filtersLines || (room && v.kernels.prepare(v.columns, prepared))) {
        v.columns.prepared = prepared;
        // Only the bytes of the form that serves: the rest of the copy stays untouched.
        const uint64_t used = v.filtersLines ? v.kernels.linePreparedBytes(plan.activeWidth)
                                             : v.kernels.preparedBytes(plan.activeWidth);
        std::memcpy(prepared + v.layout.halfOffset[1], prepared, size_t(used));
    }
    // Large outputs stored past the cache, as the bilinear scaler stores them (StreamsOutput).
    v.streams = v.kernels.verticalStream && StreamsOutput(plan.activeWidth, plan.activeHeight);
    v.vertical = v.streams ? v.kernels.verticalStream : v.kernels.vertical;
    v.rows = plan.activeHeight;
    m_worker.ResetSplit(plan.activeHeight);
    v.border = ActiveAreaBorder(plan);
}

void RunCubicHalf(const CubicFrameView& v, const CubicHalf& half, uint8_t* dst, const uint8_t* src,
                  int32_t srcStride, int32_t dstStride)
{
    // Each half runs on its own thread, whose vector state may be left dirty
    // by whatever ran there before (the host, the C library, another kernel).
    v.clearUpperState();
    if (v.border.painted) {
        // This half's output rows: the upper half also has those above the
        // active area, the lower half those below it.
        uint8_t* frame = FrameOf(v.border, dst, dstStride);
        const bool upper = half.region == 0;
        const int32_t first = upper ? 0 : v.border.activeTop + half.firstRow;
        const int32_t end = upper ? v.border.activeTop + half.endRow : v.border.rows;
        PaintBorderRows(v.fillBlack, v.border, frame, dstStride, first, end);
    }

    const CubicKernels& k = v.kernels;
    const CubicLayout& layout = v.layout;
    uint8_t* const region = v.scratch + layout.halfOffset[half.region];
    CubicColumns columns = v.columns;  // with the half's own copy of the prepared data
    if (columns.prepared) columns.prepared = region + layout.preparedOffset;
    uint8_t* const staged = region;
    int16_t* const ring = reinterpret_cast<int16_t*>(region + kCubicPlanes * layout.planeStride);
    const ptrdiff_t slotElements = kCubicPlanes * layout.hStride;
    auto slot = [&](int32_t line) { return ring + (line % kCubicLines) * slotElements; };

    // The lines the half's rows read (lines L - 1 .. L + 2 of each row's
    // index L), from the one kPrefetchLines after the first.
    UsedLines ahead(v.rowIndex, half.firstRow, half.endRow, -1, 2);
    ahead.Skip(kPrefetchLines);
    const int32_t lineBytes = 2 * columns.inputWidth;
    int32_t filtered = -2;  // highest line whose h rows are in the ring
    for (int32_t r = half.firstRow; r < half.endRow; ++r) {
        const int32_t line = int32_t(v.rowIndex[r]);
        for (int32_t l = std::max(filtered + 1, line - 1); l <= line + 2; ++l) {
            const uint8_t* const source = src + ptrdiff_t{l} * srcStride;
            if (const int64_t next = ahead.Next(); next >= 0) PrefetchLine(src + next * srcStride, lineBytes);
            if (v.filtersLines) {
                k.line(source, columns, slot(l), layout.hStride);
            } else {
                k.stage(source, staged, layout.planeStride, columns.inputWidth);
                k.horizontal(staged, layout.planeStride, columns, slot(l), layout.hStride);
            }
            filtered = l;
        }
        const int16_t* const rows[kCubicLines] = {slot(line - 1), slot(line), slot(line + 1), slot(line + 2)};
        v.vertical(rows, layout.hStride, v.rowCubic + ptrdiff_t{kCubicTaps} * r, columns.count,
                   dst + ptrdiff_t{r} * dstStride);
    }
    if (v.streams) FenceStreamedStores();  // before the half reports its rows done
}

void CCubicScaler::ScaleCubic(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    // Without a worker (its thread or events could not be created) this
    // thread does the lower half itself, so no frame waits forever.
    const bool worker = m_worker.StartJob(dst, src, srcStride, dstStride);
    RunCubicHalf(m_cubicView, CubicHalfOf(m_cubicView, m_worker.JobSplit(), 0), dst, src, srcStride, dstStride);
    if (worker)
        m_worker.AwaitJob();
    else
        ScaleCubicLowerHalf(dst, src, srcStride, dstStride);
}

void CCubicScaler::ScaleCubicLowerHalf(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    if (!dst) return;  // the stop's last pass
    RunCubicHalf(m_cubicView, CubicHalfOf(m_cubicView, m_worker.JobSplit(), 1), dst, src, srcStride, dstStride);
}

void CCubicScaler::LowerHalfOf(void* scaler, uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    static_cast<CCubicScaler*>(scaler)->ScaleCubicLowerHalf(dst, src, srcStride, dstStride);
}

}  // namespace zant
