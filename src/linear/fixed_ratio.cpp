// SPDX-License-Identifier: BSD-2-Clause
// Scalar forms of the two fixed-ratio rows for 720-pixel sources.
#include "linear/linear_kernels.h"

namespace zant {

namespace {

uint32_t Y(const uint8_t* row, uint32_t pixel) { return row[2 * pixel]; }
uint32_t U(const uint8_t* row, uint32_t macropixel) { return row[4 * macropixel + 1]; }
uint32_t V(const uint8_t* row, uint32_t macropixel) { return row[4 * macropixel + 3]; }

}  // namespace

// 720 to 640: 40 groups of 18 source pixels to 16 output pixels. Output pixel
// n of a group lies at group position n * 9/8 = s + q/8 (s = n + n / 8,
// q = n mod 8):
//   Y_out(n) = (Y(s) (8 - q) + Y(s + 1) q + 4) >> 3
// Output macropixel t (h = t / 4, u = t mod 4, p = 9h + 2u) takes the chroma of
// source pixels p, p + 1, p + 2, each pixel carrying its macropixel's chroma:
//   U_out(t) = (U~(p) (8 - 2u) + U~(p + 1) 7 + U~(p + 2) (2u + 1) + 8) >> 4
// which is the mean of its two pixels' chroma with a single rounding.
void Row720To640Scalar(uint8_t* dst, const uint8_t* src)
{
    for (uint32_t group = 0; group < 40; ++group) {
        const uint8_t* in = src + 36 * size_t(group);
        uint8_t* out = dst + 32 * size_t(group);
        for (uint32_t t = 0; t < 8; ++t) {
            uint32_t y[2];
            for (uint32_t x = 0; x < 2; ++x) {
                const uint32_t n = 2 * t + x;
                const uint32_t s = n + n / 8;
                const uint32_t q = n % 8;
                y[x] = (Y(in, s) * (8 - q) + Y(in, s + 1) * q + 4) >> 3;
            }
            const uint32_t u = t % 4;
            const uint32_t p = 9 * (t / 4) + 2 * u;
            const auto chroma = [&](uint32_t (*k)(const uint8_t*, uint32_t)) {
                return (k(in, p / 2) * (8 - 2 * u) + k(in, (p + 1) / 2) * 7 + k(in, (p + 2) / 2) * (2 * u + 1) + 8) >>
                       4;
            };
            out[4 * t + 0] = static_cast<uint8_t>(y[0]);
            out[4 * t + 1] = static_cast<uint8_t>(chroma(U));
            out[4 * t + 2] = static_cast<uint8_t>(y[1]);
            out[4 * t + 3] = static_cast<uint8_t>(chroma(V));
        }
    }
}

// 720 to 704: output pixel n lies at source position n * 45/44. For output
// macropixel (i, i + 1): G = i / 44, g = i mod 44, b = i + G, m = b / 2.
//   Y_out(i)     = (Y(b) (44 - g) + Y(b + 1) g + 22) / 44
//   Y_out(i + 1) = (Y(b + 1) (43 - g) + Y(b + 2) (g + 1) + 22) / 44
// G even (b even: pixel i takes macropixel m alone, pixel i + 1 blends m, m + 1):
//   U_out = (U(m) (87 - g) + U(m + 1) (g + 1) + 44) / 88
// G odd (b odd: pixel i blends m, m + 1, pixel i + 1 takes m + 1 alone):
//   U_out = (U(m) (44 - g) + U(m + 1) (44 + g) + 44) / 88
// and V alike. The divisions truncate.
void Row720To704Scalar(uint8_t* dst, const uint8_t* src)
{
    for (uint32_t i = 0; i < uint32_t(kFixedWidth704); i += 2) {
        const uint32_t G = i / 44, g = i % 44, b = i + G, m = b / 2;
        const uint32_t wa = (G % 2 == 0) ? 87 - g : 44 - g;
        const uint32_t wb = (G % 2 == 0) ? g + 1 : 44 + g;
        uint8_t* out = dst + 2 * size_t(i);
        out[0] = static_cast<uint8_t>((Y(src, b) * (44 - g) + Y(src, b + 1) * g + 22) / 44);
        out[1] = static_cast<uint8_t>((U(src, m) * wa + U(src, m + 1) * wb + 44) / 88);
        out[2] = static_cast<uint8_t>((Y(src, b + 1) * (43 - g) + Y(src, b + 2) * (g + 1) + 22) / 44);
        out[3] = static_cast<uint8_t>((V(src, m) * wa + V(src, m + 1) * wb + 44) / 88);
    }
}

}  // namespace zant
