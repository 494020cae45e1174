// SPDX-License-Identifier: BSD-2-Clause

#include "common/plan.h"

namespace zant {

// Turns the plan's sizes into a picture offset: at two bytes a pixel, border bytes already span
// half the border's pixels, whereas rows need halving.
FrameBorder ActiveAreaBorder(int32_t border, uint32_t outWidth, uint32_t outHeight, int32_t activeWidth,
                             int32_t activeHeight)
{
    FrameBorder b{border != 0, int32_t(outHeight), 0, activeHeight, 0, 2 * ptrdiff_t{activeWidth}};
    if (uint32_t(activeWidth) < outWidth)
        b.activeLeft = border;
    else if (uint32_t(activeHeight) < outHeight)
        b.activeTop = border / 2;
    return b;
}

}  // namespace zant
