// SPDX-License-Identifier: BSD-2-Clause
// The panorama mapping: a linear centre at the natural scale, parabolic
// widening towards both sides. Column positions are source pixel positions in
// sixteenths; the planner checks them before it chooses the mapping, and the
// linear table builder stores them.
#pragma once

#include <cstdint>

namespace zant {

struct PanoramaMap {
    int64_t inWidth;       // source pixels per line
    int64_t natural;       // W: natural width in output pixels
    int64_t activeWidth;   // A: output columns, even
    int64_t centre;        // C: linear centre width in columns, even
    int64_t half;          // A / 2
    int64_t halfCentre;    // C / 2
    int64_t scale;         // D = floor((A - C - 2) / 2)
    int64_t q;             // Q = D * (A - 2)
};

// Derives the mapping. False where it is undefined: a natural width below 3,
// an active width below 2, or outer columns (A > C) without a positive scale D.
bool MakePanoramaMap(uint32_t inWidth, int64_t naturalWidth, uint32_t linearPercent, int32_t activeWidth,
                     PanoramaMap* map);

// Left-hand tap index and weight pair (in sixteenths, c0 + c1 = 16) of one
// output column, after the two end clamps. index may come out negative or past
// the row for very narrow sources; PanoramaIndicesInRange tells.
struct PanoramaColumn {
    int64_t index;
    uint16_t c0, c1;
};
PanoramaColumn PanoramaColumnAt(const PanoramaMap& map, int32_t column);

// True when every column's taps lie inside the source row (index 0..inWidth-2),
// judged from the few columns where the positions' extremes lie, so that only
// the table builder walks every column of the mapping.
bool PanoramaIndicesInRange(const PanoramaMap& map);

}  // namespace zant
