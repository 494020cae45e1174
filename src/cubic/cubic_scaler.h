// SPDX-License-Identifier: BSD-2-Clause
// The cubic scaler: built once per configuration from the plan and its
// kernels, it owns the weight tables, the scratch block and the worker that
// does the lower half of every frame, and runs each half over the plain view
// of them (CubicFrameView).
#pragma once

#include <cstdint>

#include "common/fill.h"
#include "common/plan.h"
#include "common/split_worker.h"
#include "cubic/cubic_kernels.h"
#include "cubic/cubic_layout.h"
#include "platform/cpu.h"
#include "platform/platform.h"

namespace zant {

class CCubicScaler {
public:
    CCubicScaler() = default;
    // The worker stops before the tables it reads go.
    ~CCubicScaler() { m_worker.Stop(); }
    // The worker and the view point into the object.
    CCubicScaler(const CCubicScaler&) = delete;
    CCubicScaler& operator=(const CCubicScaler&) = delete;

    // For a served plan: allocates the tables and the scratch block, fills
    // them (BuildCubicTables) and starts the worker unless it runs already.
    // False when a block cannot be allocated: no table is held then, and a
    // worker that runs is left running. Replaces the tables of an earlier Build.
    bool Build(const Plan& plan, const CubicKernels& kernels, FillBlackFn fillBlack,
               ClearUpperStateFn clearUpperState);
    bool Built() const { return m_bBuilt; }
    // The tables and the scratch go; the worker is left as it is.
    void ReleaseTables();

    // One frame: dst is the first byte of the active area, the strides are
    // the frame's. This thread does the upper half, the worker the lower half
    // (or this thread too, where no worker could be started); each half
    // paints the plan's border on its own rows first.
    void ScaleCubic(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride);
    // The worker's half of the frame, from the job's split row on.
    void ScaleCubicLowerHalf(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride);

    // The tables, the scratch and the kernels, as each half reads them.
    const CubicFrameView& View() const { return m_cubicView; }
    CSplitWorker& Worker() { return m_worker; }
    const CSplitWorker& Worker() const { return m_worker; }

private:
    void BuildCubicTables(const Plan& plan);
    void PlanCubicFrame(const Plan& plan);  // m_cubicView, from the tables; BuildCubicTables' last step
    static void LowerHalfOf(void* scaler, uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride);

    CubicFrameView m_cubicView{};
    bool m_bBuilt = false;
    // One entry per active column or row: the source index and, 16-byte
    // aligned, four weights (cubic_tables.h).
    ElementArray<uint32_t> m_pColIndex;
    ElementArray<uint32_t> m_pRowIndex;
    AlignedArray<int16_t> m_pColCubic;
    AlignedArray<int16_t> m_pRowCubic;
    AlignedArray<uint8_t> m_pPlanar;  // the two halves' scratch (cubic_layout.h)
    CSplitWorker m_worker{&LowerHalfOf, this};
};

}  // namespace zant
