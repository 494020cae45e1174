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
#include "linear/linear_prepare.h"
#include "platform/platform.h"

namespace zant {

class CLinearScaler {
public:
    CLinearScaler() = default;
    // The view points into the object (its kernels, its tables).
    CLinearScaler(const CLinearScaler&) = delete;
    CLinearScaler& operator=(const CLinearScaler&) = delete;

    // For a served plan: chooses the path, and for the horizontal-only and
    // general paths asks the kernels' prepare steps, of which the first that
    // serves the configuration allocates exactly the blocks its frames read
    // and builds their column side (linear_prepare.h); then builds the row
    // tables (BuildLinearTables). False when a block cannot be allocated;
    // nothing is held then. Replaces whatever an earlier Build held. The
    // border of a large output (StreamsOutput) is painted by
    // fillBlackStreaming where the kernels have it (it may be empty).
    bool Build(const Plan& plan, const LinearKernels& kernels, FillBlackFn fillBlack, FillBlackFn fillBlackStreaming);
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
    FillBlackFn m_fillBlack = nullptr;  // the border's fill, streaming where m_borderStreams
    bool m_borderStreams = false;
    FrameBorder m_border{};
    LinearFrame m_linearFrame{};
    bool m_bBuilt = false;

    // Exactly the blocks its frames read, built by the prepare step that
    // serves the configuration (linear_prepare.h).
    LinearTables m_tables;
};

}  // namespace zant
