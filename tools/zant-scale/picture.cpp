// SPDX-License-Identifier: BSD-2-Clause

#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zscale {
namespace {

// Converts pictures between packed YUY2 and 8-bit RGB, writes RGB pictures as PNG, and lays
// captioned pictures out on one sheet. Both directions of the conversion go through a
// single-sample function, YuvToRgb or RgbToYuv, called for pairs of pixels because two neighbours
// share one U and one V. ContactSheet measures its pictures, then draws each caption with
// DrawText, which looks up its glyphs in a constant table, and copies the pixels in. The functions
// keep no state between calls, and the pixel accessors they use do no bounds checks, so sizes have
// to be right beforehand.
uint8_t Clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// Works in integers with 8 fraction bits: the 128 in c rounds to nearest before the shift by 8.
// Sums can leave 0..255 in either direction, so each channel is clamped after the shift.
Rgb YuvToRgb(int y, int u, int v, Range range)
{
    const int d = u - 128;
    const int e = v - 128;
    // Luma is not stretched here: with both chroma samples at 128 the result is y itself in all
    // three channels.
    if (range == Range::kFull) {
        const int c = 256 * y + 128;
        return Rgb{Clamp8((c + 359 * e) >> 8), Clamp8((c - 88 * d - 183 * e) >> 8), Clamp8((c + 454 * d) >> 8)};
    }
    // 298/256 stretches the 219 steps of limited luma over 0..255: y = 16 gives 128 >> 8 = 0, and
    // y = 235 gives 65390 >> 8 = 255. A y of 0 gives -4640 >> 8 = -19, which Clamp8 turns into 0.
    const int c = 298 * (y - 16) + 128;
    return Rgb{Clamp8((c + 409 * e) >> 8), Clamp8((c - 100 * d - 208 * e) >> 8), Clamp8((c + 516 * d) >> 8)};
}

// Needs no clamp: white gives y = (56100 + 128 >> 8) + 16 = 235, and u and v stay within 16..240.
// The weights of u and of v each add up to 0, so any grey gives exactly 128 for both.
void RgbToYuv(Rgb c, int* y, int* u, int* v)
{
    *y = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
    *u = ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128;
    *v = ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128;
}

RgbImage Yuy2ToRgb(const uint8_t* yuy2, int width, int height, size_t stride, Range range)
{
    RgbImage image(width, height);
    for (int row = 0; row < height; ++row) {
        // Each row starts from its stride, so padding after the pixels is skipped: at width 4 and
        // stride 16, 8 bytes are read and the next row begins at byte 16.
        const uint8_t* s = yuy2 + size_t(row) * stride;
        for (int x = 0; x + 1 < width; x += 2, s += 4) {
            image.Set(x, row, YuvToRgb(s[0], s[1], s[3], range));
            image.Set(x + 1, row, YuvToRgb(s[2], s[1], s[3], range));
        }
    }
    return image;
}

std::vector<uint8_t> RgbToYuy2(const RgbImage& image)
{
    std::vector<uint8_t> out(size_t(image.width) * size_t(image.height) * 2);
    uint8_t* d = out.data();
    for (int row = 0; row < image.height; ++row) {
        // d runs on from row to row without being reset, which is right only for an even width. At
        // width 5 a row would fill 8 of its 10 bytes and shift every later row.
        for (int x = 0; x + 1 < image.width; x += 2, d += 4) {
            const uint8_t* a = image.Pixel(x, row);
            const uint8_t* b = image.Pixel(x + 1, row);
            int y0, y1, u, v, unused;
            RgbToYuv(Rgb{a[0], a[1], a[2]}, &y0, &unused, &unused);
            RgbToYuv(Rgb{b[0], b[1], b[2]}, &y1, &unused, &unused);
            // The sums are computed as int, so they cannot wrap, and halves round up: 10 and 11
            // give 11, 255 and 255 give 255.
            const Rgb mean{uint8_t((a[0] + b[0] + 1) / 2), uint8_t((a[1] + b[1] + 1) / 2),
                           uint8_t((a[2] + b[2] + 1) / 2)};
            RgbToYuv(mean, &unused, &u, &v);
            d[0] = uint8_t(y0);
            d[1] = uint8_t(u);
            d[2] = uint8_t(y1);
            d[3] = uint8_t(v);
        }
    }
    return out;
}

std::string WritePng(std::FILE* file, const std::string& name, const RgbImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    // Cleared so that an errno left by some earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    // The flush belongs to the test because buffered bytes may fail to reach the disk only then.
    // The file stays open for the caller to close.
    const bool written =
        png_image_write_to_stdio(&png, file, 0, image.pixels.data(), image.width * 3, nullptr) &&
        std::fflush(file) == 0;
    // libpng reports a failed write as a bare "Write Error"; the system's
    // reason is the one worth passing on.
    const std::string reason = std::ferror(file) && errno != 0 ? std::strerror(errno) : png.message;
    png_image_free(&png);
    return written ? std::string() : "cannot write " + name + ": " + reason;
}

namespace {

// Rows of a glyph, top first; bit 4 is the leftmost pixel.
struct Glyph {
    char c;
    uint8_t rows[kGlyphHeight];
};
constexpr Glyph kFont[] = {
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
};
// Kept out of kFont and returned when the search fails; its own character is never compared.
constexpr Glyph kBox = {'?', {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}};

const Glyph& GlyphOf(char c)
{
    for (const Glyph& glyph : kFont)
        if (glyph.c == c) return glyph;
    return kBox;
}

}  // namespace

void DrawText(RgbImage& image, int x, int y, const std::string& text, int scale, Rgb colour)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = GlyphOf(text[i]);
        // Glyphs advance by 6 font pixels: at scale 3 the third glyph starts 36 pixels right of x.
        const int left = x + int(i) * (kGlyphWidth + 1) * scale;
        for (int gy = 0; gy < kGlyphHeight * scale; ++gy)
            for (int gx = 0; gx < kGlyphWidth * scale; ++gx) {
                const int px = left + gx, py = y + gy;
                // Set does not check its coordinates, so clipping has to happen before it.
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                // Dividing by scale maps image pixels back to font pixels: at scale 3, gx 0..2
                // test bit 0x10 and gx 12..14 test 0x01. Clear bits leave the background as it
                // was.
                if (glyph.rows[gy / scale] & (0x10 >> (gx / scale))) image.Set(px, py, colour);
            }
    }
}

