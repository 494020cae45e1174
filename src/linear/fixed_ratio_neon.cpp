// SPDX-License-Identifier: BSD-2-Clause
// NEON forms of the two fixed-ratio rows: the shared bodies of
// fixed_ratio_simd.h on NEON, the same bytes as the scalar forms.
#include "common/simd_neon.h"
#include "linear/fixed_ratio_simd.h"
#include "linear/linear_kernels_neon.h"

namespace zant {

void Row720To640Neon(uint8_t* dst, const uint8_t* src) { FixedRatioSimd<Neon>::Row720To640(dst, src); }

void Row720To704Neon(uint8_t* dst, const uint8_t* src) { FixedRatioSimd<Neon>::Row720To704(dst, src); }

}  // namespace zant
