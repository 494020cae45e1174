// SPDX-License-Identifier: BSD-2-Clause
// The one registry of kernel forms. SelectKernels fills a KernelSet with the
// scalar forms, then lets each instruction set's init function, in order
// (SSE2, AVX2, AVX-512, AVX-512 VBMI), overwrite the entries it has a faster form of. A
// set's init runs only where the CPU features report that set and every set
// before it. A new instruction set is one init file and one call here; the
// CPU choice is an input, so tests build and compare every form.
#pragma once

#include "cubic/cubic_kernels.h"
#include "linear/linear_kernels.h"
#include "platform/cpu.h"
#include "common/fill.h"

namespace zant {

#if defined(ZANT_AVX2)
void ClearUpperStateAvx2();
#endif

struct KernelSet {
    FillBlackFn fillBlack;
    ClearUpperStateFn clearUpperState;
    LinearKernels linear;
    CubicKernels cubic;
};

void InitKernelsScalar(KernelSet& k);
#if defined(ZANT_SSE2)
void InitKernelsSse2(KernelSet& k);
#endif
#if defined(ZANT_AVX2)
void InitKernelsAvx2(KernelSet& k);
#endif
#if defined(ZANT_AVX512)
void InitKernelsAvx512(KernelSet& k);
#endif
#if defined(ZANT_AVX512VBMI)
void InitKernelsAvx512Vbmi(KernelSet& k);
#endif

KernelSet SelectKernels(CpuFeatures cpu);

}  // namespace zant
