// SPDX-License-Identifier: BSD-2-Clause
// The SSE2 form of the border fill (every x86-64 CPU has SSE2); the set's init
// function (kernel_set_sse2.cpp) registers it.
#pragma once

#include "common/fill.h"

namespace zant {

// 16 bytes per unaligned store, the last store ending at the last byte.
void FillBlackSse2(uint8_t* dst, size_t bytes);
// The same bytes, each whole 64-byte line among them with streaming stores
// and the bytes before the first and after the last line boundary with
// ordinary ones; no fence.
void FillBlackStreamingSse2(uint8_t* dst, size_t bytes);

}  // namespace zant
