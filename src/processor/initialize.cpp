// SPDX-License-Identifier: BSD-2-Clause
// Initialize and Uninitialize: plan the output frame, build the tables of the
// current algorithm, start and stop the cubic worker.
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
    m_bInitializeFailed = !plan.served || !BuildScaler(plan);
    return m_bInitializeFailed ? S_FALSE : S_OK;
}

int32_t CZantVideoScaling::Uninitialize()
{
    CLockGuard hold(m_csLock);
    m_worker.Stop();
    ReleaseTables();
    m_bInitializeFailed = false;  // a frame without tables is now no failure
    return S_OK;
}

bool CZantVideoScaling::BuildScaler(const Plan& plan)
{
    if (!IsCubic()) {
        if (m_scaler.emplace<CLinearScaler>().Build(plan, m_kernels.linear, m_kernels.fillBlack)) return true;
        m_scaler.emplace<std::monostate>();
        return false;
    }
    const uint64_t width = uint64_t(m_nActiveWidth);
    const uint64_t height = uint64_t(m_nActiveHeight);
    m_pColIndex = NewElements<uint32_t>(width);
    m_pRowIndex = NewElements<uint32_t>(height);
    m_pColCubic = static_cast<int16_t*>(AlignedAlloc16(8 * width));
    m_pRowCubic = static_cast<int16_t*>(AlignedAlloc16(8 * height));
    m_pPlanar = static_cast<uint8_t*>(AlignedAlloc16(CubicScratchLayout().totalBytes));
    if (!(m_pColIndex && m_pRowIndex && m_pColCubic && m_pRowCubic && m_pPlanar)) {
        ReleaseTables();
        return false;
    }
    BuildCubicTables();
    m_worker.Start();
    return true;
}

CLinearScaler* CZantVideoScaling::Linear() { return std::get_if<CLinearScaler>(&m_scaler); }

const CLinearScaler* CZantVideoScaling::Linear() const { return std::get_if<CLinearScaler>(&m_scaler); }

bool CZantVideoScaling::TablesInPlace() const
{
    if (!IsCubic()) return Linear() != nullptr;
    return m_pColIndex && m_pRowIndex && m_pColCubic && m_pRowCubic && m_pPlanar;
}

void CZantVideoScaling::ReleaseTables()
{
    m_scaler.emplace<std::monostate>();
    ReleaseElements(m_pColIndex);
    ReleaseElements(m_pRowIndex);
    ReleaseAligned(m_pPlanar);
    ReleaseAligned(m_pColCubic);
    ReleaseAligned(m_pRowCubic);
}

}  // namespace zant
