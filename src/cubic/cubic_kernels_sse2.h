// SPDX-License-Identifier: BSD-2-Clause
// The SSE2 forms of the cubic kernels (every x86-64 CPU has SSE2).
// Each gives its scalar form's bytes (cubic_kernels.h states the rules); the
// set's init function (kernel_set_sse2.cpp) registers them.
#pragma once

#include "cubic/cubic_kernels.h"

namespace zant {

void CubicStageSse2(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count);
void CubicHorizontalSse2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride);
void CubicVerticalSse2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst);

}  // namespace zant
