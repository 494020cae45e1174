// SPDX-License-Identifier: BSD-2-Clause
// Paints the output frame with the black YUY2 pattern: luma 0x00 and chroma
// 0x80 alternating, a luma byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant {

using FillBlackFn = void (*)(uint8_t* dst, size_t bytes);

// The rule, one byte at a time: byte k is 0x00 for even k, 0x80 for odd k.
void FillBlackScalar(uint8_t* dst, size_t bytes);

// The part of a bordered output frame outside its active area: rows of
// `stride` bytes, the active area the bytes activeLeft .. activeLeft +
// activeBytes - 1 of rows activeTop .. activeTop + activeRows - 1. Painting
// these bytes with the pattern, whose phase is the byte offset from the
// frame's first byte (strides may be odd), gives the frame that painting
// the whole frame and then writing the active area gives.
struct FrameBorder {
    bool painted;  // the plan has a border
    int32_t rows;  // output frame height
    int32_t activeTop;
    int32_t activeRows;
    ptrdiff_t activeLeft;
    ptrdiff_t activeBytes;
};

// The frame's first byte, from the first byte of its active area.
inline uint8_t* FrameOf(const FrameBorder& border, uint8_t* active, int32_t stride)
{
    return active - ptrdiff_t{border.activeTop} * stride - border.activeLeft;
}

// Paints rows firstRow .. endRow - 1 of the frame outside the active area.
void PaintBorderRows(FillBlackFn fill, const FrameBorder& border, uint8_t* frame, int32_t stride, int32_t firstRow,
                     int32_t endRow);

}  // namespace zant
