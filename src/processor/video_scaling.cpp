// SPDX-License-Identifier: BSD-2-Clause
// Construction, destruction, the input size and the small operations.
#include "processor/video_scaling.h"

#include <atomic>

namespace zant {

CZantVideoScaling::CZantVideoScaling() : CZantVideoScaling(DetectCpu()) {}

CZantVideoScaling::CZantVideoScaling(CpuFeatures cpu, int32_t capability)
    : m_nCapability(capability), m_kernels(SelectKernels(cpu))
{
}

// As Uninitialize: a cubic scaler stops its worker before its tables go.
CZantVideoScaling::~CZantVideoScaling() { m_scaler.emplace<std::monostate>(); }

#if ZANT_SLOT0_DELETING_DESTRUCTOR
void* CZantVideoScaling::ScalarDeletingDestructor(uint32_t flags)
{
    if (flags & 1)
        delete this;
    else
        this->~CZantVideoScaling();
    return this;
}
#endif

// The root's inline SetFormat writes the plain field; two host threads
// setting the format at once would race on it.
void CZantVideoScaling::SetFormat(int32_t format) { std::atomic_ref<int32_t>(m_nFormat).store(format); }

int32_t CZantVideoScaling::Format() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_nFormat)).load();
}

int32_t CZantVideoScaling::InputWidth() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_nInputWidth)).load();
}

int32_t CZantVideoScaling::InputHeight() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_nInputHeight)).load();
}

void CZantVideoScaling::SetInputSize(int32_t width, int32_t height)
{
    if (height == InputHeight() && width == InputWidth()) return;
    CLockGuard hold(m_csLock);
    std::atomic_ref<int32_t>(m_nInputWidth).store(width);
    std::atomic_ref<int32_t>(m_nInputHeight).store(height);
    Uninitialize();
    Initialize();
}

int32_t CZantVideoScaling::Reserved1() { return S_OK; }

int32_t CZantVideoScaling::Reserved2() { return S_OK; }

// Nothing is processed here, so no success is reported either.
int32_t CZantVideoScaling::ProcessFrame2(void* first, void* second)
{
    if (!first || !second) return S_FALSE;
    CLockGuard hold(m_csLock);
    return S_FALSE;
}

}  // namespace zant
