// The library's three exported functions.
#include <new>

#include "processor/video_scaling.h"

extern "C" {

ZANT_API CZantBaseVideoProcessor* ZantCreateVideoScalingProcessor(void)
{
    return new (std::nothrow) zant::CZantVideoScaling();
}

ZANT_API void ZantDeleteVideoScalingProcessor(CZantBaseVideoProcessor* processor)
{
    delete processor;
}

#if defined(_WIN32)
// PE has no symbol aliases; the module definition file names this the same entry.
#else
ZANT_API CZantBaseVideoProcessor* CreateVideoProcessor(void) __attribute__((alias("ZantCreateVideoScalingProcessor")));
#endif

}  // extern "C"
