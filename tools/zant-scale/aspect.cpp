// SPDX-License-Identifier: BSD-2-Clause

#include "aspect.h"

#include <numeric>

namespace zscale {
namespace {

// a * b : c * d reduced; every term is below 2^31, so the products are exact.
std::string Product(uint64_t a, uint64_t b, uint64_t c, uint64_t d, const char* kind, const std::string& what,
                    Ratio* out)
{
    const uint64_t x = a * b, y = c * d;
    if (Reduce(x, y, out)) return std::string();
    const uint64_t g = std::gcd(x, y);
    return "the " + std::string(kind) + " of " + what + " is " + std::to_string(x / g) + ":" + std::to_string(y / g) +
           ", a term above " + std::to_string(kMaxRatioTerm);
}

}  // namespace

std::string RatioText(Ratio ratio) { return std::to_string(ratio.num) + ":" + std::to_string(ratio.den); }

bool Reduce(uint64_t a, uint64_t b, Ratio* ratio)
{
    const uint64_t g = std::gcd(a, b);
    if (g == 0 || a / g > kMaxRatioTerm || b / g > kMaxRatioTerm) return false;
    *ratio = Ratio{uint32_t(a / g), uint32_t(b / g)};
    return true;
}

std::string DisplayAspect(int32_t width, int32_t height, Ratio par, const std::string& what, Ratio* display)
{
    return Product(uint64_t(width), par.num, uint64_t(height), par.den, "display aspect", what, display);
}

std::string PixelAspect(int32_t width, int32_t height, Ratio display, const std::string& what, Ratio* par)
{
    return Product(display.num, uint64_t(height), display.den, uint64_t(width), "pixel aspect", what, par);
}

}  // namespace zscale
