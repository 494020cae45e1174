// SPDX-License-Identifier: BSD-2-Clause
// Pixel aspect ratios (a pixel's width : height) and the display aspect
// ratios the library takes (the whole picture's width : height).
#pragma once

#include <cstdint>
#include <string>

namespace zscale {

// A ratio of two terms; 0:0 means "not given".
struct Ratio {
    uint32_t num = 0;
    uint32_t den = 0;
    bool Given() const { return num != 0 && den != 0; }
};

// "N:D".
std::string RatioText(Ratio ratio);

// The largest term a record word (and a YUV4MPEG2 header) holds.
constexpr uint32_t kMaxRatioTerm = 2147483647;

// a:b reduced by their greatest common divisor, or false when a term of the
// reduced ratio exceeds kMaxRatioTerm. Both must be positive.
bool Reduce(uint64_t a, uint64_t b, Ratio* ratio);

// A display aspect as the command line gives it: X:Y or X/Y, two positive
// numbers, or a decimal within 1/255..255, taken as the nearest fraction
// whose terms are at most 255 (as ffmpeg's -aspect takes one). Returns
// whether the text is one.
bool ParseDisplayAspect(const std::string& text, Ratio* aspect);

// The display aspect of a width x height picture of pixel aspect `par`:
// width * par.num : height * par.den, reduced. Returns an empty string, or
// why it cannot be stored; `what` names the picture in the message.
std::string DisplayAspect(int32_t width, int32_t height, Ratio par, const std::string& what, Ratio* display);

// The pixel aspect of a width x height picture shown at display aspect
// `display`: display.num * height : display.den * width, reduced.
std::string PixelAspect(int32_t width, int32_t height, Ratio display, const std::string& what, Ratio* par);

}  // namespace zscale
