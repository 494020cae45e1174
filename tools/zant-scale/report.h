// SPDX-License-Identifier: BSD-2-Clause
// Messages of zant-scale on standard error.
#pragma once

#include <cstdint>
#include <string>

namespace zscale {

// "zant-scale: <message>" on standard error; returns the exit status of a
// failed run, 1.
int Fail(const std::string& message);

// The same for a command line that cannot be carried out, with a pointer to
// --help; returns 2.
int FailCommandLine(const std::string& message);

// "720x480".
std::string SizeText(int32_t width, int32_t height);

// "1 frame", "2 frames": `noun` is the singular.
std::string Count(int64_t n, const std::string& noun);

}  // namespace zscale
