// SPDX-License-Identifier: BSD-2-Clause
// The cubic scaler's per-configuration frame plan and the plain view of the
// plan, tables and kernels that the frame driver runs on.
//
// Scratch block (m_pPlanar), allocated with the tables by Initialize, one
// 16-byte aligned block; the offsets below count from its first cache-line
// boundary (CubicFrameView::scratch), so every region, plane row and h row
// starts on one:
//
//   halfOffset[0], [1]   each half's own region: one staged line (Y, U and V
//                        rows, planeStride bytes apart), then its ring of four
//                        h lines (slot s holds the Y, U and V h rows of a line
//                        with line mod 4 = s, hStride int16 elements apart),
//                        then, at preparedOffset into the region, its copy of
//                        the prepared column data of the line filter or of the
//                        horizontal form
//
// A staged line is needed only by the horizontal pass that follows its
// staging, so one per half serves every line; the two halves share no byte
// of the block. Regions start on cache-line boundaries, and a gap of a page
// lies between them: with the regions adjacent, each thread's hardware
// prefetches ran into the lines the other thread was writing, and cubic
// frames took up to 1.5 times as long. With one copy of the prepared data,
// which both threads read for every line, the half working in the second
// region took up to 1.3 times as long as the other, by where the block lay
// (720x576 to 1024x576; the cause is not known); with a copy each, in the
// same place of each region, the halves take about as long. Sizes are formed
// in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cubic/cubic_kernels.h"
#include "platform/cpu.h"
#include "common/fill.h"

namespace zant {

constexpr uint64_t kCubicRegionGap = 4096;
// The block is allocated on a 16-byte boundary; the layout's offsets count
// from the first cache-line boundary in it, which these bytes make room for.
constexpr uint64_t kCubicScratchSlack = 48;

struct CubicLayout {
    ptrdiff_t planeStride;  // between the plane rows of the staged line: input width rounded up to 64
    ptrdiff_t hStride;      // elements between the plane rows of an h line: active width rounded up to 32
    uint64_t halfOffset[2];
    uint64_t preparedOffset;  // into each region
    uint64_t totalBytes;

    static CubicLayout For(int32_t inputWidth, int32_t activeWidth, uint64_t preparedBytes);
};

// One half of a frame: its rows, and which region of the block it works in.
struct CubicHalf {
    int32_t firstRow;
    int32_t endRow;
    int region;
};

// Where a frame's rows split between the calling thread (the rows before the
// split, region 0) and the worker (the rest, region 1). It starts at half the
// active height, rounded down, and then follows the two halves' times: the
// two threads can run at different speeds for many frames (a core shared with
// other work, where each half's memory lies; measured here: one half 10-20 %
// slower than the other for a whole run), and a frame takes as long as its
// slower half while the other waits. Each step moves the split a quarter of
// the way to where both halves would have taken as long at the rates just
// measured, and the split stays within the middle half of the rows. A frame's
// bytes are the same wherever it splits. It counts in integers: a frame runs
// in the host's floating-point environment, whose exceptions the host may
// have unmasked.
class CubicSplit {
public:
    void Reset(int32_t rows);
    int32_t Row() const { return row_; }
    // After a frame split at Row(): the two halves' times, in any one unit.
    void Update(int64_t upperTime, int64_t lowerTime);

private:
    int32_t rows_ = 0;
    int32_t row_ = 0;
    int64_t position_ = 0;  // in 1/256 rows
};

// Everything a cubic frame reads, fixed once per configuration: the driver
// gets this, not the processor.
struct CubicFrameView {
    CubicKernels kernels;
    ClearUpperStateFn clearUpperState;
    FillBlackFn fillBlack;
    CubicColumns columns;  // prepared (the first region's copy): the line filter's data where filtersLines,
                           // else the horizontal pass's
    bool filtersLines;     // the line filter serves the columns: no staging
    bool streams;              // large output: the vertical pass stores past the cache
    CubicVerticalFn vertical;  // the kernels' vertical pass, or its streaming form where streams
    const uint32_t* rowIndex;
    const int16_t* rowCubic;
    CubicLayout layout;
    int32_t rows;  // the active height
    uint8_t* scratch;
    FrameBorder border;  // what each half paints of its rows
};

// The half before (region 0) or from (region 1) the split row.
inline CubicHalf CubicHalfOf(const CubicFrameView& view, int32_t split, int region)
{
    return region == 0 ? CubicHalf{0, split, 0} : CubicHalf{split, view.rows, 1};
}

// Stages and filters the rows of one half into the active area at dst, after
// painting the half's rows outside the active area where the frame has a border.
void RunCubicHalf(const CubicFrameView& view, const CubicHalf& half, uint8_t* dst, const uint8_t* src,
                  int32_t srcStride, int32_t dstStride);

}  // namespace zant
