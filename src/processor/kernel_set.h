// The one place where kernel forms are chosen: scalar first, then the SIMD
// forms the CPU features allow.
#pragma once

#include "cubic/cubic_kernels.h"
#include "linear/linear_kernels.h"
#include "platform/cpu.h"
#include "processor/fill.h"

namespace zant {

struct KernelSet {
    FillBlackFn fillBlack;
    LinearKernels linear;
    CubicKernels cubic;
};

inline KernelSet SelectKernels(CpuFeatures cpu)
{
    return KernelSet{SelectFillBlack(cpu), SelectLinearKernels(cpu), SelectCubicKernels(cpu)};
}

}  // namespace zant
