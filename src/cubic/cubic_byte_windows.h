// SPDX-License-Identifier: BSD-2-Clause
// The prepared columns of the byte-window horizontal passes (SSE4.1 and
// AVX2): written by CubicPrepareByteWindows, one body for both sets.
//
// Arithmetic, as the VBMI line filter's: with the samples biased to signed
// bytes (t - 128, one xor of the window) and the weights as unsigned bytes,
//   P = w0 (t0 - 128) + w1 (t1 - 128) = w0 t0 + w1 t1 - 128 (w0 + w1)
// lies in -32768 .. 32512 where w0 + w1 <= 256, so the saturating 16-bit sum
// of the byte multiply-add is exact; 128 (w0 + w1) is even, so
//   (w0 t0 + w1 t1) >> 1 = (P >> 1) + 64 (w0 + w1)    (arithmetic shift)
// and, as the four weights of a column sum to 256,
//   h = (P01 >> 1) + (P23 >> 1) + 16384.
// The preparation declines columns whose weights are not bytes summing to 256
// in pairs of at most 256 (every table's are).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cubic/cubic_kernels.h"
#include "cubic/cubic_tables.h"

namespace zant {

namespace cubic_byte_windows {

// One block per 16 columns j .. j + 15, in one of two forms, which the block
// names (offset kForm):
//
//   kPairs, kPairsShared: two halves of 8 columns; half s's taps lie in the
//     16-byte window of the plane row at base[s] (kPairsShared: all 16 in the
//     window at base[0], and base[1] = base[0]). Per half, 16 bytes each:
//       kTaps01 + 16 s: window bytes of taps 0, 1 of its column k at 2k, 2k + 1
//       kTaps23 + 16 s: of taps 2, 3
//       kWeights01 + 16 s, kWeights23 + 16 s: the weights C0, C1 and C2, C3 alike
//     so one shuffle and one byte multiply-add give P01 (or P23) of 8 columns
//     in order in 16-bit lanes: h needs no pack.
//   kQuads: four groups of 4 columns; group g's taps lie in the window at
//     base[g]; kTaps01 + 16 g + 4k + t holds the window byte of tap t of its
//     column k, kWeights01 + 16 g + 4k + t its weight: one shuffle and one
//     byte multiply-add give P01, P23 of each column side by side.
//
// Pairs serve scaling down by up to about 1.6, or up; quads by up to about 4.
// A block is bytes, read with unaligned loads.
constexpr size_t kTaps01 = 0, kTaps23 = 32, kWeights01 = 64, kWeights23 = 96;
constexpr size_t kBase = 128, kForm = 144;
constexpr size_t kBlockBytes = 160;
constexpr int32_t kBlockColumns = 16;
constexpr int32_t kWindow = 16;
constexpr int32_t kQuads = 0, kPairs = 1, kPairsShared = 2;
// h = (P01 >> 1) + (P23 >> 1) + kBias: 64 times the weight sum.
constexpr int16_t kBias = 64 * kCubicWeightSum;

}  // namespace cubic_byte_windows

uint64_t CubicPreparedBytesByteWindows(int32_t count);
bool CubicPrepareByteWindows(const CubicColumns& columns, uint8_t* out);

}  // namespace zant
