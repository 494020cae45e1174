// Staging and filter kernels of the cubic scaler, scalar and SIMD forms behind one table.
#pragma once

#include "platform/cpu.h"

namespace zant {

struct CubicKernels {
    // The cubic scaler's kernels are added here with their issue.
};

CubicKernels SelectCubicKernels(CpuFeatures cpu);

}  // namespace zant
