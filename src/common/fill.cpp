// SPDX-License-Identifier: BSD-2-Clause

#include "common/fill.h"

namespace zant {

void FillBlackScalar(uint8_t* dst, size_t bytes)
{
    for (size_t k = 0; k < bytes; ++k) dst[k] = (k & 1) ? 0x80 : 0x00;
}

namespace {

// Bytes [begin, end) of the frame with the pattern's phase at begin.
void PaintSpan(FillBlackFn fill, uint8_t* frame, int64_t begin, int64_t end)
{
    if (end <= begin) return;
    if (begin & 1) frame[begin++] = 0x80;
    fill(frame + begin, size_t(end - begin));
}

}  // namespace

void PaintBorderRows(FillBlackFn fill, const FrameBorder& border, uint8_t* frame, int32_t stride, int32_t firstRow,
                     int32_t endRow)
{
    const int64_t rowBytes = stride;
    const int32_t activeEnd = border.activeTop + border.activeRows;
    // Rows above and below the active area are contiguous runs of whole rows.
    const int32_t aboveEnd =
        firstRow < border.activeTop ? (endRow < border.activeTop ? endRow : border.activeTop) : firstRow;
    PaintSpan(fill, frame, firstRow * rowBytes, aboveEnd * rowBytes);
    const int32_t belowBegin = endRow > activeEnd ? (firstRow > activeEnd ? firstRow : activeEnd) : endRow;
    PaintSpan(fill, frame, belowBegin * rowBytes, endRow * rowBytes);
    // Active rows: the bytes left of the area, and from its right edge (row
    // padding included) to the next row's left border, as one span each.
    const int32_t first = aboveEnd, end = belowBegin;
    for (int32_t r = first; r < end; ++r) {
        const int64_t row = r * rowBytes;
        if (r == first) PaintSpan(fill, frame, row, row + border.activeLeft);
        const int64_t next = r + 1 < end ? (r + 1) * rowBytes + border.activeLeft : (r + 1) * rowBytes;
        PaintSpan(fill, frame, row + border.activeLeft + border.activeBytes, next);
    }
}

}  // namespace zant
