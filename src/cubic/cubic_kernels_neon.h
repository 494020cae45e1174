// SPDX-License-Identifier: BSD-2-Clause
// The NEON forms of the cubic kernels (every AArch64 CPU has Advanced SIMD).
// Each gives its scalar form's bytes (cubic_kernels.h states the rules); the
// set's init function (kernel_set_neon.cpp) registers them.
#pragma once

#include "cubic/cubic_kernels.h"

namespace zant {

void CubicStageNeon(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count);
uint64_t CubicPreparedBytesNeon(int32_t count);
bool CubicPrepareNeon(const CubicColumns& columns, uint8_t* out);
void CubicHorizontalNeon(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride);
void CubicVerticalNeon(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst);

}  // namespace zant
