// SPDX-License-Identifier: BSD-2-Clause
// Processor lifetimes end to end: ZANT_LIFETIME_CYCLES (default 100,000)
// cycles of create, configure, frame and delete, a third of them cubic (a
// worker thread each). Every frame is checked; afterwards the threads, heap
// blocks and file descriptors are back where they started, and under
// LeakSanitizer (the asan preset) the process exits with nothing leaked.
// Prints the time per cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "configurations.h"

namespace zant::test {
namespace {

TEST(Lifetime, CreateConfigureFrameDeleteCycles)
{
    const char* text = std::getenv("ZANT_LIFETIME_CYCLES");
    const long cycles = text && *text ? std::strtol(text, nullptr, 10) : 100000;
    const std::vector<Configuration> configurations = {
        {32, 24, {64, 36, 4, 3, 16, 9}, {SCALING_LINEAR, 0, 100, 0}},
        {32, 24, {64, 36, 4, 3, 16, 9}, {SCALING_CUBIC, 0, 100, 0}},
        {40, 24, {48, 32, 3, 2, 3, 2}, {SCALING_LINEAR, 0, 60, 0}},
        {40, 24, {48, 32, 16, 9, 4, 3}, {SCALING_CUBIC_EX, 0, 100, 0}},
        {32, 24, {64, 36, 4, 3, 16, 9}, {SCALING_LINEAR, 50, 50, 8}},
        {40, 24, {48, 32, 3, 2, 3, 2}, {SCALING_LINEAR, 100, 100, 0}},
    };
    const ExpectedFrames expected(configurations, 0x11);
    const Frame& src = expected.Source();
    Frame dst = expected.Blank();

    const int threads = LiveThreadCount();
    const int64_t blocks = LiveBlockCount();
    const int descriptors = CountOpenDescriptors();
    long wrong = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < cycles; ++k) {
        const size_t c = size_t(k) % configurations.size();
        CZantBaseVideoProcessor* p = k % 2 ? CreateVideoProcessor() : ZantCreateVideoScalingProcessor();
        ASSERT_NE(p, nullptr);
        Configure(*p, configurations[c]);
        std::fill(dst.bytes.begin(), dst.bytes.end(), uint8_t{0x11});
        wrong += p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride) != S_OK ||
                 dst.bytes != expected.Picture(c);
        ZantDeleteVideoScalingProcessor(p);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(wrong, 0) << "frames that are not their configuration's";
    EXPECT_EQ(LiveThreadCount(), threads);
    EXPECT_EQ(LiveBlockCount(), blocks);
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    std::printf("%ld cycles in %.2f s: %.1f us per cycle\n", cycles, seconds, cycles ? 1e6 * seconds / cycles : 0.0);
}

}  // namespace
}  // namespace zant::test
