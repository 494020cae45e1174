// SPDX-License-Identifier: BSD-2-Clause
// Heap blocks and the 16-byte aligned blocks built on them.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace zant {

namespace {
std::atomic<AllocHook> g_allocHook{nullptr};
std::atomic<int64_t> g_liveBlocks{0};
}  // namespace

int64_t LiveBlockCount() { return g_liveBlocks.load(); }

void SetAllocHook(AllocHook hook) { g_allocHook.store(hook); }

void* AllocBlock(uint64_t bytes)
{
    if (AllocHook hook = g_allocHook.load(); hook && !hook(bytes)) return nullptr;
    if (bytes > SIZE_MAX) return nullptr;
    void* block = std::malloc(bytes ? static_cast<size_t>(bytes) : 1);
    if (block) g_liveBlocks.fetch_add(1);
    return block;
}

void FreeBlock(void* block)
{
    if (!block) return;
    g_liveBlocks.fetch_sub(1);
    std::free(block);
}

// The usable address is the first multiple of 16 above raw + 4, so at least
// 4 bytes below it are ours and hold the distance, and at most 20 lie before it.
void* AlignedAlloc16(uint64_t n)
{
    if (n > UINT64_MAX - kAlignedBlockExtra) return nullptr;
    auto* raw = static_cast<unsigned char*>(AllocBlock(n + kAlignedBlockExtra));
    if (!raw) return nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(raw);
    int32_t distance = static_cast<int32_t>(((address + 4 + 16) & ~uintptr_t{15}) - address);
    unsigned char* p = raw + distance;
    std::memcpy(p - 4, &distance, sizeof distance);
    return p;
}

void AlignedFree16(void* p)
{
    if (!p) return;
    auto* usable = static_cast<unsigned char*>(p);
    int32_t distance;
    std::memcpy(&distance, usable - 4, sizeof distance);
    FreeBlock(usable - distance);
}

}  // namespace zant
