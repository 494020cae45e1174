// SPDX-License-Identifier: BSD-2-Clause
// The source lines a frame reads, in the order its rows first read them, so
// that a frame driver can prefetch the line it will read some lines after the
// one it reads now. From fresh frames every line comes from memory, and the
// hardware prefetcher, which stops at each 4 KiB page, does not bring it
// early; a reduction skips lines, which a fixed distance (line + 2) fetches for
// nothing while the lines it reads next arrive late.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant {

// Row j reads lines rowIndex[j] + first .. rowIndex[j] + last; row indices
// never decrease, so the lines come in increasing order, each once. Next()
// gives them one by one, then -1.
class UsedLines {
public:
    UsedLines(const uint32_t* rowIndex, int32_t firstRow, int32_t endRow, int32_t first, int32_t last)
        : m_rowIndex(rowIndex), m_row(firstRow), m_endRow(endRow), m_first(first), m_last(last)
    {
    }

    int64_t Next()
    {
        for (; m_row < m_endRow; ++m_row) {
            const int64_t r = m_rowIndex[m_row];
            if (r + m_last <= m_given) continue;
            m_given = r + m_first > m_given ? r + m_first : m_given + 1;
            return m_given;
        }
        return -1;
    }

    // The lines `count` lines on: skips count lines, so that each Next()
    // after it gives the line that many lines after the one the driver reads.
    void Skip(int32_t count)
    {
        for (int32_t k = 0; k < count; ++k) Next();
    }

private:
    const uint32_t* m_rowIndex;
    int32_t m_row, m_endRow;
    int32_t m_first, m_last;
    int64_t m_given = INT64_MIN / 2;  // the last line given
};

constexpr int32_t kPrefetchBytes = 64;  // one prefetch a cache line

// Prefetches the `bytes` bytes of a line from p into the caches (always
// inlined, as PrefetchOutputPages is).
[[gnu::always_inline]] inline void PrefetchLine(const uint8_t* p, int32_t bytes)
{
    for (int32_t b = 0; b < bytes; b += kPrefetchBytes) __builtin_prefetch(p + b);
}

// A line prefetched along the reading of another: a kernel that reads its
// line from the start calls this as it goes with the offset it has read up to,
// and the bytes of `ahead` (a line it will read later; none where null) from
// `fetched` up to that offset are prefetched, a cache line at a time, and
// `fetched` advances. Spread over the kernel's work, the prefetches keep the
// memory busy while it computes: issued in one burst (PrefetchLine), they
// waited on the miss buffers while the line arrived, and the reads of the
// line after them too (7680x4320->1920x1080 through quad windows: 2.6 -> 1.7
// ms). Static, as kernel files compiled for an instruction set include it.
[[gnu::always_inline]] static inline void PrefetchAlong(const uint8_t* ahead, size_t& fetched, size_t to)
{
    if (!ahead) return;
    for (; fetched < to; fetched += kPrefetchBytes) __builtin_prefetch(ahead + fetched);
}

}  // namespace zant
