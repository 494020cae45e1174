// SPDX-License-Identifier: BSD-2-Clause
// The AVX form of ClearUpperStateFn (see platform/cpu.h).
#include <immintrin.h>

namespace zant {

void ClearUpperStateAvx2() { _mm256_zeroupper(); }

}  // namespace zant
