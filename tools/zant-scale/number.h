// SPDX-License-Identifier: BSD-2-Clause
// Numbers as the command line and the YUV4MPEG2 headers write them.
#pragma once

#include <cstdint>
#include <string>

namespace zscale {

// A decimal number without sign or anything after it, within lo..hi.
bool ParseNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* value);

// "AxB", "A:B" or "A/B" (the separator given): two numbers within lo..2^31-1.
bool ParsePair(const std::string& text, char separator, int64_t lo, int64_t* a, int64_t* b);

}  // namespace zscale
