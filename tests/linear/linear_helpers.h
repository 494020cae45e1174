// Helpers shared by the bilinear scaler's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fixtures.h"

namespace zant::test {

// A byte buffer whose first byte directly follows an inaccessible page, so a
// kernel reading before it crashes the test; the counterpart of GuardedBuffer
// (guarded_buffer.h), which guards the end.
class FrontGuardedBuffer {
public:
    explicit FrontGuardedBuffer(size_t bytes);
    ~FrontGuardedBuffer();
    FrontGuardedBuffer(const FrontGuardedBuffer&) = delete;
    FrontGuardedBuffer& operator=(const FrontGuardedBuffer&) = delete;
    uint8_t* data() { return m_data; }

private:
    uint8_t* m_mapping = nullptr;
    size_t m_mappingBytes = 0;
    uint8_t* m_data = nullptr;
};

// A linear processor configured through the property interface.
struct LinearSetup {
    int32_t inW, inH;
    int32_t outW, outH;
    int32_t srcAspectX, srcAspectY, dstAspectX, dstAspectY;
    int32_t stretch = 0, linear = 100, maxBorder = 0;
};
std::unique_ptr<CZantVideoScaling> NewLinearProcessor(const LinearSetup& setup, CpuFeatures cpu);

// 64-bit FNV-1a.
uint64_t Hash64(const uint8_t* bytes, size_t count);

inline uint16_t Lcg16(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return uint16_t(state >> 16);
}

}  // namespace zant::test
