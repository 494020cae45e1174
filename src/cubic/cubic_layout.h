// SPDX-License-Identifier: BSD-2-Clause
// The cubic scaler's per-configuration frame plan and the plain view of the
// plan, tables and kernels that the frame driver runs on.
//
// Scratch block (m_pPlanar), allocated with the tables by CCubicScaler::Build,
// one 16-byte aligned block; the offsets below count from its first
// cache-line boundary (CubicFrameView::scratch), so every region, plane row
// and h row starts on one:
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
#include "platform/platform.h"

namespace zant {

constexpr uint64_t kCubicRegionGap = 4096;
// The block is allocated on a 16-byte boundary; the layout's offsets count
// from the first cache-line boundary in it, which these bytes make room for.
constexpr uint64_t kCubicScratchSlack = kCacheLineSlack;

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

// Everything a cubic frame reads, fixed once per configuration: the driver
// gets this, not the scaler that owns it.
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
