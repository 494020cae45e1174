// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 VBMI forms of the cubic kernels, chosen where the CPU has VBMI
// besides AVX-512.
// Each gives its scalar form's bytes (cubic_kernels.h states the rules); the
// set's init function (kernel_set_avx512vbmi.cpp) registers them.
#pragma once

#include "cubic/cubic_kernels.h"

namespace zant {

// The line filter, 32 columns per step, with byte multiply-adds into 16-bit
// lanes: each column's tap pairs are picked out of 128 bytes of the source
// line by byte permutes, so it serves blocks of 32 columns whose taps lie
// within 64 pixels (scaling down by up to about 1.9, or up) on lines of at
// least 64 pixels, with weights that are bytes summing to 256.
uint64_t CubicLinePreparedBytesAvx512Vbmi(int32_t count);
bool CubicLinePrepareAvx512Vbmi(const CubicColumns& columns, uint8_t* out);
void CubicLineAvx512Vbmi(const uint8_t* src, const CubicColumns& columns, int16_t* h, ptrdiff_t hStride);

}  // namespace zant
