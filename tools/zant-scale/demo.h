// SPDX-License-Identifier: BSD-2-Clause
// The built-in demo: a test picture scaled through every plan with both
// algorithms.
#pragma once

#include <string>

#include "output_file.h"
#include "picture.h"

namespace zscale {

// Colour bars across the top, a luma ramp across the bottom, a grid between
// them and a ring about the centre, for square pixels: a circle on screen
// stays one only where the aspect ratio is kept.
RgbImage MakeDemoPicture(int width, int height);

// Writes source.png, one PNG per algorithm and plan and contact-sheet.png into
// `dir` (made when missing), prints where they are and returns the exit
// status. Existing files are replaced as `replace` says, all of them checked
// before any is written.
int RunDemo(const std::string& dir, Replace replace);

}  // namespace zscale
