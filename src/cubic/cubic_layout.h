// The staging buffer of the cubic scaler (m_pPlanar): one 16-byte aligned
// block, created on the first cubic frame after an Initialize and released
// with the tables.
//
//   offset 0             staged line l at 3 W l: its Y, U and V rows, W bytes
//                        each (3 W H bytes in all)
//   copiesOffset         the lower half's own copies of the lines both halves
//                        stage, at most four lines of 3 W bytes
//   ringOffset[0], [1]   the upper and the lower half's ring of four h lines;
//                        slot s holds the Y, U and V h rows of a line with
//                        line mod 4 = s, hStride int16 elements apart
//
// W is the input width, H the input height; the sizes are formed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant {

struct CubicLayout {
    ptrdiff_t lineBytes;  // distance between staged lines: 3 W
    ptrdiff_t hStride;    // elements between the plane rows of an h line: active width rounded up to 8
    uint64_t copiesOffset;
    uint64_t ringOffset[2];
    uint64_t totalBytes;

    static CubicLayout For(int32_t inputWidth, int32_t inputHeight, int32_t activeWidth);
};

// One half of a frame: its rows, the lines it stages, and which of them go
// to the half's own copies instead of m_pPlanar.
struct CubicHalf {
    int32_t firstRow;
    int32_t endRow;
    int32_t firstLine;  // staged range, inclusive
    int32_t lastLine;
    int32_t firstCopy;  // lines staged into the copies, inclusive; empty when firstCopy > lastCopy
    int32_t lastCopy;
    int ring;           // which ring of h lines
};

// Everything a cubic frame needs besides the tables, fixed with them once per
// configuration: the staging block's layout and the two halves.
struct CubicFramePlan {
    CubicLayout layout;
    CubicHalf upper;
    CubicHalf lower;
};

}  // namespace zant
