// SPDX-License-Identifier: BSD-2-Clause
// The bilinear scaler's frame plan: which of its five paths a configuration
// takes, which tables and scratch its frames read, and the plain view of plan,
// tables and kernels that the frame driver runs on. All of it is fixed once per
// configuration; a frame only reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linear/linear_kernels.h"
#include "common/output_stores.h"

namespace zant {

// The first path whose condition holds, in this order:
//   1. in_w = 720, A = 640, H divides in_h      720-to-640 rows from source row j * (in_h / H)
//   2. in_w = 720, A = 704, H divides in_h      720-to-704 rows, likewise
//   3. not panorama, in_w != A, in_h = H        horizontal-only, weight pairs
//   4. in_w = A, in_h = 2 H                     row-skipping copy of rows 0, 2, 4, ...
//   5. otherwise (equal sizes included)         general path, four-weight records, lines r and r + 1
// Paths 1, 2 and 4 read no table and ignore the panorama flag.
enum class LinearPath : uint8_t { kFixed640, kFixed704, kHorizontal, kRowCopy, kGeneral };

LinearPath ChooseLinearPath(int32_t inW, int32_t inH, int32_t width, int32_t height, bool panorama);

// How the horizontal-only and general paths' frames read a configuration's
// lines, as the prepare step that serves it laid them out (linear_prepare.h):
//   packed windows   each line's tap row (general path) or output row
//                    (horizontal-only) straight from the packed line
//   column windows   each line split into its planes, then its tap row built
//                    through the windows; the horizontal-only path filters it
//   pair windows     horizontal-only: each line split into its planes and
//                    filtered straight from them through the windows
//   quad windows     (general path) each line's tap row straight from the
//                    packed line, four columns a window
//   neither          the column index table: each line's tap row gathered from
//                    its source tap table or, where the source is wider than
//                    the output, expanded straight from the line (general
//                    path); the horizontal row kernel (horizontal-only path)
// and, on the general path, the tap rows' entries and the column-term planes
// the combination loads.
struct LinearLayout {
    int32_t packedGroups = 0;   // packed windows of so many groups a block; 0: none
    int32_t windowColumns = 0;  // column windows (signed windows where signedTaps) of so many columns; 0: none
    bool quadWindows = false;   // quad windows
    bool wordTaps = false;      // word tap rows (WordTapIndex); else byte rows
    bool signedTaps = false;    // general path: signed pair rows (SignedTapIndex) through signed windows
    bool splitTerms = false;    // the reordered column-term planes too (linear_format.h)
    bool pairWindows = false;   // horizontal-only: pair windows, each row filtered straight from the split line
    bool operator==(const LinearLayout&) const = default;
};

// Elements of each block a configuration's frames read; 0 for the blocks they
// do not read, which do not exist. The scratch block (lineTaps) holds the tap
// rows (two on the general path, one where the horizontal-only path filters
// them, none through pair windows), then what the expansion reads a line
// through: its source tap table, its split planes, or a copy of the frame's
// last line (LineCopyBytes).
struct LinearTableSizes {
    uint64_t colIndex;      // uint32, m_pColIndex
    uint64_t rowIndex;      // uint32, m_pRowIndex
    uint64_t pixelWeight;   // uint16, m_pPixelWeight
    uint64_t rightWeights;  // uint16
    uint64_t colTerms;      // uint16
    uint64_t rowTerms;      // uint16
    uint64_t lineTaps;      // bytes of scratch, which starts on a cache-line boundary
    uint64_t windows;       // ColumnWindow
    uint64_t packedWindows; // PackedWindow
    uint64_t pairWindows;   // PairWindow
    uint64_t quadWindows;   // QuadWindows
    uint64_t signedWindows; // SignedWindow
};

LinearTableSizes LinearTableSizesFor(LinearPath path, int32_t inW, int32_t width, int32_t height,
                                     const LinearLayout& layout);

// The horizontal-only mapping: per column i < width, p = i (in_w - 1) 4096 /
// (width - 1) afresh, index p >> 12 and pair (4096 - f, f), f = p mod 4096;
// the last column index in_w - 2 with (0, 4096).
void BuildHorizontalPairs(int32_t inW, int32_t width, uint32_t* colIndex, uint16_t* pixelWeight);

// The general path prefetches the source line it will expand so many lines
// after each line it expands (UsedLines: of the lines its rows read, not of
// the frame's). From fresh frames (each frame a source and an output the
// caches have not seen) every line comes from memory, and neither the line
// before it (a reduction expands both lines of a row one after the other) nor
// the hardware prefetcher, which stops at each 4 KiB page, brings it early.
constexpr int32_t kPrefetchLineDistance = 2;

struct LinearFrame {
    LinearPath path;
    bool panorama;
    int32_t inW, inH;
    int32_t width, height;  // the active area
    int32_t padded;         // PaddedColumns(width)
    LinearLayout layout;
    // The blocks of LinearTableSizesFor(path, inW, width, height, layout), null where it gives none.
    const uint32_t* colIndex;
    const uint32_t* rowIndex;
    const uint16_t* pixelWeight;
    const uint16_t* rightWeights;  // horizontal-only path through windows: a1 of every padded column
    const uint16_t* colTerms;
    const uint16_t* rowTerms;
    uint8_t* lineTaps;  // from a cache-line boundary
    const ColumnWindow* windows;
    const PackedWindow* packedWindows;
    const PairWindow* pairWindows;
    const QuadWindows* quadWindows;
    const SignedWindow* signedWindows;
    bool streamOutput;  // general and horizontal-only paths: StreamsOutput, where the forms that run stream
    bool prefetchOutput;  // general path: PrefetchesOutputPages
    const LinearKernels* kernels;
};

// One frame: dst is the first byte of the active area. The planner guarantees
// A even and >= 2, H >= 2, in_w even and >= 4, in_h >= 4, and the table
// builder keeps every column index <= in_w - 2 and every row index <= in_h - 2,
// so every path stays inside the source frame.
void ScaleLinearFrame(const LinearFrame& frame, uint8_t* dst, const uint8_t* src, int32_t srcStride,
                      int32_t dstStride);

}  // namespace zant
