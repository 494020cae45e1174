// SPDX-License-Identifier: BSD-2-Clause
// How both scalers write large outputs: with streaming (non-temporal) stores,
// which write a 64-byte line without reading it first, for whole lines, and
// with ordinary stores for the rest of a row.
#pragma once

#include <cstdint>
#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace zant {

// This header's functions are static: kernel files compiled with an
// instruction set's flags include it (docs/design.md, "Adding an
// instruction set").

// Outputs of 1 MiB or more are written with streaming stores where the
// kernels have them (one store fence a frame, or a half): writing a line
// without reading it first paid here from a 1280x720 output (1.8 MB) up to a
// 3840x2160 one, with fresh frames and with the same buffers alike; for
// outputs below about 1 MB it measured level, and a frame that small is the
// likeliest to be read from the caches by whatever takes it next.
constexpr uint64_t kStreamOutputBytes = uint64_t{1} << 20;
static constexpr bool StreamsOutput(int32_t width, int32_t height)
{
    return 2 * uint64_t(width) * uint64_t(height) >= kStreamOutputBytes;
}

// Outputs of kPrefetchOutputBytes or more also prefetch one line of each page
// of the row kOutputPrefetchRows rows ahead of the row being written
// (PrefetchOutputPages): a fresh frame's output pages are not in the TLB,
// and the streaming stores into a page wait for its walk, which the hardware
// prefetcher does not start across pages. Fresh frames, 1920x1080 to
// 3840x2160 (16.6 MB out): 1.29-1.35 -> 1.22-1.26 ms, where 2 MiB pages gave
// about 1.20; a non-temporal prefetch measured best, 4 to 16 rows ahead alike
// (into the second-level cache: level). Outputs of 7.4 MB (2560x1440) and
// below measured level, and lost 11-20 % where the frame reads far more than
// it writes (7680x4320 to 1920x1080): its source prefetches then wait behind
// the output's.
constexpr uint64_t kPrefetchOutputBytes = uint64_t{8} << 20;
constexpr int32_t kOutputPrefetchRows = 8;
static constexpr bool PrefetchesOutputPages(int32_t width, int32_t height)
{
    return 2 * uint64_t(width) * uint64_t(height) >= kPrefetchOutputBytes;
}
// Always inlined: GCC takes a function that only prefetches for one without
// effects and drops the calls to it.
[[gnu::always_inline]] static inline void PrefetchOutputPages(const uint8_t* row, int32_t bytes)
{
    constexpr uintptr_t page = 4096;
    const uintptr_t end = reinterpret_cast<uintptr_t>(row) + uintptr_t(bytes);
    for (uintptr_t p = reinterpret_cast<uintptr_t>(row); p < end; p = (p | (page - 1)) + 1)
        __builtin_prefetch(reinterpret_cast<const void*>(p), 0, 0);
}

// A row's columns before its first 64-byte boundary, where it starts on a
// macropixel-aligned address (-1 otherwise: the row is stored ordinarily).
constexpr uintptr_t kStreamLineBytes = 64;
static inline int32_t StreamHeadColumns(const uint8_t* dst)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(dst);
    if (address % 4 != 0) return -1;
    return int32_t((kStreamLineBytes - address % kStreamLineBytes) % kStreamLineBytes / 2);
}

// Streaming stores are weakly ordered: after the last of a frame's (or of a
// cubic half's), this makes their bytes visible to whatever the call's return
// or the half's done signal releases. The fence is the architecture's, not a
// kernel set's: on x86-64 the non-temporal stores of every set are ordered by
// sfence (which orders nothing else where no kernel streamed); elsewhere no
// kernel streams.
static inline void FenceStreamedStores()
{
#if defined(__x86_64__) || defined(_M_X64)
    _mm_sfence();
#endif
}

}  // namespace zant
