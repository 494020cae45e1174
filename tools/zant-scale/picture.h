// SPDX-License-Identifier: BSD-2-Clause
// Pictures on the tool's side of the library: packed YUY2 to and from RGB
// (BT.601), PNG files and the demo's contact sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zscale {

struct Rgb {
    uint8_t r, g, b;
};

// 8-bit RGB, rows packed: three bytes per pixel, width * 3 bytes per row.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 3) {}
    uint8_t* Pixel(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    const uint8_t* Pixel(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    void Set(int x, int y, Rgb c)
    {
        uint8_t* p = Pixel(x, y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

// The range of the samples: limited (Y 16..235, chroma 16..240 around 128)
// or full (0..255 each, as JPEG has them).
enum class Range { kLimited, kFull };

// One sample of each kind, BT.601, in the usual 8-bit integer forms.
// RgbToYuv gives limited range.
Rgb YuvToRgb(int y, int u, int v, Range range = Range::kLimited);
void RgbToYuv(Rgb c, int* y, int* u, int* v);

// A YUY2 picture of even width, `stride` bytes per row, as RGB. Both pixels
// of a pair take the pair's chroma.
RgbImage Yuy2ToRgb(const uint8_t* yuy2, int width, int height, size_t stride, Range range = Range::kLimited);

// An RGB picture of even width as packed YUY2 (2 * width bytes per row); each
// pair's chroma is that of the pair's mean colour.
std::vector<uint8_t> RgbToYuy2(const RgbImage& image);

// Writes `image` as an 8-bit RGB PNG to an open file, `name` naming it in
// the message. Returns an empty string, or what went wrong.
std::string WritePng(std::FILE* file, const std::string& name, const RgbImage& image);

// Text in a 5 x 7 pixel font, each font pixel `scale` pixels square, the top
// left corner of the first glyph at (x, y), 6 font pixels from glyph to glyph.
// The font has the capitals, digits, space and '%'; any other character is
// drawn as a filled box. Pixels outside the image are left out.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
void DrawText(RgbImage& image, int x, int y, const std::string& text, int scale, Rgb colour);

// Pictures side by side with a caption above each: one row of the sheet per
// inner vector, every cell as large as the largest picture, each picture
// centred in its cell on a grey ground (so that black borders stay visible),
// `gap` pixels between cells.
struct SheetCell {
    const RgbImage* picture;
    std::string caption;
};
constexpr int kCaptionScale = 3;
constexpr int kCaptionHeight = (kGlyphHeight + 3) * kCaptionScale;  // the strip above each picture
RgbImage ContactSheet(const std::vector<std::vector<SheetCell>>& rows, int gap);

}  // namespace zscale
