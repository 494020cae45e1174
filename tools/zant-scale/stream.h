// SPDX-License-Identifier: BSD-2-Clause
// Frames in (raw YUY2 or YUV4MPEG2 4:2:2), scaled frames (and a PNG
// snapshot) out.
#pragma once

#include "options.h"

namespace zscale {

// Runs the stream the options describe and returns the exit status; every
// failure is reported on standard error.
int RunStream(const Options& options);

}  // namespace zscale
