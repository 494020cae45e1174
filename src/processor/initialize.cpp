// SPDX-License-Identifier: BSD-2-Clause
// Initialize and Uninitialize: plan the output frame, build the tables of the
// current algorithm, start and stop the cubic worker.
#include <type_traits>

#include "processor/planner.h"
#include "processor/video_scaling.h"

namespace zant {

int32_t CZantVideoScaling::Initialize()
{
    // Nothing to plan until both sizes are known.
    if (InputWidth() == 0 || InputHeight() == 0 || m_nOutputWidth == 0 || m_nOutputHeight == 0) return S_OK;
    CLockGuard hold(m_csLock);

    const Plan plan = PlanOutput(PlanInput{
        m_nInputWidth, m_nInputHeight, m_nOutputWidth, m_nOutputHeight, m_nSrcAspectX, m_nSrcAspectY,
        m_nDstAspectX, m_nDstAspectY, m_nStretchPercent, m_nLinearPercent, m_nMaxBorder, IsCubic()});
    m_nActiveWidth = plan.activeWidth;
    m_nActiveHeight = plan.activeHeight;
    m_nBorder = plan.border;
    m_bPanorama = plan.panorama;

    ReleaseTables();  // a host may call Initialize twice
    if (plan.served && !IsCubic())
        m_linearFrame.path = ChooseLinearPath(InputWidth(), InputHeight(), m_nActiveWidth, m_nActiveHeight,
                                              m_bPanorama != 0);
    m_bInitializeFailed = !plan.served || !AllocateTables();
    if (m_bInitializeFailed) return S_FALSE;

    if (IsCubic()) {
        BuildCubicTables();
        m_worker.Start();
    } else {
        BuildLinearTables(plan);
        m_bLinearBuilt = true;
    }
    return S_OK;
}

int32_t CZantVideoScaling::Uninitialize()
{
    CLockGuard hold(m_csLock);
    m_worker.Stop();
    ReleaseTables();
    m_bInitializeFailed = false;  // a frame without tables is now no failure
    return S_OK;
}

bool CZantVideoScaling::AllocateTables()
{
    const uint64_t width = uint64_t(m_nActiveWidth);
    const uint64_t height = uint64_t(m_nActiveHeight);
    if (IsCubic()) {
        m_pColIndex = NewElements<uint32_t>(width);
        m_pRowIndex = NewElements<uint32_t>(height);
        m_pColCubic = static_cast<int16_t*>(AlignedAlloc16(8 * width));
        m_pRowCubic = static_cast<int16_t*>(AlignedAlloc16(8 * height));
        m_pPlanar = static_cast<uint8_t*>(AlignedAlloc16(CubicScratchLayout().totalBytes));
        if (m_pColIndex && m_pRowIndex && m_pColCubic && m_pRowCubic && m_pPlanar) return true;
        ReleaseTables();
        return false;
    }
    // The linear path's own tables, each only where the path reads it.
    const LinearTableSizes n =
        LinearTableSizesFor(m_linearFrame.path, InputWidth(), m_nActiveWidth, m_nActiveHeight, m_kernels.linear);
    bool complete = true;
    const auto allocate = [&complete](auto*& table, uint64_t count) {
        using T = std::remove_reference_t<decltype(*table)>;
        if (count == 0) return;
        table = NewElements<T>(count);
        complete = complete && table;
    };
    allocate(m_pColIndex, n.colIndex);
    allocate(m_pRowIndex, n.rowIndex);
    allocate(m_pPixelWeight, n.pairs);
    allocate(m_pRightWeights, n.rightWeights);
    allocate(m_pColTerms, n.colTerms);
    allocate(m_pRowTerms, n.rowTerms);
    allocate(m_pColWindows, n.windows);
    allocate(m_pPackedWindows, n.packedWindows);
    if (n.lineTaps) {
        m_pLineTaps = static_cast<uint8_t*>(AlignedAlloc16(n.lineTaps));
        complete = complete && m_pLineTaps;
    }
    if (complete) return true;
    ReleaseTables();
    return false;
}

bool CZantVideoScaling::TablesInPlace() const
{
    if (!IsCubic()) return m_bLinearBuilt;
    return m_pColIndex && m_pRowIndex && m_pColCubic && m_pRowCubic && m_pPlanar;
}

void CZantVideoScaling::ReleaseTables()
{
    ReleaseElements(m_pColIndex);
    ReleaseElements(m_pRowIndex);
    m_bLinearBuilt = false;
    ReleaseElements(m_pPixelWeight);
    ReleaseElements(m_pRightWeights);
    ReleaseElements(m_pColTerms);
    ReleaseElements(m_pRowTerms);
    ReleaseElements(m_pColWindows);
    ReleaseElements(m_pPackedWindows);
    ReleaseAligned(m_pLineTaps);
    ReleaseAligned(m_pPlanar);
    ReleaseAligned(m_pColCubic);
    ReleaseAligned(m_pRowCubic);
}

}  // namespace zant
