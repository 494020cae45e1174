// SPDX-License-Identifier: BSD-2-Clause
// YUV4MPEG2 streams: a header line ("YUV4MPEG2 W720 H480 F25:1 ..."), then
// per frame a line beginning with FRAME and the frame's planes. zant-scale
// reads and writes 4:2:2 planar frames (C422): the Y plane, then the U and V
// planes of (W + 1) / 2 samples per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "aspect.h"

namespace zscale {

// What begins every stream, the space included.
constexpr char kY4mSignature[] = "YUV4MPEG2 ";
constexpr size_t kY4mSignatureLength = sizeof(kY4mSignature) - 1;
// The longest header or FRAME line read, newline included.
constexpr size_t kY4mMaxLine = 4096;

struct Y4mHeader {
    int32_t width = 0;
    int32_t height = 0;
    Ratio rate;             // 0:0 when the header has none or F0:0 (unknown)
    Ratio pixelAspect;      // 0:0 when the header has none or A0:0 (unknown)
    char interlacing = 0;   // the I tag's letter (p, t, b, m or ?), 0 without one
    // The X tags (extensions), each whole ("XCOLORRANGE=FULL"), in order.
    std::vector<std::string> extensions;
    bool fullRange = false;  // XCOLORRANGE=FULL: samples of 0..255, not 16..235 (chroma 16..240)
};

// Parses the parameters of a stream header: the text after the signature,
// without the newline. Width and height are required; the chroma format
// must be C422 (a header without a C tag is 4:2:0); X tags are kept, and
// tags this format does not know are passed over. Returns an empty string, or
// what is wrong with the header.
std::string ParseY4mHeader(const std::string& parameters, Y4mHeader* header);

// The whole header line, newline included, of a C422 stream; the rate, the
// pixel aspect and the interlacing are written only when given, the X tags
// last (`fullRange` is not written: it is one of them).
std::string Y4mHeaderLine(const Y4mHeader& header);

// Whether a line (without its newline) begins a frame: FRAME, alone or
// followed by a space and parameters, which zant-scale ignores.
bool IsY4mFrameLine(const std::string& line);

size_t Planar422Bytes(int32_t width, int32_t height);

// One frame of even width between 4:2:2 planar and packed YUY2 (rows packed
// both ways): Y0 U Y1 V of a pixel pair are Y[2i], U[i], Y[2i+1], V[i].
void Planar422ToYuy2(const uint8_t* planar, int32_t width, int32_t height, uint8_t* yuy2);
void Yuy2ToPlanar422(const uint8_t* yuy2, int32_t width, int32_t height, uint8_t* planar);

}  // namespace zscale
