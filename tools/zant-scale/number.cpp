// SPDX-License-Identifier: BSD-2-Clause

#include "number.h"

#include <charconv>
#include <limits>

namespace zscale {

// Parses decimal numbers that must fill their whole text; ParsePair splits at the first separator
// and hands both halves to ParseNumber. The digit test keeps out a minus sign, which from_chars
// would accept. The output can be overwritten even when the range test fails.
bool ParseNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && stop == end && *value >= lo && *value <= hi;
}

bool ParsePair(const std::string& text, char separator, int64_t lo, int64_t* a, int64_t* b)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const size_t at = text.find(separator);
    return at != std::string::npos && ParseNumber(text.substr(0, at), lo, kMax, a) &&
           ParseNumber(text.substr(at + 1), lo, kMax, b);
}

}  // namespace zscale
