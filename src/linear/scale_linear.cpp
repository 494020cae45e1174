// ScaleLinear: the bilinear scaler's frame kernel.
#include <cstddef>

#include "linear/linear_kernels.h"
#include "processor/video_scaling.h"

namespace zant {

// The first path whose condition holds, in this order:
//   1. in_w = 720, A = 640, H divides in_h      720-to-640 rows from source row j * (in_h / H)
//   2. in_w = 720, A = 704, H divides in_h      720-to-704 rows, likewise
//   3. not panorama, in_w != A, in_h = H        horizontal-only, weight pairs
//   4. in_w = A, in_h = 2 H                     row-skipping copy of rows 0, 2, 4, ...
//   5. otherwise (equal sizes included)         general path, four-weight records, lines r and r + 1
// Paths 1, 2 and 4 read no table and ignore the panorama flag. The planner
// guarantees A even and >= 2, H >= 2, in_w even and >= 4, in_h >= 4, and the
// table builder keeps every column index <= in_w - 2 and every row index
// <= in_h - 2, so every path stays inside the source frame.
void CZantVideoScaling::ScaleLinear(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    const LinearKernels& k = m_kernels.linear;
    const int32_t inW = InputWidth();
    const int32_t inH = InputHeight();
    const int32_t width = m_nActiveWidth;
    const int32_t height = m_nActiveHeight;
    const ptrdiff_t dstStep = dstStride;

    if (inW == kFixedSourceWidth && (width == kFixedWidth640 || width == kFixedWidth704) &&
        uint32_t(inH) % uint32_t(height) == 0) {
        const FixedRowFn row = width == kFixedWidth640 ? k.row720To640 : k.row720To704;
        const ptrdiff_t srcStep = ptrdiff_t{srcStride} * (uint32_t(inH) / uint32_t(height));
        for (int32_t j = 0; j < height; ++j) row(dst + j * dstStep, src + j * srcStep);
        return;
    }
    if (!m_bPanorama && inW != width && inH == height) {
        for (int32_t j = 0; j < height; ++j)
            k.horizontalRow(dst + j * dstStep, src + j * ptrdiff_t{srcStride}, m_pColIndex, m_pPixelWeight, width);
        return;
    }
    if (inW == width && int64_t{inH} == 2 * int64_t{height}) {
        k.copyRows(src, dst, 2 * width, height, 2 * ptrdiff_t{srcStride}, dstStep);
        return;
    }
    // General path. The two tap rows of m_pLineTaps hold two expanded source
    // lines; a line is expanded only when the row needs it and neither row
    // holds it, and never into the row that holds the other line of the pair.
    // Where the width does not shrink, the expansion goes through the line's
    // source tap table, which follows the two rows. Nothing is kept from one
    // frame to the next.
    uint16_t* const taps[2] = {m_pLineTaps, m_pLineTaps + TapRowEntries(width)};
    uint16_t* const table = m_pLineTaps + 2 * TapRowEntries(width);
    const bool gather = GathersFromSourceTaps(inW, width);
    int64_t held[2] = {-1, -1};
    const auto expand = [&](int32_t slot, int64_t line) {
        const uint8_t* from = src + line * srcStride;
        if (gather) {
            k.sourceTaps(table, from, inW);
            k.gatherTaps(taps[slot], table, m_pColIndex, width);
        } else {
            k.expandLine(taps[slot], from, m_pColIndex, width);
        }
        held[slot] = line;
    };
    for (int32_t j = 0; j < height; ++j) {
        const int64_t r = m_pRowIndex[j];
        int32_t upper = held[0] == r ? 0 : held[1] == r ? 1 : -1;
        int32_t lower = held[0] == r + 1 ? 0 : held[1] == r + 1 ? 1 : -1;
        if (upper < 0) {
            upper = lower == 0 ? 1 : 0;
            expand(upper, r);
        }
        if (lower < 0) {
            lower = 1 - upper;
            expand(lower, r + 1);
        }
        k.combineLines(dst + j * dstStep, taps[upper], taps[lower], m_pPixelWeight + 4 * size_t(j) * size_t(width),
                       width);
    }
}

}  // namespace zant
