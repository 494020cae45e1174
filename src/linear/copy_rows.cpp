// SPDX-License-Identifier: BSD-2-Clause
// Scalar form of CopyRows.
#include "linear/linear_kernels.h"

namespace zant {

// Steps are byte distances between row starts, independent of rowBytes; a zero or negative count
// copies nothing.
void CopyRowsScalar(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                    ptrdiff_t dstStep)
{
    for (int32_t k = 0; k < rows; ++k) {
        // With srcStep 2880, row 3 starts at byte 8640; a negative step walks backwards.
        const uint8_t* from = src + k * srcStep;
        uint8_t* to = dst + k * dstStep;
        for (int32_t b = 0; b < rowBytes; ++b) to[b] = from[b];
    }
}

}  // namespace zant
