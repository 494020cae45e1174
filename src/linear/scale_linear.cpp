// ScaleLinear: the bilinear scaler's frame kernel, and the choice of its row kernels.
#include <cstddef>

#include "linear/linear_kernels.h"
#include "processor/video_scaling.h"

namespace zant {

LinearKernels SelectLinearKernels(CpuFeatures cpu)
{
    LinearKernels k{GeneralRowScalar, HorizontalRowScalar, Row720To640Scalar, Row720To704Scalar, CopyRowsScalar};
#if defined(ZANT_SIMD)
    if (cpu.sse2) {
        k.generalRow = GeneralRowSse2;
        k.horizontalRow = HorizontalRowSse2;
        k.row720To640 = Row720To640Sse2;
        k.row720To704 = Row720To704Sse2;
        k.copyRows = CopyRowsSse2;
    }
#else
    (void)cpu;
#endif
    return k;
}

// The first path whose condition holds, in this order:
//   1. in_w = 720, A = 640, H divides in_h      720-to-640 rows from source row j * (in_h / H)
//   2. in_w = 720, A = 704, H divides in_h      720-to-704 rows, likewise
//   3. not panorama, in_w != A, in_h = H        horizontal-only, weight pairs
//   4. in_w = A, in_h = 2 H                     row-skipping copy of rows 0, 2, 4, ...
//   5. otherwise (equal sizes included)         general path, four-weight records
// Paths 1, 2 and 4 read no table and ignore the panorama flag. The planner
// guarantees A even and >= 2, H >= 2, in_w even and >= 4, in_h >= 4, and the
// table builder keeps every column index <= in_w - 2 and every row index
// <= in_h - 2, so every path stays inside the source frame.
void CZantVideoScaling::ScaleLinear(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    const LinearKernels& k = m_kernels.linear;
    const int32_t inW = InputWidth();
    const int32_t inH = InputHeight();
    const int32_t width = m_nActiveWidth;
    const int32_t height = m_nActiveHeight;
    const ptrdiff_t dstStep = dstStride;

    if (inW == kFixedSourceWidth && (width == kFixedWidth640 || width == kFixedWidth704) &&
        uint32_t(inH) % uint32_t(height) == 0) {
        const FixedRowFn row = width == kFixedWidth640 ? k.row720To640 : k.row720To704;
        const ptrdiff_t srcStep = ptrdiff_t{srcStride} * (uint32_t(inH) / uint32_t(height));
        for (int32_t j = 0; j < height; ++j) row(dst + j * dstStep, src + j * srcStep);
        return;
    }
    if (!m_bPanorama && inW != width && inH == height) {
        for (int32_t j = 0; j < height; ++j)
            k.horizontalRow(dst + j * dstStep, src + j * ptrdiff_t{srcStride}, m_pColIndex, m_pPixelWeight, width);
        return;
    }
    if (inW == width && int64_t{inH} == 2 * int64_t{height}) {
        k.copyRows(src, dst, 2 * width, height, 2 * ptrdiff_t{srcStride}, dstStep);
        return;
    }
    for (int32_t j = 0; j < height; ++j) {
        const uint8_t* upper = src + ptrdiff_t{m_pRowIndex[j]} * srcStride;
        k.generalRow(dst + j * dstStep, upper, upper + srcStride, m_pColIndex,
                     m_pPixelWeight + 4 * size_t(j) * size_t(width), width);
    }
}

}  // namespace zant
