// SPDX-License-Identifier: BSD-2-Clause

#include "aspect.h"

#include <numeric>

#include "number.h"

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

// The nearest fraction n:m to p / q with both terms 1..255; of fractions
// equally near, the one with the smallest m, so the result is reduced.
Ratio NearestSmallFraction(uint64_t p, uint64_t q)
{
    constexpr uint64_t kMaxTerm = 255;
    Ratio best;
    uint64_t bestDistance = 0;  // |n q - p m|: the distance times q m
    for (uint64_t m = 1; m <= kMaxTerm; ++m) {
        const uint64_t below = p * m / q;
        for (uint64_t n = below; n <= below + 1; ++n) {
            if (n < 1 || n > kMaxTerm) continue;
            const uint64_t distance = n * q > p * m ? n * q - p * m : p * m - n * q;
            if (best.Given() && distance * best.den >= bestDistance * m) continue;
            best = Ratio{uint32_t(n), uint32_t(m)};
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

bool ParseDisplayAspect(const std::string& text, Ratio* aspect)
{
    for (const char separator : {':', '/'}) {
        if (text.find(separator) == std::string::npos) continue;
        int64_t a = 0, b = 0;
        if (!ParsePair(text, separator, 1, &a, &b)) return false;
        *aspect = Ratio{uint32_t(a), uint32_t(b)};
        return true;
    }
    // A decimal as p / q exactly, to 12 places: places after those move
    // the value by less than the fractions of terms up to 255 are apart.
    constexpr int kPlaces = 12;
    uint64_t p = 0, q = 1;
    int places = -1;  // -1 before the point
    bool digit = false;
    for (const char c : text) {
        if (c == '.' && places < 0) {
            places = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digit = true;
        if (places == kPlaces) continue;
        p = p * 10 + uint64_t(c - '0');
        if (places >= 0) {
            q *= 10;
            ++places;
        } else if (p > 255) {
            return false;
        }
    }
    if (!digit || p * 255 < q || p > 255 * q) return false;
    *aspect = NearestSmallFraction(p, q);
    return true;
}

std::string RatioText(Ratio ratio) { return std::to_string(ratio.num) + ":" + std::to_string(ratio.den); }

bool Reduce(uint64_t a, uint64_t b, Ratio* ratio)
{
    const uint64_t g = std::gcd(a, b);
    // A divisor of 0 means both terms were 0, so the divisions must not be reached; *ratio is
    // written only on success.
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
    // Multiplying by height / width undoes DisplayAspect.
    return Product(display.num, uint64_t(height), display.den, uint64_t(width), "pixel aspect", what, par);
}

}  // namespace zscale
