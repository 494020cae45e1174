// ScaleCubic and its lower half: staging and four-tap filter of one frame,
// split between the calling thread (rows 0 .. H-1, H = active height / 2)
// and the worker (rows H .. active height - 1).
//
// Each half stages its own range of source lines into m_pPlanar, in
// increasing order (upper: 0 .. rowIndex[H-1] + 2; lower: rowIndex[H] - 1 to
// the last source line), and filters its rows in increasing order. Staging is
// interleaved with filtering: a line is staged just before the first row that
// needs it, its horizontal pass is computed once into the half's ring of four
// h lines (slot = line mod 4), and the vertical pass of each row reads the
// four slots of lines L-1 .. L+2. Row indices never decrease, so the four
// lines a row needs are always the four most recent ones in the ring.
//
// Lines both halves need (rowIndex[H] - 1 .. rowIndex[H-1] + 2, at most four)
// would be written by both threads at once. The upper half stages them into
// m_pPlanar; the lower half stages them into its own copies in the work area,
// so no byte of the staging buffer is written by one thread while the other
// touches it. The bytes are the same either way.
#include <algorithm>

#include "cubic/cubic_kernels.h"
#include "cubic/cubic_layout.h"
#include "cubic/cubic_tables.h"
#include "processor/video_scaling.h"

namespace zant {

CubicLayout CubicLayout::For(int32_t inputWidth, int32_t inputHeight, int32_t activeWidth)
{
    auto roundUp = [](uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; };
    CubicLayout layout;
    layout.lineBytes = 3 * ptrdiff_t{inputWidth};
    layout.hStride = ptrdiff_t(roundUp(uint64_t(activeWidth), 8));
    // Regions start on cache-line boundaries, so the two threads' regions share none.
    const uint64_t planar = uint64_t(kCubicPlanes) * uint64_t(inputWidth) * uint64_t(inputHeight);
    const uint64_t copies = uint64_t(kCubicLines) * uint64_t(layout.lineBytes);
    const uint64_t ring = uint64_t(kCubicLines) * kCubicPlanes * uint64_t(layout.hStride) * sizeof(int16_t);
    layout.copiesOffset = roundUp(planar, 64);
    layout.ringOffset[0] = layout.copiesOffset + roundUp(copies, 64);
    layout.ringOffset[1] = layout.ringOffset[0] + roundUp(ring, 64);
    layout.totalBytes = layout.ringOffset[1] + ring;
    return layout;
}

void CZantVideoScaling::PlanCubicFrame()
{
    const int32_t h = m_nActiveHeight / 2;
    const int32_t upperLast = h > 0 ? int32_t(m_pRowIndex[h - 1]) + 2 : -1;
    const int32_t lowerFirst = int32_t(m_pRowIndex[h]) - 1;
    m_cubicFrame.layout = CubicLayout::For(InputWidth(), InputHeight(), m_nActiveWidth);
    m_cubicFrame.upper = CubicHalf{0, h, 0, upperLast, 0, -1, 0};
    m_cubicFrame.lower = CubicHalf{h, m_nActiveHeight, lowerFirst, InputHeight() - 1, lowerFirst, upperLast, 1};
}

namespace {

void RunHalf(const CZantVideoScaling& p, const CubicHalf& half, uint8_t* dst, const uint8_t* src,
             int32_t srcStride, int32_t dstStride)
{
    // Each half runs on its own thread, whose vector state may be left dirty
    // by whatever ran there before (the host, the C library, another kernel).
    p.m_kernels.clearUpperState();
    const CubicKernels& k = p.m_kernels.cubic;
    const CubicLayout& layout = p.m_cubicFrame.layout;
    const int32_t width = p.InputWidth();
    const int32_t columns = p.m_nActiveWidth;
    uint8_t* const copies = p.m_pPlanar + layout.copiesOffset;
    int16_t* const ring = reinterpret_cast<int16_t*>(p.m_pPlanar + layout.ringOffset[half.ring]);
    const ptrdiff_t slotElements = kCubicPlanes * layout.hStride;

    auto staged = [&](int32_t line) -> uint8_t* {
        if (line >= half.firstCopy && line <= half.lastCopy) return copies + (line - half.firstCopy) * layout.lineBytes;
        return p.m_pPlanar + line * layout.lineBytes;
    };
    auto slot = [&](int32_t line) { return ring + (line % kCubicLines) * slotElements; };

    int32_t nextStaged = half.firstLine;
    auto stageThrough = [&](int32_t line) {
        for (; nextStaged <= line; ++nextStaged)
            k.stage(src + ptrdiff_t{nextStaged} * srcStride, staged(nextStaged), width, width);
    };

    int32_t filtered = -2;  // highest line whose h rows are in the ring
    for (int32_t r = half.firstRow; r < half.endRow; ++r) {
        const int32_t line = int32_t(p.m_pRowIndex[r]);
        for (int32_t l = std::max(filtered + 1, line - 1); l <= line + 2; ++l) {
            stageThrough(l);
            k.horizontal(staged(l), width, p.m_pColIndex, p.m_pColCubic, columns, slot(l), layout.hStride);
            filtered = l;
        }
        const int16_t* const rows[kCubicLines] = {slot(line - 1), slot(line), slot(line + 1), slot(line + 2)};
        k.vertical(rows, layout.hStride, p.m_pRowCubic + ptrdiff_t{kCubicTaps} * r, columns,
                   dst + ptrdiff_t{r} * dstStride);
    }
    stageThrough(half.lastLine);
}

}  // namespace

// Creates the staging buffer with its work area on the first frame after an
// Initialize. False when it cannot be had: the frame is then not scaled.
bool CZantVideoScaling::HaveStagingBuffer()
{
    if (!m_pPlanar) m_pPlanar = static_cast<uint8_t*>(AlignedAlloc16(m_cubicFrame.layout.totalBytes));
    return m_pPlanar != nullptr;
}

void CZantVideoScaling::ScaleCubic(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    if (!HaveStagingBuffer()) return;  // nothing to stage into, and the worker is not signalled

    // Without a worker (its thread or events could not be created) this
    // thread does the lower half itself, so no frame waits forever.
    const bool worker = m_bWorkerStopped.load() == 0;
    if (worker) {
        m_nJobDstStride = dstStride;
        m_pJobSrc = src;
        m_pJobDst = dst;
        m_nJobSrcStride = srcStride;
        SetEvent(m_hStartEvent);  // orders the job and the staging buffer before the worker's reads
    }
    RunHalf(*this, m_cubicFrame.upper, dst, src, srcStride, dstStride);
    if (worker) {
        WaitEvent(m_hDoneEvent);
        ResetEvent(m_hDoneEvent);
    } else {
        ScaleCubicLowerHalf(dst, src, srcStride, dstStride);
    }
}

void CZantVideoScaling::ScaleCubicLowerHalf(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    if (!dst) return;  // the stop's last pass
    RunHalf(*this, m_cubicFrame.lower, dst, src, srcStride, dstStride);
}

}  // namespace zant
