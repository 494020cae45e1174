// SPDX-License-Identifier: BSD-2-Clause
// The platform layer: aligned blocks, the lock, events and threads; and a
// processor driven from several host threads at once.
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <cfloat>
#include <cstring>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "platform/float_env.h"

namespace zant::test {
namespace {

// The x86 detection predicates agree with the compiler runtime's own CPUID
// and XGETBV reading, so each set's forms are tested wherever they can run.
TEST(Platform, X86DetectionAsTheCompilerRuntimeSeesIt)
{
#if defined(ZANT_CPUID)
    __builtin_cpu_init();
    EXPECT_EQ(CpuHasAvx2(), bool(__builtin_cpu_supports("avx2")));
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    EXPECT_EQ(CpuHasAvx512(), avx512);
    EXPECT_EQ(CpuHasAvx512() && CpuHasAvx512Vbmi(), avx512 && __builtin_cpu_supports("avx512vbmi"));
#else
    GTEST_SKIP() << "no CPUID detection on this target or compiler";
#endif
}

TEST(Platform, AlignedBlocksRememberTheirDistance)
{
    std::vector<void*> blocks;
    for (uint64_t n : {0u, 1u, 7u, 16u, 100u, 4096u, 100000u}) {
        for (int k = 0; k < 16; ++k) {  // many raw addresses, hence many distances
            auto* p = static_cast<unsigned char*>(AlignedAlloc16(n + uint64_t(k)));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            int32_t distance;
            std::memcpy(&distance, p - 4, 4);
            EXPECT_GE(distance, 5);
            EXPECT_LE(distance, 20);
            std::memset(p, 0xab, size_t(n) + size_t(k));  // all usable bytes are ours (ASan checks)
            blocks.push_back(p);
        }
    }
    for (void* p : blocks) AlignedFree16(p);
    AlignedFree16(nullptr);
}

TEST(Platform, AllocationFailures)
{
    EXPECT_EQ(AlignedAlloc16(UINT64_MAX - 4), nullptr) << "n + 20 does not fit";
    EXPECT_EQ(NewElements<uint32_t>(UINT64_MAX / 2), nullptr) << "the byte size does not fit";
    {
        ScopedAllocSpy spy(0);
        EXPECT_EQ(AlignedAlloc16(64), nullptr);
        EXPECT_EQ(spy.Count(), 1);
    }
    void* p = AlignedAlloc16(64);
    EXPECT_NE(p, nullptr);
    AlignedFree16(p);
}

// The register that holds the flush-to-zero controls, and those controls.
#if ZANT_X86_FLOAT_CONTROL
constexpr uint64_t kFlushBits = kMxcsrFtz | kMxcsrDaz;
uint64_t ReadFlushRegister() { return ReadMxcsr(); }
void WriteFlushRegister(uint64_t value) { WriteMxcsr(uint32_t(value)); }
#elif ZANT_AARCH64_FLOAT_CONTROL
constexpr uint64_t kFlushBits = kFpcrFz;
uint64_t ReadFlushRegister() { return ReadFpcr(); }
void WriteFlushRegister(uint64_t value) { WriteFpcr(value); }
#endif

// A host thread that flushes denormals to zero: inside the default scope
// they are kept, and after it the host's setting is back.
TEST(Platform, DefaultFloatScopeKeepsDenormalsAndGivesTheHostsFlushingBack)
{
#if ZANT_X86_FLOAT_CONTROL || ZANT_AARCH64_FLOAT_CONTROL
    const uint64_t host = ReadFlushRegister();
    WriteFlushRegister(host | kFlushBits);
    volatile float smallest = FLT_MIN;  // half of it is a denormal
    EXPECT_EQ(ReadFlushRegister() & kFlushBits, kFlushBits);
    EXPECT_EQ(smallest / 2, 0.0f) << "flushed under the host's setting";
    {
        const CDefaultFloatScope scope;
        EXPECT_EQ(ReadFlushRegister() & kFlushBits, 0u);
        EXPECT_EQ(smallest / 2, FLT_MIN / 2) << "kept inside the scope";
    }
    EXPECT_EQ(ReadFlushRegister() & kFlushBits, kFlushBits) << "the host's setting is back";
    WriteFlushRegister(host);
#else
    GTEST_SKIP() << "this target has no flush-to-zero control";
#endif
}

TEST(Platform, LockIsRecursive)
{
    CRecursiveLock lock;
    {
        CLockGuard outer(lock);
        CLockGuard inner(lock);
    }
    std::thread other([&lock] { CLockGuard hold(lock); });
    other.join();
}

TEST(Platform, AutoResetEvent)
{
    EventHandle event = CreateAutoResetEvent();
    ASSERT_NE(event, nullptr);
    SetEvent(event);
    SetEvent(event);  // stays signalled once, not twice
    EXPECT_EQ(WaitEvent(event), 0);

    // The wait cleared it: a second waiter blocks until the next set.
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        WaitEvent(event);
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke.load());
    SetEvent(event);
    waiter.join();
    EXPECT_TRUE(woke.load());

