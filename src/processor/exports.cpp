// SPDX-License-Identifier: BSD-2-Clause
// The library's three exported functions.
#include <new>

#include "processor/video_scaling.h"

extern "C" {

ZANT_API CZantBaseVideoProcessor* ZantCreateVideoScalingProcessor(void)
{
    return new (std::nothrow) zant::CZantVideoScaling();
}

// Destroys and frees through slot 0, as a host's own delete would.
ZANT_API void ZantDeleteVideoScalingProcessor(CZantBaseVideoProcessor* processor)
{
#if ZANT_SLOT0_DELETING_DESTRUCTOR
    if (processor) processor->ScalarDeletingDestructor(1);
#else
    delete processor;
#endif
}

#if defined(_WIN32)
// PE has no symbol aliases: exports.def exports this name for the same entry.
#else
ZANT_API CZantBaseVideoProcessor* CreateVideoProcessor(void) __attribute__((alias("ZantCreateVideoScalingProcessor")));
#endif

}  // extern "C"
