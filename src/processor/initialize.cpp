// SPDX-License-Identifier: BSD-2-Clause
// Initialize and Uninitialize: plan the output frame, build the current
// algorithm's scaler (which starts the cubic worker), release it.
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
    m_scaler.emplace<std::monostate>();  // a cubic scaler stops its worker first
    m_bInitializeFailed = false;         // a frame without tables is now no failure
    return S_OK;
}

bool CZantVideoScaling::BuildScaler(const Plan& plan)
{
    if (IsCubic()) {
        // A cubic scaler that is held keeps its worker (ReleaseTables).
        CCubicScaler* cubic = Cubic();
        if (!cubic) cubic = &m_scaler.emplace<CCubicScaler>();
        if (cubic->Build(plan, m_kernels.cubic, m_kernels.fillBlack, m_kernels.clearUpperState)) return true;
        if (!cubic->Worker().Running()) m_scaler.emplace<std::monostate>();
        return false;
    }
    if (m_scaler.emplace<CLinearScaler>().Build(plan, m_kernels.linear, m_kernels.fillBlack, m_kernels.fillBlackStreaming))
        return true;
    m_scaler.emplace<std::monostate>();
    return false;
}

CLinearScaler* CZantVideoScaling::Linear() { return std::get_if<CLinearScaler>(&m_scaler); }

const CLinearScaler* CZantVideoScaling::Linear() const { return std::get_if<CLinearScaler>(&m_scaler); }

CCubicScaler* CZantVideoScaling::Cubic() { return std::get_if<CCubicScaler>(&m_scaler); }

const CCubicScaler* CZantVideoScaling::Cubic() const { return std::get_if<CCubicScaler>(&m_scaler); }

bool CZantVideoScaling::TablesInPlace() const
{
    if (!IsCubic()) return Linear() != nullptr;
    const CCubicScaler* cubic = Cubic();
    return cubic && cubic->Built();
}

void CZantVideoScaling::ReleaseTables()
{
    if (CCubicScaler* cubic = Cubic())
        cubic->ReleaseTables();
    else
        m_scaler.emplace<std::monostate>();
}

}  // namespace zant
