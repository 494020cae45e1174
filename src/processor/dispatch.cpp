// ProcessFrame: border fill, placement of the active area, the algorithm's kernel.
#include <cstddef>

#include "processor/video_scaling.h"

namespace zant {

namespace {

// A stride shorter than a row of the frame would make every path read or
// write outside the rows the caller described.
bool StrideCovers(int32_t stride, uint32_t width) { return int64_t{stride} >= 2 * int64_t{width}; }

}  // namespace

int32_t CZantVideoScaling::ProcessFrame(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride)
{
    if (!src || !dst) return S_FALSE;
    CLockGuard hold(m_csLock);
    if (m_bInitializeFailed) return S_FALSE;  // nothing written, border included

    // Whenever this frame would write anything, both strides must cover their rows.
    const bool paints = m_nBorder != 0;
    const bool scales = m_nActiveWidth != 0 && m_nActiveHeight != 0 && TablesInPlace();
    if ((paints || scales) && !StrideCovers(dstStride, m_nOutputWidth)) return S_FALSE;
    if (scales && !StrideCovers(srcStride, uint32_t(m_nInputWidth))) return S_FALSE;

    return IsCubic() ? ProcessFrameCubic(src, dst, srcStride, dstStride)
                     : ProcessFrameLinear(src, dst, srcStride, dstStride);
}

// The two entries are one sequence with a different kernel at the end.
int32_t CZantVideoScaling::ProcessFrameLinear(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride)
{
    if (uint8_t* active = PrepareFrame(dst, dstStride)) ScaleLinear(active, src, srcStride, dstStride);
    return S_OK;
}

int32_t CZantVideoScaling::ProcessFrameCubic(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride)
{
    // Without its staging buffer the frame cannot be scaled: it fails before
    // the border is painted, so nothing is written.
    if (TablesInPlace() && !HaveStagingBuffer()) return S_FALSE;
    if (uint8_t* active = PrepareFrame(dst, dstStride)) ScaleCubic(active, src, srcStride, dstStride);
    return S_OK;
}

uint8_t* CZantVideoScaling::PrepareFrame(uint8_t* dst, int32_t dstStride)
{
    // The whole frame, including the bytes past the last pixel of each row, is
    // painted; the kernel then overwrites the active area. The byte count is
    // formed in 64 bits so that a large frame is painted whole.
    if (m_nBorder != 0) {
        const int64_t bytes = int64_t{int32_t(m_nOutputHeight)} * dstStride;
        if (bytes > 0) m_kernels.fillBlack(dst, size_t(bytes));
    }
    if (m_nActiveWidth == 0 || m_nActiveHeight == 0 || !TablesInPlace()) return nullptr;

    // A plan has side borders or top and bottom borders, never both.
    if (uint32_t(m_nActiveWidth) < m_nOutputWidth) return dst + m_nBorder;
    if (uint32_t(m_nActiveHeight) < m_nOutputHeight) return dst + ptrdiff_t{m_nBorder / 2} * dstStride;
    return dst;
}

}  // namespace zant
