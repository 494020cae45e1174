// SPDX-License-Identifier: BSD-2-Clause
// The SSSE3/SSE4.1 forms of the cubic kernels, chosen where the CPU has both.
// Each gives its scalar form's bytes (cubic_kernels.h states the rules); the
// set's init function (kernel_set_sse41.cpp) registers them.
#pragma once

#include "cubic/cubic_kernels.h"

namespace zant {

// 16 pixels per staging step, 16 columns per horizontal step, 8 per
// vertical step. The horizontal pass reads the byte-window blocks
// (cubic_byte_windows.h: columns whose four neighbours' taps lie in one
// 16-byte window, scaling down by up to about 4, on lines of at least 16
// pixels, with weights that are bytes summing to 256 in pairs of at most
// 256, as every table's are); elsewhere the SSE2 gather serves.
void CubicStageSse41(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count);
void CubicHorizontalSse41(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                          ptrdiff_t hStride);
void CubicVerticalSse41(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                        int32_t count, uint8_t* dst);

}  // namespace zant
