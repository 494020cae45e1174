// ScaleCubic and its lower half: staging and four-tap filter.
#include "processor/video_scaling.h"

namespace zant {

CubicKernels SelectCubicKernels(CpuFeatures) { return CubicKernels{}; }

void CZantVideoScaling::ScaleCubic(uint8_t*, const uint8_t*, int32_t, int32_t)
{
    // Not built yet: the active area is left as it is.
}

void CZantVideoScaling::ScaleCubicLowerHalf(uint8_t*, const uint8_t*, int32_t, int32_t) {}

}  // namespace zant
