// SPDX-License-Identifier: BSD-2-Clause
// The bilinear scaler: built once per configuration from the plan and its
// kernels, it owns the tables and scratch of its path and runs frames over
// the plain view of them (LinearFrame).
#pragma once

#include <cstdint>

#include "common/fill.h"
#include "common/plan.h"
#include "linear/linear_frame.h"
#include "linear/linear_kernels.h"
#include "platform/platform.h"

namespace zant {

class CLinearScaler {
public:
    CLinearScaler() = default;
    // The view points into the object (its kernels, its tables).
    CLinearScaler(const CLinearScaler&) = delete;
    CLinearScaler& operator=(const CLinearScaler&) = delete;

    // For a served plan: chooses the path, allocates exactly the tables and
    // scratch the path reads with these kernels (linear_frame.h), and fills
    // them (BuildLinearTables). False when a block cannot be allocated;
    // nothing is held then. Replaces whatever an earlier Build held.
    bool Build(const Plan& plan, const LinearKernels& kernels, FillBlackFn fillBlack);
    bool Built() const { return m_bBuilt; }

    // One frame: dst is the first byte of the active area, the strides are
    // the frame's. Paints the plan's border first, where it has one.
    void ScaleLinear(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride);

    // The path, the tables and the kernels, as the frame driver reads them.
    const LinearFrame& Frame() const { return m_linearFrame; }

private:
    void BuildLinearTables(const Plan& plan);
    void Release();

    LinearKernels m_kernels{};
    FillBlackFn m_fillBlack = nullptr;
    FrameBorder m_border{};
    LinearFrame m_linearFrame{};
    bool m_bBuilt = false;

    // Only the tables of the path exist (LinearTableSizesFor); the others are null.
    // Column indices: on the general path, and on the horizontal-only path
    // where the kernels expand lines through windows, PaddedColumns(width)
    // entries, the padding repeating the last column; on the horizontal-only
    // path of kernels without windows, width entries.
    ElementArray<uint32_t> m_pColIndex;
    ElementArray<uint32_t> m_pRowIndex;       // general path: the upper source line of each row
    ElementArray<uint16_t> m_pPixelWeight;    // horizontal-only: one weight pair in 4096ths per column
    ElementArray<uint16_t> m_pRightWeights;   // horizontal-only through windows: the pairs' a1, padded
    ElementArray<uint16_t> m_pColTerms;       // general path: column terms of the records (linear_format.h)
    ElementArray<uint16_t> m_pRowTerms;       // general path: row fractions
    AlignedArray<uint8_t> m_pLineTaps;        // tap rows and the source tap table or the split planes,
                                              // from the block's first cache-line boundary on
    ElementArray<ColumnWindow> m_pColWindows;    // the column windows of the split-line expansion
    ElementArray<PackedWindow> m_pPackedWindows; // the windows of the packed-line expansion
};

}  // namespace zant
