// The cubic worker thread: start, the routine, stop.
#include "processor/video_scaling.h"

namespace zant {

void CZantVideoScaling::StartWorker()
{
    // Not built yet: no worker is started.
}

void CZantVideoScaling::StopWorker()
{
    // Not built yet: no worker runs.
}

uint32_t CZantVideoScaling::CubicWorkerProc(void*) { return 1; }

}  // namespace zant
