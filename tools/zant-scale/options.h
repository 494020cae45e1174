// The command line of zant-scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scaler.h"

namespace zscale {

struct Options {
    ScaleSettings settings;
    std::string input = "-";  // "-": standard input
    std::string output;       // empty: standard output
    bool outputGiven = false;
    std::string png;          // empty: no snapshot
    int64_t pngFrame = 0;     // counted from 0
    int64_t frames = -1;      // -1: every frame of the input
    std::string demoDir;      // non-empty: the built-in demo instead of a stream
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On success `error` is empty.
struct ParsedOptions {
    Options options;
    std::string error;
};
ParsedOptions ParseOptions(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace zscale
