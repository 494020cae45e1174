// SPDX-License-Identifier: BSD-2-Clause
// The NEON form of the border fill (every AArch64 CPU has Advanced SIMD); the
// set's init function (kernel_set_neon.cpp) registers it.
#pragma once

#include "common/fill.h"

namespace zant {

// 64 bytes per step of four 16-byte stores, then 16-byte stores, the last one
// ending at the last byte.
void FillBlackNeon(uint8_t* dst, size_t bytes);

}  // namespace zant
