// SPDX-License-Identifier: BSD-2-Clause
// Shared test helpers: processors, property records, frames with canaries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "processor/video_scaling.h"

namespace zant::test {

std::unique_ptr<CZantVideoScaling> NewProcessor(CpuFeatures cpu = DetectCpu(), int32_t capability = kCapability);

int32_t SetOutputFrame(CZantBaseVideoProcessor& p, int32_t width, int32_t height, int32_t srcAspectX,
                       int32_t srcAspectY, int32_t dstAspectX, int32_t dstAspectY);
int32_t SetScalingMode(CZantBaseVideoProcessor& p, int32_t algorithm, int32_t stretch = 0, int32_t linear = 100,
                       int32_t maxBorder = 0, int32_t reserved4 = 0, int32_t reserved5 = 0);

// A packed YUY2 frame: width pixels by height rows, rows stride bytes apart,
// filled with one byte value (the canary for output frames).
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> bytes;

    Frame(int32_t w, int32_t h, int32_t rowStride, uint8_t fill);
    uint8_t* Row(int32_t y) { return bytes.data() + size_t(y) * size_t(stride); }
    const uint8_t* Row(int32_t y) const { return bytes.data() + size_t(y) * size_t(stride); }
};

// Seeded random bytes.
void FillRandom(uint8_t* bytes, size_t count, uint32_t seed);
void FillRandom(Frame& frame, uint32_t seed);

bool IsBlackPair(const uint8_t* pixelPair);  // 0x00 0x80 0x00 0x80

// Open file descriptors of this process (entries of /proc/self/fd), or -1
// where the system has no such directory.
int CountOpenDescriptors();

// Counts allocations while it lives, keeps the byte size each asked for, and,
// when failAt >= 0, makes the allocation with that number (0 = the first)
// fail. Not reentrant.
class ScopedAllocSpy {
public:
    explicit ScopedAllocSpy(int64_t failAt = -1);
    ~ScopedAllocSpy();
    int64_t Count() const;
    std::vector<uint64_t> Sizes() const;  // in the order asked for
};

}  // namespace zant::test
