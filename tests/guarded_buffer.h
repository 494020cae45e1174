// A byte buffer placed directly against an inaccessible page, so that a
// kernel reading or writing one byte past its end crashes the test instead of
// passing silently. The bytes before the buffer are ordinary heap bytes; put a
// canary band there when the start matters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zant::test {

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes);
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
