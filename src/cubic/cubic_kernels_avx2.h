// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 forms of the cubic kernels, chosen where the CPU has AVX2.
// Each gives its scalar form's bytes (cubic_kernels.h states the rules); the
// set's init function (kernel_set_avx2.cpp) registers them.
#pragma once

#include "cubic/cubic_kernels.h"

namespace zant {

// 32 pixels per staging step, 16 columns per filter step. The horizontal
// pass reads the byte-window blocks of the SSE4.1 set (cubic_byte_windows.h);
// elsewhere it gathers.
void CubicStageAvx2(const uint8_t* src, uint8_t* staged, ptrdiff_t planeStride, int32_t count);
void CubicHorizontalAvx2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                         ptrdiff_t hStride);
// The word-window blocks (cubic_windows.h), which the AVX-512 set's
// horizontal pass reads: columns whose four neighbours' taps lie in one
// 16-byte window (scaling down by up to about 4) on lines of at least 16
// pixels; per 8 columns, byte-shuffle masks that pick the taps out of two
// windows and the weights reordered to match. The AVX2 pass of these blocks
// finishes the AVX-512 one's rows.
uint64_t CubicPreparedBytesWordWindows(int32_t count);
bool CubicPrepareWordWindows(const CubicColumns& columns, uint8_t* out);
void CubicHorizontalWordWindowsAvx2(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns,
                                    int16_t* h, ptrdiff_t hStride);
void CubicVerticalAvx2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                       int32_t count, uint8_t* dst);
void CubicVerticalStreamAvx2(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                             int32_t count, uint8_t* dst);

}  // namespace zant
