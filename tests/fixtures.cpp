// SPDX-License-Identifier: BSD-2-Clause

#include "fixtures.h"

#include <atomic>
#include <mutex>
#include <random>

#if defined(__linux__)
#include <dirent.h>
#endif

namespace zant::test {

std::unique_ptr<CZantVideoScaling> NewProcessor(CpuFeatures cpu, int32_t capability)
{
    return std::make_unique<CZantVideoScaling>(cpu, capability);
}

int32_t SetOutputFrame(CZantBaseVideoProcessor& p, int32_t width, int32_t height, int32_t srcAspectX,
                       int32_t srcAspectY, int32_t dstAspectX, int32_t dstAspectY)
{
    const int32_t record[6] = {width, height, srcAspectX, srcAspectY, dstAspectX, dstAspectY};
    return p.SetProperty(PROPERTY_OUTPUT_FRAME, record);
}

int32_t SetScalingMode(CZantBaseVideoProcessor& p, int32_t algorithm, int32_t stretch, int32_t linear,
                       int32_t maxBorder, int32_t reserved4, int32_t reserved5)
{
    // The seventh element has no parameter of its own and goes out as 0 in every call.
    const int32_t record[7] = {algorithm, stretch, linear, maxBorder, reserved4, reserved5, 0};
    return p.SetProperty(PROPERTY_SCALING_MODE, record);
}

// Both factors are widened before multiplying, so a large height times stride cannot overflow 32
// bits.
Frame::Frame(int32_t w, int32_t h, int32_t rowStride, uint8_t fill)
    : width(w), height(h), stride(rowStride), bytes(size_t(h) * size_t(rowStride), fill)
{
}

void FillRandom(uint8_t* bytes, size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    // Each byte is the top eight bits of one 32-bit draw; the standard fixes mt19937's sequence,
    // so a seed gives the same bytes on every platform.
    for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(random() >> 24);
}

// Covers height times stride bytes, so the padding after each row is random too.
void FillRandom(Frame& frame, uint32_t seed) { FillRandom(frame.bytes.data(), frame.bytes.size(), seed); }

bool IsBlackPair(const uint8_t* q) { return q[0] == 0x00 && q[1] == 0x80 && q[2] == 0x00 && q[3] == 0x80; }

int CountOpenDescriptors()
{
#if defined(__linux__)
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count - 1;  // the directory stream's own descriptor
#else
    return -1;
#endif
}

namespace {
// The hook receives nothing but a byte count, so the spy's state lives at namespace scope, shared
// by all threads.
std::atomic<int64_t> g_count{0};
std::atomic<int64_t> g_failAt{-1};
std::mutex g_sizesLock;
std::vector<uint64_t> g_sizes;
bool SpyHook(uint64_t bytes)
{
    {
        const std::lock_guard<std::mutex> hold(g_sizesLock);
        g_sizes.push_back(bytes);
    }
    // fetch_add returns the count before this call: with failAt 2 the first two allocations pass,
    // the third gets false and later ones pass again. The default of -1 matches no number.
    const int64_t n = g_count.fetch_add(1);
    return n != g_failAt.load();
}
}  // namespace

ScopedAllocSpy::ScopedAllocSpy(int64_t failAt)
{
    g_count = 0;
    g_failAt = failAt;
    g_sizes.clear();
    // Installed last, so numbering starts from 0 with the new failAt already in place.
    SetAllocHook(SpyHook);
}

ScopedAllocSpy::~ScopedAllocSpy() { SetAllocHook(nullptr); }

int64_t ScopedAllocSpy::Count() const { return g_count.load(); }

std::vector<uint64_t> ScopedAllocSpy::Sizes() const
{
    const std::lock_guard<std::mutex> hold(g_sizesLock);
    return g_sizes;
}

}  // namespace zant::test