RgbImage ContactSheet(const std::vector<std::vector<SheetCell>>& rows, int gap)
{
    int cellWidth = 0, pictureHeight = 0;
    size_t columns = 0;
    for (const auto& row : rows) {
        // Rows may differ in length; the longest sets the sheet's width, and shorter ones leave
        // grey at their end.
        columns = std::max(columns, row.size());
        for (const SheetCell& cell : row) {
            cellWidth = std::max(cellWidth, cell.picture->width);
            pictureHeight = std::max(pictureHeight, cell.picture->height);
        }
    }
    const int cellHeight = kCaptionHeight + pictureHeight;
    const int count = int(columns);
    const int lines = int(rows.size());
    // The gap also runs around the outside: three cells 100 wide with a gap of 10 make 10 + 3 *
    // 110 = 340 pixels.
    RgbImage sheet(gap + count * (cellWidth + gap), gap + lines * (cellHeight + gap));
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), uint8_t(96));
    for (int r = 0; r < lines; ++r) {
        for (int c = 0; c < int(rows[size_t(r)].size()); ++c) {
            const SheetCell& cell = rows[size_t(r)][size_t(c)];
            const RgbImage& picture = *cell.picture;
            const int cellLeft = gap + c * (cellWidth + gap);
            const int cellTop = gap + r * (cellHeight + gap);
            // Text is clipped at the sheet's edge, not the cell's. At scale 3 a character takes 18
            // pixels, so a cell 720 wide has room for 40.
            DrawText(sheet, cellLeft, cellTop, cell.caption, kCaptionScale, Rgb{255, 255, 255});
            // An odd remainder goes to the right: a picture 61 wide in a cell of 100 gets 19
            // pixels on the left and 20 on the right.
            const int left = cellLeft + (cellWidth - picture.width) / 2;
            const int top = cellTop + kCaptionHeight + (pictureHeight - picture.height) / 2;
            for (int y = 0; y < picture.height; ++y)
                std::copy_n(picture.Pixel(0, y), size_t(picture.width) * 3, sheet.Pixel(left, top + y));
        }
    }
    return sheet;
}

}  // namespace zscale
