// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 VBMI forms of the bilinear kernels, chosen where the CPU has VBMI
// besides AVX-512.
// Each gives its scalar form's bytes (linear_kernels.h states the rules); the
// set's init function (kernel_set_avx512vbmi.cpp) registers them.
#pragma once

#include "linear/linear_kernels.h"

namespace zant {

void ExpandPackedAvx512Vbmi(uint8_t* taps, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                            int32_t groups, int32_t padded, const uint8_t* ahead);
void HorizontalPackedAvx512Vbmi(uint8_t* dst, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                                int32_t groups, const uint16_t* rightWeights, int32_t padded, int32_t width);
void HorizontalPackedStreamingAvx512Vbmi(uint8_t* dst, const uint8_t* line, int32_t sourceWidth,
                                         const PackedWindow* windows, int32_t groups, const uint16_t* rightWeights,
                                         int32_t padded, int32_t width);

}  // namespace zant
