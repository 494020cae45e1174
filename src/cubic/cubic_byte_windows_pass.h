// SPDX-License-Identifier: BSD-2-Clause
// The byte-window horizontal pass around a set's block forms, once for the
// SSE4.1 and AVX2 sets: each prepared block of 16 columns goes to the form
// its kForm names, the rest (and columns the preparation declined) to the
// SSE2 gather. Included by those sets' files only, after their forms; a
// template with internal linkage, compiled with each set's flags.
#pragma once

#include <cstring>

#include "common/row_steps.h"
#include "cubic/cubic_byte_windows.h"
#include "cubic/cubic_kernels_simd.h"
#include "cubic/cubic_kernels_sse2.h"

namespace zant {
namespace {

// One block's form: (staged, planeStride, block, h, hStride).
using ByteWindowForm = void (*)(const uint8_t*, ptrdiff_t, const uint8_t*, int16_t*, ptrdiff_t);

template <ByteWindowForm kPairsShared, ByteWindowForm kPairs, ByteWindowForm kQuads>
[[gnu::always_inline]] inline void HorizontalByteWindows(const uint8_t* staged, ptrdiff_t planeStride,
                                                         const CubicColumns& columns, int16_t* h, ptrdiff_t hStride)
{
    namespace bytes = cubic_byte_windows;
    if (!columns.prepared) {
        CubicHorizontalSse2(staged, planeStride, columns, h, hStride);
        return;
    }
    EachStep<bytes::kBlockColumns>(
        0, columns.count,
        [&](int32_t j) {
            const uint8_t* block = columns.prepared + bytes::kBlockBytes * size_t(j / bytes::kBlockColumns);
            int32_t form;
            std::memcpy(&form, block + bytes::kForm, sizeof form);
            if (form == bytes::kPairsShared)
                kPairsShared(staged, planeStride, block, h + j, hStride);
            else if (form == bytes::kPairs)
                kPairs(staged, planeStride, block, h + j, hStride);
            else
                kQuads(staged, planeStride, block, h + j, hStride);
        },
        [&](int32_t j, int32_t) {
            CubicHorizontalSse2(staged, planeStride, ColumnsFrom(columns, j, nullptr), h + j, hStride);
        });
}

}  // namespace
}  // namespace zant
