// SPDX-License-Identifier: BSD-2-Clause

#include "y4m.h"

#include <limits>

#include "number.h"

namespace zscale {
namespace {

// Turns the YUV4MPEG2 stream header into a Y4mHeader and back, recognises FRAME lines, and repacks
// 4:2:2 frames between planar and YUY2. Parsing reports failure as a returned sentence, by which
// time the header may be partly filled. Nothing is kept between calls: the caller carries the
// header and provides the frame buffers, the planar ones sized by Planar422Bytes.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// N:D for F and A: both 0 means unknown, both positive a ratio.
std::string ParseTagRatio(const std::string& token, const char* meaning, Ratio* ratio)
{
    int64_t n = 0, d = 0;
    // The two zero tests must agree: 0:0 passes as unknown, while 25:0 and 0:1 are refused.
    if (!ParsePair(token.substr(1), ':', 0, &n, &d) || (n == 0) != (d == 0))
        return "the YUV4MPEG2 header's " + token + " is not a " + meaning + " (N:D, or 0:0 for unknown)";
    *ratio = Ratio{uint32_t(n), uint32_t(d)};
    return std::string();
}

}  // namespace

std::string ParseY4mHeader(const std::string& parameters, Y4mHeader* header)
{
    *header = Y4mHeader();
    // Tested before the split, because the CR would stay on the last tag: a final C422 would give
    // the chroma "422\r" and a misleading message.
    if (!parameters.empty() && parameters.back() == '\r')
        return "the YUV4MPEG2 header line ends in a carriage return (CR, \\r) before its newline: the stream "
               "has had its line ends changed to CR LF on the way";
    std::string chroma;
    size_t start = 0;
    // The last token leaves start at size() + 1, which ends the loop: "W720 H480" has 9
    // characters, so start goes 0, 5, 10.
    while (start <= parameters.size()) {
        size_t end = parameters.find(' ', start);
        if (end == std::string::npos) end = parameters.size();
        const std::string token = parameters.substr(start, end - start);
        start = end + 1;
        if (token.empty()) continue;
        int64_t value = 0;
        switch (token[0]) {
        case 'W':
        case 'H':
            // The range lets the value fit int32_t and leaves 0 to mean a missing tag in the
            // checks after the loop.
            if (!ParseNumber(token.substr(1), 1, kInt32Max, &value))
                return "the YUV4MPEG2 header's " + token + " is not a " + (token[0] == 'W' ? "width" : "height");
            (token[0] == 'W' ? header->width : header->height) = int32_t(value);
            break;
        case 'F':
            if (std::string e = ParseTagRatio(token, "frame rate", &header->rate); !e.empty()) return e;
            break;
        case 'A':
            if (std::string e = ParseTagRatio(token, "pixel aspect", &header->pixelAspect); !e.empty()) return e;
            break;
        case 'I':
            if (token.size() != 2 || std::string("ptbm?").find(token[1]) == std::string::npos)
                return "the YUV4MPEG2 header's " + token + " is not an interlacing (Ip, It, Ib, Im or I?)";
            header->interlacing = token[1];
            break;
        case 'C':
            // Judged only after the loop, so that a missing tag is caught too.
            chroma = token.substr(1);
            break;
        case 'X':
            header->extensions.push_back(token);
            if (token == "XCOLORRANGE=FULL") header->fullRange = true;
            if (token == "XCOLORRANGE=LIMITED") header->fullRange = false;
            break;
        default:  // tags of later versions
            break;
        }
    }
    if (header->width == 0) return "the YUV4MPEG2 header has no width (W)";
    if (header->height == 0) return "the YUV4MPEG2 header has no height (H)";
    // An exact match: C422p10 is refused like C420, and a bare C counts as no tag.
    if (chroma != "422")
        return (chroma.empty() ? std::string("the YUV4MPEG2 header has no C tag, so the frames are 4:2:0")
                               : "the frames are C" + chroma) +
               "; zant-scale reads 4:2:2 planar frames (C422): have ffmpeg write them with -pix_fmt yuv422p";
    return std::string();
}

std::string Y4mHeaderLine(const Y4mHeader& h)
{
    std::string line = std::string(kY4mSignature) + "W" + std::to_string(h.width) + " H" + std::to_string(h.height);
    if (h.rate.Given()) line += " F" + RatioText(h.rate);
    if (h.interlacing) line += std::string(" I") + h.interlacing;
    if (h.pixelAspect.Given()) line += " A" + RatioText(h.pixelAspect);
    line += " C422";
    for (const std::string& tag : h.extensions) line += " " + tag;
    return line + "\n";
}

bool IsY4mFrameLine(const std::string& line)
{
    // A line shorter than five characters compares unequal, and "FRAMES" fails on its sixth.
    return line.compare(0, 5, "FRAME") == 0 && (line.size() == 5 || line[5] == ' ');
}

size_t Planar422Bytes(int32_t width, int32_t height)
{
    // Chroma rows round up: 5 by 2 takes (5 + 2 * 3) * 2 = 22 bytes. Widening first keeps the
    // arithmetic out of int32_t.
    return (size_t(width) + 2 * ((size_t(width) + 1) / 2)) * size_t(height);
}

void Planar422ToYuy2(const uint8_t* planar, int32_t width, int32_t height, uint8_t* yuy2)
{
    // For 4 by 2, pairs is 2, so U starts at byte 8 and V at 12 of 16. These offsets match
    // Planar422Bytes only for even widths.
    const size_t pairs = size_t(width) / 2, lines = size_t(height);
    const uint8_t* y = planar;
    const uint8_t* u = y + 2 * pairs * lines;
    const uint8_t* v = u + pairs * lines;
    // One loop crosses row ends because neither layout pads its rows.
    for (size_t i = 0; i < pairs * lines; ++i, yuy2 += 4) {
        yuy2[0] = y[2 * i];
        yuy2[1] = u[i];
        yuy2[2] = y[2 * i + 1];
        yuy2[3] = v[i];
    }
}

void Yuy2ToPlanar422(const uint8_t* yuy2, int32_t width, int32_t height, uint8_t* planar)
{
    const size_t pairs = size_t(width) / 2, lines = size_t(height);
    uint8_t* y = planar;
    uint8_t* u = y + 2 * pairs * lines;
    uint8_t* v = u + pairs * lines;
    // The planes are written in step, so source and destination must not overlap.
    for (size_t i = 0; i < pairs * lines; ++i, yuy2 += 4) {
        y[2 * i] = yuy2[0];
        u[i] = yuy2[1];
        y[2 * i + 1] = yuy2[2];
        v[i] = yuy2[3];
    }
}

}  // namespace zscale
