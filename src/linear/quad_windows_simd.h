// SPDX-License-Identifier: BSD-2-Clause
// The expansion of a packed line through quad windows (QuadWindows in
// linear_kernels.h), one body for the SSE4.1 and AVX2 forms. Kernel files
// compiled for an instruction set include it, so its functions are static.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/line_prefetch.h"
#include "linear/linear_kernels.h"

namespace zant {

// The bytes of the 32-byte windows in a register's 16-byte lanes (low and
// high, each lane's halves of its window) at the offsets o (0 .. 31): a byte
// shuffle of each half, the other half's offsets moved to where bit 7 is set,
// which a shuffle turns into zero: o + 0x70 keeps offsets below 16 and clears
// the rest, o + 0xF0 (o - 16) the other way round.
template <class T>
static typename T::V QuadWindowBytes(typename T::V low, typename T::V high, typename T::V o)
{
    return T::Or(T::ShuffleBytes(low, T::Add8(o, T::Set8(0x70))), T::ShuffleBytes(high, T::Add8(o, T::Set8(-0x10))));
}

// Per step of T::kColumns columns, four registers of windows, lane by lane
// (T::Window, T::Offsets: the window of register k in each lane of step s):
// two 16-byte loads and four byte shuffles a window give its columns' Y(c),
// Y(c + 1), U(first), U(second) in one register and V(first), V(second) in
// the high half of another (the offsets plus 2, which stay in U's half: U lies
// at 1 mod 4); then the 32-bit quarters of each lane's four windows
// transposed leave each plane's columns of the step in order. Each step
// prefetches `ahead` up to the end of its last window (T::Last).
template <class T>
static void ExpandQuadsWith(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                            const uint8_t* ahead)
{
    using V = typename T::V;
    const size_t n = size_t(padded);
    const V two = T::Set8(2);
    size_t fetched = 0;
    for (size_t i = 0; i < n; i += kColumnBlock, ++windows)
        for (int32_t s = 0; s < kColumnBlock / T::kColumns; ++s) {
            PrefetchAlong(ahead, fetched, windows->base[T::Last(s)] + size_t{kQuadWindowBytes});
            V yu[4], v[4];
            for (int32_t k = 0; k < 4; ++k) {
                const V low = T::Window(line, *windows, s, k, 0), high = T::Window(line, *windows, s, k, 16);
                const V o = T::Offsets(*windows, s, k);
                yu[k] = QuadWindowBytes<T>(low, high, o);
                v[k] = QuadWindowBytes<T>(low, high, T::Add8(o, two));
            }
            const V y01[2] = {T::UnpackLo32(yu[0], yu[1]), T::UnpackLo32(yu[2], yu[3])};
            const V u01[2] = {T::UnpackHi32(yu[0], yu[1]), T::UnpackHi32(yu[2], yu[3])};
            const V v01[2] = {T::UnpackHi32(v[0], v[1]), T::UnpackHi32(v[2], v[3])};
            uint8_t* const at = taps + i + size_t(s) * T::kColumns;
            T::Store(at + kTapY0 * n, T::UnpackLo64(y01[0], y01[1]));
            T::Store(at + kTapY1 * n, T::UnpackHi64(y01[0], y01[1]));
            T::Store(at + kTapU0 * n, T::UnpackLo64(u01[0], u01[1]));
            T::Store(at + kTapU1 * n, T::UnpackHi64(u01[0], u01[1]));
            T::Store(at + kTapV0 * n, T::UnpackLo64(v01[0], v01[1]));
            T::Store(at + kTapV1 * n, T::UnpackHi64(v01[0], v01[1]));
        }
}

}  // namespace zant
