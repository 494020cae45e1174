// SPDX-License-Identifier: BSD-2-Clause
// A byte buffer placed directly against an inaccessible page, so that a
// kernel reading or writing one byte past the guarded side crashes the test
// instead of passing silently. The other side borders ordinary mapped bytes;
// put a canary band there when it matters. kGuardBoth puts a second
// inaccessible page before the first data page: the data lies against the
// end guard, and less than a page of mapped bytes separates it from the start
// guard.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant::test {

class GuardedBuffer {
public:
    enum Side { kGuardEnd, kGuardStart, kGuardBoth };
    explicit GuardedBuffer(size_t bytes, Side guarded = kGuardEnd);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_mapping = nullptr;
    size_t m_mappingBytes = 0;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace zant::test
