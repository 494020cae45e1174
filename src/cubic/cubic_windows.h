// SPDX-License-Identifier: BSD-2-Clause
// The prepared columns of the AVX-512 horizontal pass (word windows): written
// by CubicPrepareWordWindows, read by the AVX-512 pass and, for the last
// block of a row, the AVX2 pass of these blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant::cubic_windows {

// Prepared columns, one block per 16 columns j .. j+15, four groups of four.
// Group g's taps (samples c-1 .. c+2 of its four columns) lie in the 16-byte
// window that starts at base[g]; register A holds groups 0 (low lane) and 1
// (high lane), register B groups 2 and 3. Within a lane, column k of the
// group has the 16-bit words 2k, 2k+1: the left masks pick taps 0 and 1 into
// them (zero-extended: mask byte 0x80 gives 0), the right masks taps 2 and 3,
// and the weights are (C0, C1) and (C2, C3) in the same words. Where the
// taps of both groups of a register fit one window (scaling down by up to
// about 1.7, or up), both lanes use that window (base[2r] = base[2r+1]) and
// the block is marked shared: its windows are then one load broadcast to
// both lanes. A block is bytes, read with unaligned loads, so it may sit
// anywhere in the scratch.
//   offset   0: left masks A, B      64: right masks A, B
//          128: left weights A, B   192: right weights A, B
//          256: base[0..3] (int32)  272: shared (int32, 0 or 1)
constexpr size_t kMaskLeft = 0, kMaskRight = 64, kWeightLeft = 128, kWeightRight = 192;
constexpr size_t kBase = 256, kShared = 272;
constexpr size_t kBlockBytes = 288;
constexpr int32_t kBlockColumns = 16;
constexpr int32_t kWindow = 16;

}  // namespace zant::cubic_windows
