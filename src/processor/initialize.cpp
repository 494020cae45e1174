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
    m_bInitializeFailed = !plan.served || !AllocateTables();
    if (m_bInitializeFailed) return S_FALSE;

    if (IsCubic()) {
        BuildCubicTables();
        StartWorker();
    } else {
        BuildLinearTables();
    }
    return S_OK;
}

int32_t CZantVideoScaling::Uninitialize()
{
    CLockGuard hold(m_csLock);
    StopWorker();
    ReleaseTables();
    m_bInitializeFailed = false;  // a frame without tables is now no failure
    return S_OK;
}

bool CZantVideoScaling::AllocateTables()
{
    const uint64_t width = uint64_t(m_nActiveWidth);
    const uint64_t height = uint64_t(m_nActiveHeight);
    m_pColIndex = NewElements<uint32_t>(width);
    m_pRowIndex = NewElements<uint32_t>(height);
    if (IsCubic()) {
        m_pColCubic = static_cast<int16_t*>(AlignedAlloc16(8 * width));
        m_pRowCubic = static_cast<int16_t*>(AlignedAlloc16(8 * height));
    } else {
        m_pColWeight = NewElements<uint16_t>(2 * width);
        m_pPixelWeight = NewElements<uint16_t>(4 * width * height);
        m_pLineTaps =
            static_cast<uint16_t*>(AlignedAlloc16(LineTapEntries(InputWidth(), m_nActiveWidth) * sizeof(uint16_t)));
    }
    if (TablesInPlace()) return true;
    ReleaseTables();
    return false;
}

bool CZantVideoScaling::TablesInPlace() const
{
    if (!m_pColIndex || !m_pRowIndex) return false;
    return IsCubic() ? m_pColCubic && m_pRowCubic : m_pColWeight && m_pPixelWeight && m_pLineTaps;
}

void CZantVideoScaling::ReleaseTables()
{
    ReleaseElements(m_pColIndex);
    ReleaseElements(m_pRowIndex);
    ReleaseElements(m_pColWeight);
    ReleaseElements(m_pPixelWeight);
    ReleaseAligned(m_pLineTaps);
    ReleaseAligned(m_pPlanar);
    ReleaseAligned(m_pColCubic);
    ReleaseAligned(m_pRowCubic);
}

}  // namespace zant
