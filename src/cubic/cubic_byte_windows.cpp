// SPDX-License-Identifier: BSD-2-Clause
// The byte-window blocks of the SSE4.1 and AVX2 horizontal passes
// (cubic_byte_windows.h). Compiled for the baseline: it is table building.
#include "cubic/cubic_byte_windows.h"

#include <cstring>

namespace zant {

using namespace cubic_byte_windows;

// Sizes and fills the 160-byte blocks, one per 16 whole columns, that the byte-window passes read
// instead of the index and weight tables. The caller allocates by the first function, then the
// second validates all columns it will pack before it writes, so a false return leaves out
// untouched. Each block takes the cheapest form its tap spread allows: one shared window, two
// halves, or four groups.
uint64_t CubicPreparedBytesByteWindows(int32_t count)
{
    return count > 0 ? uint64_t(count / kBlockColumns) * kBlockBytes : 0;
}

bool CubicPrepareByteWindows(const CubicColumns& columns, uint8_t* out)
{
    static_assert(kBlockColumns == kCubicWindowBlock);
    const int32_t blocks = columns.count / kBlockColumns;
    const auto baseOf = [&](int32_t first) { return CubicWindowBase(columns, first, kWindow); };
    const auto fit = [&](int32_t first, int32_t n, int32_t base) {
        return CubicTapsFit(columns, first, n, base, kWindow);
    };
    // First check the weights and that every group of four fits, then write.
    if (!CubicGroupsFit(columns, kWindow)) return false;
    // Columns past the last whole block go unchecked, since the pass gathers them from the tables:
    // with 40 columns, 32 to 39 are skipped.
    for (int32_t j = 0; j < blocks * kBlockColumns; ++j) {
        const int16_t* w = columns.weights + kCubicTaps * ptrdiff_t{j};
        for (int t = 0; t < kCubicTaps; ++t)
            if (w[t] < 0 || w[t] > 255) return false;
        if (w[0] + w[1] > 256 || w[2] + w[3] > 256 || w[0] + w[1] + w[2] + w[3] != kCubicWeightSum) return false;
    }
    for (int32_t b = 0; b < blocks; ++b) {
        uint8_t* block = out + kBlockBytes * size_t(b);
        std::memset(block, 0, kBlockBytes);
        const int32_t first = b * kBlockColumns;
        int32_t base[4] = {baseOf(first), baseOf(first + 8), 0, 0};
        int32_t form = kQuads;
        // With base 99, a column of index 111 has taps at bytes 12 to 15 and fits; index 112 would
        // need byte 16 and does not.
        if (fit(first, kBlockColumns, base[0])) {
            base[1] = base[0];
            form = kPairsShared;
        } else if (fit(first, 8, base[0]) && fit(first + 8, 8, base[1])) {
            form = kPairs;
        } else {
            // No fit test is needed here, as CubicGroupsFit has already proved these four windows.
            for (int g = 0; g < 4; ++g) base[g] = baseOf(first + 4 * g);
        }
        std::memcpy(block + kBase, base, sizeof base);
        std::memcpy(block + kForm, &form, sizeof form);
        for (int32_t k = 0; k < kBlockColumns; ++k) {
            const int32_t j = first + k;
            const int16_t* w = columns.weights + kCubicTaps * ptrdiff_t{j};
            for (int t = 0; t < kCubicTaps; ++t) {
                // Pairs: half k / 8, taps 0, 1 or 2, 3, column k % 8; quads: group k / 4, column k % 4.
                const size_t at = form == kQuads ? size_t(4 * k + t)
                                                 : (t < 2 ? kTaps01 : kTaps23) + 16 * size_t(k / 8) +
                                                       2 * size_t(k % 8) + size_t(t % 2);
                const int32_t groupBase = form == kQuads ? base[k / 4] : base[k / 8];
                // For k = 9, t = 3 the offset is 32 + 16 + 2 + 1 = 51 in pairs and 39 in quads.
                block[kTaps01 + at] = uint8_t(int32_t(columns.index[j]) - 1 - groupBase + t);
                block[kWeights01 + at] = uint8_t(w[t]);
            }
        }
    }
    return true;
}

}  // namespace zant
