// BuildCubicTables: index tables and B-spline weights of the cubic scaler.
#include "processor/video_scaling.h"

namespace zant {

void CZantVideoScaling::BuildCubicTables()
{
    // Not built yet: the tables stay as allocated.
}

}  // namespace zant
