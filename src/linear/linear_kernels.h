// Row kernels of the bilinear scaler, scalar and SIMD forms behind one table.
#pragma once

#include "platform/cpu.h"

namespace zant {

struct LinearKernels {
    // The bilinear scaler's row kernels are added here with their issue.
};

LinearKernels SelectLinearKernels(CpuFeatures cpu);

}  // namespace zant
