// ScaleLinear: the bilinear scaler's frame kernel.
#include "processor/video_scaling.h"

namespace zant {

LinearKernels SelectLinearKernels(CpuFeatures) { return LinearKernels{}; }

void CZantVideoScaling::ScaleLinear(uint8_t*, const uint8_t*, int32_t, int32_t)
{
    // Not built yet: the active area is left as it is.
}

}  // namespace zant
