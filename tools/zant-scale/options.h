// SPDX-License-Identifier: BSD-2-Clause
// The command line of zant-scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "aspect.h"
#include "output_file.h"
#include "scaler.h"

namespace zscale {

struct Options {
    // The display aspects given as such; pixel aspects and the input's own
    // size and pixel aspect are resolved when the input is opened.
    ScaleSettings settings;
    bool inputSizeGiven = false;
    Ratio sourcePar, outputPar;  // --source-par, --output-par; 0:0 when not given
    Ratio rate;                  // --rate; 0:0 when not given
    char interlace = 0;          // --interlace: 't' (tff) or 'b' (bff); 0 when not given
    std::string input = "-";     // "-": standard input
    std::string output;          // empty: standard output
    bool outputGiven = false;
    bool y4mFlag = false;        // --y4m
    Replace replace = Replace::Ask;
    std::string png;          // empty: no snapshot
    int64_t pngFrame = 0;     // counted from 0
    int64_t frames = -1;      // -1: every frame of the input
    std::string demoDir;      // non-empty: the built-in demo instead of a stream
    bool help = false;
    bool version = false;

    // Frames are written as YUV4MPEG2 with --y4m or to a file named *.y4m.
    bool Y4mOutput() const;
    // Frames are written at all: to -o, or to standard output unless only a
    // PNG is asked for.
    bool StreamOutput() const { return outputGiven || y4mFlag || png.empty(); }
};

// Parses the arguments after the program name. On success `error` is empty.
struct ParsedOptions {
    Options options;
    std::string error;
};
ParsedOptions ParseOptions(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace zscale
