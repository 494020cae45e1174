// Messages of zant-scale on standard error.
#pragma once

#include <string>

namespace zscale {

// "zant-scale: <message>" on standard error; returns the exit status of a
// failed run, 1.
int Fail(const std::string& message);

}  // namespace zscale
