// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 (F, BW, DQ, VL) forms of the cubic kernels, chosen where the CPU has AVX-512.
// Each gives its scalar form's bytes (cubic_kernels.h states the rules); the
// set's init function (kernel_set_avx512.cpp) registers them.
#pragma once

#include "cubic/cubic_kernels.h"

namespace zant {

// 32 columns per step; the horizontal pass reads the AVX2 form's prepared
// columns, so AVX2's prepare serves both.
void CubicHorizontalAvx512(const uint8_t* staged, ptrdiff_t planeStride, const CubicColumns& columns, int16_t* h,
                           ptrdiff_t hStride);
void CubicVerticalAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                         int32_t count, uint8_t* dst);
// The bytes of CubicVerticalAvx512, each whole 64-byte block on a cache-line
// boundary written with a non-temporal store; it ends without a fence (the
// frame driver issues one after a half's last row).
void CubicVerticalStreamAvx512(const int16_t* const rows[kCubicLines], ptrdiff_t hStride, const int16_t* rowCubic,
                               int32_t count, uint8_t* dst);

}  // namespace zant
