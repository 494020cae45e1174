// SPDX-License-Identifier: BSD-2-Clause
// The cubic scaler's per-configuration tables: for every output column (or
// row) the source sample it falls on and four B-spline weights.
//
// Entry k of an axis with source size n_in and output size n_out:
//
//   p      = k * (n_in - 3) / n_out + 1          (single precision)
//   index  = trunc(p),  d = p - index            (1 <= index <= n_in - 3)
//   weight = the uniform cubic B-spline basis at d, scaled by 256 and rounded,
//            tap 0 for sample index - 1 ... tap 3 for sample index + 2
//
// and the four weights sum to exactly 256 (a deficit goes to tap 1, an excess
// is taken from the larger middle tap, tap 1 when they are equal). Every
// weight lies in 0..171, so a tap pair is one 16 x 16-bit multiply-add and
// every intermediate of the filter fits a signed 16-bit lane.
//
// The floating-point steps are fixed one by one (see BuildCubicAxis), so the
// core library is compiled with -ffp-contract=off -fno-fast-math and SSE
// arithmetic: a fused multiply-add or a reordered sum changes table entries.
#pragma once

#include <cstdint>

namespace zant {

// Weights per entry; entry k starts 4 * k elements (8 * k bytes) into a
// weight table, so entries 2m and 2m + 1 share one aligned 16-byte unit.
constexpr int kCubicTaps = 4;
// Sum of the four weights of every entry.
constexpr int32_t kCubicWeightSum = 256;

struct CubicEntry {
    uint32_t index;
    int16_t weights[kCubicTaps];
};

// The entry whose position has the numerator k * (n_in - 3).
CubicEntry MakeCubicEntry(int32_t sourceSize, int32_t outputSize, int64_t numerator);

// Fills index[0..n_out) and weights[0..4 * n_out) for one axis. Writes
// nothing when n_out <= 0. Needs n_in >= 4 (the planner guarantees it).
void BuildCubicAxis(int32_t sourceSize, int32_t outputSize, uint32_t* index, int16_t* weights);

}  // namespace zant