    SetEvent(event);
    ResetEvent(event);
    std::thread late([&] { WaitEvent(event); });
    SetEvent(event);
    late.join();
    CloseEvent(event);
}

TEST(Platform, ThreadsRunTheirRoutineAndAreCounted)
{
    const int before = LiveThreadCount();
    EventHandle release = CreateAutoResetEvent();
    static std::atomic<int> ran{0};
    ran = 0;
    ThreadHandle thread = StartThread(
        [](void* arg) -> uint32_t {
            WaitEvent(static_cast<EventHandle>(arg));
            ++ran;
            return 1;
        },
        release);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(LiveThreadCount(), before + 1);
    SetEvent(release);
    WaitThread(thread);
    CloseThread(thread);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(LiveThreadCount(), before);
    CloseEvent(release);
}

// Leaving the processor gives back the processors the thread may run on; a
// thread held to one processor stays on it.
TEST(Platform, LeavingTheProcessorKeepsWhereTheThreadMayRun)
{
#if defined(__linux__)
    cpu_set_t before, after;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    LeaveCurrentProcessor();
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
    std::thread([] {
        cpu_set_t one, now;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        const int cpu = sched_getcpu();
        LeaveCurrentProcessor();
        EXPECT_EQ(sched_getcpu(), cpu);
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        EXPECT_TRUE(CPU_EQUAL(&one, &now));
    }).join();
#else
    LeaveCurrentProcessor();  // where the platform cannot move threads, nothing happens
#endif
}

// Settings, reads and frames from four host threads at once: every call
// returns a specified code and nothing races (ThreadSanitizer watches).
TEST(Platform, ProcessorCalledFromSeveralThreads)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    SetOutputFrame(*p, 1280, 720, 4, 3, 16, 9);
    std::atomic<bool> failed{false};
    auto check = [&failed](bool ok) {
        if (!ok) failed = true;
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int k = 0; k < 40; ++k) {
            p->SetInputSize(720, k % 2 ? 480 : 576);
            check(SetScalingMode(*p, k % 3 ? SCALING_LINEAR : SCALING_CUBIC, k % 101) == S_OK);
        }
    });
    threads.emplace_back([&] {
        for (int k = 0; k < 40; ++k) check(SetOutputFrame(*p, 1280 + 2 * (k % 4), 720, 4, 3, 16, 9) == S_OK);
    });
    threads.emplace_back([&] {
        int32_t record[7];
        for (int k = 0; k < 2000; ++k) {
            check(p->GetProperty(PROPERTY_SCALING_MODE, record) == S_OK);
            check(p->GetProperty(PROPERTY_OUTPUT_FRAME, record) == S_OK);
        }
    });
    threads.emplace_back([&] {
        Frame src(720, 576, 1440, 0x40);
        Frame dst(1288, 720, 2576, 0x11);
        for (int k = 0; k < 40; ++k)
            check(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride) == S_OK);
    });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(failed.load());
}

}  // namespace
}  // namespace zant::test
