// SPDX-License-Identifier: BSD-2-Clause

#include "common/panorama.h"

namespace zant {

bool MakePanoramaMap(uint32_t inWidth, int64_t naturalWidth, uint32_t linearPercent, int32_t activeWidth,
                     PanoramaMap* map)
{
    if (inWidth < 4 || naturalWidth < 3 || naturalWidth > INT32_MAX || activeWidth < 2 || linearPercent > 100)
        return false;
    PanoramaMap m;
    m.inWidth = inWidth;
    m.natural = naturalWidth;
    m.activeWidth = activeWidth;
    m.centre = (uint32_t(linearPercent * uint32_t(naturalWidth)) / 100u) & ~1u;
    m.half = activeWidth / 2;
    m.halfCentre = m.centre / 2;
    const int64_t span = m.activeWidth - m.centre - 2;
    m.scale = span >= 0 ? span / 2 : -((-span + 1) / 2);  // rounded down
    m.q = m.scale * (m.activeWidth - 2);
    if (m.half > m.halfCentre && m.q <= 0) return false;  // outer columns need D > 0
    *map = m;
    return true;
}

// Position of the column n places right of the middle (right) or its mirror
// n places left of it, in sixteenths of a source pixel, before clamping.
static int64_t Position(const PanoramaMap& m, int64_t n, bool right)
{
    const int64_t w = m.natural;
    const int64_t span = m.inWidth - 1;
    if (n < m.halfCentre) {
        const int64_t w2 = w / 2;
        const int64_t u = right ? w2 + n : w2 - n - 1;
        return 16 * u * span / (w - 1);
    }
    const int64_t k = m.halfCentre - 1 - n;  // negative in the outer parts
    const int64_t p = ((m.activeWidth - w) * k + m.q) * n;
    const int64_t numerator = right ? 8 * w * m.q + 16 * p : (8 * w - 16) * m.q - 16 * p;
    return numerator * span / (m.q * (w - 1));
}

PanoramaColumn PanoramaColumnAt(const PanoramaMap& m, int32_t column)
{
    const bool right = column >= m.half;
    const int64_t n = right ? column - m.half : m.half - 1 - column;
    const int64_t p = Position(m, n, right);
    if (!right && p < 0) return {0, 16, 0};
    if (right && p > 16 * m.inWidth - 49) return {m.inWidth - 4, 1, 15};
    const auto f = static_cast<uint16_t>(p & 15);
    return {p >> 4, static_cast<uint16_t>(16 - f), f};
}

// The clamps keep a left column's index >= 0 and a right column's <= in - 4,
// so a tap leaves the row only where a left column's unclamped position
// reaches 16 (in - 1) or a right column's falls below 0. Each side's
// positions are, per part, a monotone function (a truncating division by a
// positive divisor) of an expression in n that is linear (centre) or
// quadratic (outer part), so their extremes lie at the ends of the part or
// beside the quadratic's vertex: those few columns are all the check needs.
bool PanoramaIndicesInRange(const PanoramaMap& m)
{
    const int64_t limit = 16 * (m.inWidth - 1);
    const int64_t centreEnd = m.halfCentre < m.half ? m.halfCentre : m.half;  // centre: n < centreEnd
    int64_t candidates[8];
    int count = 0;
    const auto add = [&](int64_t n, int64_t low, int64_t high) {
        if (low <= high) candidates[count++] = n < low ? low : n > high ? high : n;
    };
    add(0, 0, centreEnd - 1);
    add(centreEnd - 1, 0, centreEnd - 1);
    if (m.half > m.halfCentre) {
        // Outer part n = hc .. half - 1: ((A - W)(hc - 1 - n) + Q) n has its
        // vertex at ((A - W)(hc - 1) + Q) / (2 (A - W)).
        const int64_t low = m.halfCentre, high = m.half - 1;
        add(low, low, high);
        add(high, low, high);
        const int64_t a = m.activeWidth - m.natural;
        if (a != 0) {
            const int64_t vertex = (a * (m.halfCentre - 1) + m.q) / (2 * a);
            for (int64_t d = -1; d <= 1; ++d) add(vertex + d, low, high);
        }
    }
    for (int k = 0; k < count; ++k) {
        if (Position(m, candidates[k], false) >= limit) return false;
        if (Position(m, candidates[k], true) < 0) return false;
    }
    return true;
}

}  // namespace zant
