// BuildLinearTables: index tables and weights of the bilinear scaler.
#include "processor/video_scaling.h"

namespace zant {

void CZantVideoScaling::BuildLinearTables()
{
    // Not built yet: the tables stay as allocated.
}

}  // namespace zant
