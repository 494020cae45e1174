// SPDX-License-Identifier: BSD-2-Clause
// SSE2 forms of the two fixed-ratio rows: the shared bodies of
// fixed_ratio_simd.h on SSE2, the same bytes as the scalar forms.
#include "common/simd_sse2.h"
#include "linear/fixed_ratio_simd.h"
#include "linear/linear_kernels_sse2.h"

namespace zant {

void Row720To640Sse2(uint8_t* dst, const uint8_t* src) { FixedRatioSimd<Sse2>::Row720To640(dst, src); }

void Row720To704Sse2(uint8_t* dst, const uint8_t* src) { FixedRatioSimd<Sse2>::Row720To704(dst, src); }

}  // namespace zant
