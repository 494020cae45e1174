// SPDX-License-Identifier: BSD-2-Clause
// The row remainder of every SIMD kernel, done one way (as libyuv's
// row_any.cc does it for its rows): a kernel's SIMD body handles whole steps
// of its vector width only, and the last columns of a row take one of two
// ends, which each kernel's comment names:
//
//   the padded step  the body runs once more on a whole step whose inputs
//                    lie in the padding its tables and tap rows carry past
//                    the row (the general path's planes are padded to
//                    kColumnBlock columns), and only the row's bytes of its
//                    output are stored (StorePart in the set's traits: a
//                    masked store where the set has one, else through a
//                    local step buffer);
//   the scalar end   the last columns by the kernel's scalar form, where the
//                    inputs end with the row (source lines, staged lines, the
//                    h rows of the cubic filter).
//
// Neither reads or writes a byte outside the row's inputs and output: the
// padded step reads only padding that belongs to its inputs, and stores only
// the row's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zant {
namespace {

// Columns 0 .. count - 1 in whole steps of Step: body(j) for each whole step
// from `first`, then rest(j, count - j) once for the columns left, if any.
// Returns nothing: the two calls are the whole row.
template <int32_t Step, class Body, class Rest>
[[gnu::always_inline]] inline void EachStep(int32_t first, int32_t count, Body&& body, Rest&& rest)
{
    int32_t j = first;
    for (; j + Step <= count; j += Step) body(j);
    if (j < count) rest(j, count - j);
}

// Bytes from .. from + bytes - 1 (from + bytes <= Bytes) of what
// store(buffer) writes to a buffer of Bytes bytes, at p: the partial store of
// a set without masked stores.
template <size_t Bytes, class StoreFn>
[[gnu::always_inline]] inline void StoreSliceThroughBuffer(uint8_t* p, int32_t from, int32_t bytes, StoreFn store)
{
    alignas(Bytes) uint8_t step[Bytes];
    store(step);
    std::memcpy(p, step + from, size_t(bytes));
}

// The first `bytes` bytes (0 < bytes <= Bytes) of it.
template <size_t Bytes, class StoreFn>
[[gnu::always_inline]] inline void StorePartThroughBuffer(uint8_t* p, int32_t bytes, StoreFn store)
{
    StoreSliceThroughBuffer<Bytes>(p, 0, bytes, store);
}

}  // namespace
}  // namespace zant
