// SPDX-License-Identifier: BSD-2-Clause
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

// The two entries are one sequence with a different scaler at the end. A
// frame that is scaled has its border painted by its scaler, where the rows
// are written (the bilinear frame before its rows, each cubic half its own
// rows); a frame that is not scaled is painted whole here.
int32_t CZantVideoScaling::ProcessFrameLinear(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride)
{
    if (uint8_t* active = PrepareFrame(dst, dstStride)) Linear()->ScaleLinear(active, src, srcStride, dstStride);
    return S_OK;
}

int32_t CZantVideoScaling::ProcessFrameCubic(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride)
{
    if (uint8_t* active = PrepareFrame(dst, dstStride)) Cubic()->ScaleCubic(active, src, srcStride, dstStride);
    return S_OK;
}

FrameBorder CZantVideoScaling::ActiveAreaBorder() const
{
    return zant::ActiveAreaBorder(m_nBorder, m_nOutputWidth, m_nOutputHeight, m_nActiveWidth, m_nActiveHeight);
}

uint8_t* CZantVideoScaling::PrepareFrame(uint8_t* dst, int32_t dstStride)
{
    const bool scaled = m_nActiveWidth != 0 && m_nActiveHeight != 0 && TablesInPlace();
    const FrameBorder border = ActiveAreaBorder();
    if (!scaled) {
        // The whole frame, including the bytes past the last pixel of each
        // row. The byte count is formed in 64 bits so that a large frame is
        // painted whole.
        const int64_t bytes = int64_t{border.rows} * dstStride;
        if (border.painted && bytes > 0) m_kernels.fillBlack(dst, size_t(bytes));
        return nullptr;
    }
    return dst + ptrdiff_t{border.activeTop} * dstStride + border.activeLeft;
}

}  // namespace zant
