// SPDX-License-Identifier: BSD-2-Clause
// Host threads at once, for ThreadSanitizer: eight threads on one processor
// interleave setting changes, direct Initialize and Uninitialize, reads and
// frames; then eight threads create, configure, scale with and delete their
// own processors. Every frame is exactly the frame of one configuration of a
// small set (or, after a direct Uninitialize, that configuration's frame
// without a picture): no frame is torn between two configurations.
//
// Bounded: ZANT_STRESS_OPERATIONS operations per thread (default 1500) or
// ZANT_STRESS_SECONDS seconds per part (default 20), whichever ends first; a
// watchdog aborts the process when a part has not ended after 10 times that.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "configurations.h"

namespace zant::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;

// An unset or empty variable gives the fallback; text that does not start with a number parses as
// 0.
long EnvOr(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// Pillarbox, letterbox and borderless frames, each by both algorithms; the
// cubic ones start a worker with every plan.
std::vector<Configuration> Configurations()
{
    const int32_t inputs[][2] = {{96, 64}, {120, 72}};
    const int32_t outputs[][6] = {{192, 108, 4, 3, 16, 9}, {160, 120, 16, 9, 4, 3}, {144, 96, 3, 2, 3, 2}};
    const int32_t modes[][4] = {{SCALING_LINEAR, 0, 100, 0}, {SCALING_CUBIC, 0, 100, 0}, {SCALING_LINEAR, 0, 60, 0},
                                {SCALING_CUBIC_EX, 50, 100, 0}};
    // The list must stay the full product of the three tables: threads set input size, output
    // frame and mode independently, and any mixture must still be a listed configuration. The mode
    // varies fastest, so index 17 = 12 + 4 + 1 is the second input, second output and second mode.
    std::vector<Configuration> all;
    for (auto& in : inputs)
        for (auto& out : outputs)
            for (auto& mode : modes) {
                Configuration c{in[0], in[1], {}, {}};
                std::copy(out, out + 6, c.output);
                std::copy(mode, mode + 4, c.mode);
                all.push_back(c);
            }
    return all;
}

// Aborts the process when it is not disarmed in time: a hang fails the test
// instead of stalling the run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> hold(m_mutex);
              // The predicate covers spurious wakeups and a disarm that comes before the wait
              // begins. wait_for returns false only when the limit has passed with m_disarmed
              // still false.
              if (!m_done.wait_for(hold, limit, [this] { return m_disarmed; })) {
                  std::fprintf(stderr, "watchdog: no progress after %lld s\n", (long long)limit.count());
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The flag is set under the mutex so that the change cannot fall between the thread's
            // test of it and its sleep, which would lose the notification and leave join waiting
            // for the whole limit.
            std::lock_guard<std::mutex> hold(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    // Declared last: members are built in order, and the thread uses the mutex, the condition
    // variable and the flag as soon as it starts.
    std::thread m_thread;
};

struct Bounds {
    long operations = EnvOr("ZANT_STRESS_OPERATIONS", 1500);
    long seconds = EnvOr("ZANT_STRESS_SECONDS", 20);
    // Needs seconds initialised first, so the order of these members matters. Time runs from the
    // construction of the object.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    bool Continue(long done) const { return done < operations && Clock::now() < deadline; }
};

TEST(Stress, EightHostThreadsOnOneProcessor)
{
    const std::vector<Configuration> configurations = Configurations();
    const ExpectedFrames expected(configurations, 0x11);
    const Frame& src = expected.Source();
    auto p = NewProcessor();
    // A complete configuration is in place before the threads start, so a frame drawn ahead of any
    // setting change also has a match.
    Configure(*p, configurations[0]);

    const Bounds bounds;
    // With the default of 20 seconds the limit is 260 seconds.
    Watchdog watchdog(std::chrono::seconds(10 * bounds.seconds + 60));
    std::atomic<long> operations{0}, frames{0}, noPicture{0}, failures{0};
    auto fail = [&failures](const char* what) {
        // fetch_add returns the count before the increment, so the first ten failures are printed
        // and the rest only counted.
        if (failures.fetch_add(1) < 10) std::fprintf(stderr, "%s\n", what);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A fixed seed for each thread repeats its sequence of draws from run to run; only the
            // interleaving and the point where the deadline cuts it off vary.
            std::mt19937 random(uint32_t(t) + 1);
            Frame dst = expected.Blank();
            long done = 0;
            for (; bounds.Continue(done); ++done) {
                // Each operation applies only its own part of c, so the processor usually holds
                // settings drawn from several configurations by several threads.
                const Configuration& c = configurations[random() % configurations.size()];
                switch (random() % 10) {
                case 0: p->SetInputSize(c.inWidth, c.inHeight); break;
                case 1:
                    if (p->SetProperty(PROPERTY_OUTPUT_FRAME, c.output) != S_OK) fail("output frame refused");
                    break;
                case 2:
                    if (SetScalingMode(*p, c.mode[0], c.mode[1], c.mode[2], c.mode[3]) != S_OK) fail("mode refused");
                    break;
                case 3:
                    if (p->Initialize() != S_OK) fail("Initialize of a served configuration failed");
                    break;
                case 4:
                    // One draw in four of this case goes through, about 2.5 percent of operations,
                    // against 40 percent for frames. Until something plans again, frames come out
                    // without a picture.
                    if (random() % 4 == 0 && p->Uninitialize() != S_OK) fail("Uninitialize failed");
                    break;
                case 5: {
                    p->SetFormat(FORMAT_DEFAULT);
                    int32_t mode[7];
                    if (p->GetProperty(PROPERTY_SCALING_MODE, mode) != S_OK) fail("mode not read");
                    break;
                }
                default: {
                    // The reference frames were drawn on the same 0x11 fill, so bytes that a
                    // configuration leaves alone must hold it again before the comparison.
                    std::fill(dst.bytes.begin(), dst.bytes.end(), uint8_t{0x11});
                    if (p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride) != S_OK) {
                        fail("frame not S_OK");
                        // Leaves the switch only: the frame is neither matched nor counted, and
                        // the thread goes on with its next operation.
                        break;
                    }
                    bool none = false;
                    if (expected.Match(dst.bytes.data(), &none) < 0) fail("a frame of no configuration (torn)");
                    ++frames;
                    noPicture += none;
                }
                }
            }
            operations += done;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Guards against a run that passes without having compared a single frame.
    EXPECT_GT(frames.load(), 0);
    std::printf("%d threads, %ld operations, %ld frames (%ld without picture after an Uninitialize)\n", kThreads,
                operations.load(), frames.load(), noPicture.load());
}

TEST(Stress, ThreadsCreateScaleAndDeleteProcessors)
{
    const std::vector<Configuration> configurations = Configurations();
    const ExpectedFrames expected(configurations, 0x11);
    const Frame& src = expected.Source();
    const int threadsBefore = LiveThreadCount();

    const Bounds bounds;
    Watchdog watchdog(std::chrono::seconds(10 * bounds.seconds + 60));
    std::atomic<long> cycles{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(uint32_t(t) + 100);
            Frame dst = expected.Blank();
            long done = 0;
            // One cycle counts as eight operations: with the default of 1500 a thread stops after
            // 188 cycles, since 187 * 8 = 1496 is still below the limit and 188 * 8 = 1504 is not.
            for (; bounds.Continue(done * 8); ++done) {
                const size_t k = random() % configurations.size();
                // Odd and even threads create through different entry points, so both are
                // exercised at the same time.
                CZantBaseVideoProcessor* p = t % 2 ? CreateVideoProcessor() : ZantCreateVideoScalingProcessor();
                Configure(*p, configurations[k]);
                std::fill(dst.bytes.begin(), dst.bytes.end(), uint8_t{0x11});
                // No other thread touches this processor and nothing uninitialises it, so only the
                // picture of configuration k is accepted, where the shared processor's frames may
                // match any configuration.
                const bool ok = p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride) == S_OK &&
                                dst.bytes == expected.Picture(k);
                if (!ok) ++failures;
                ZantDeleteVideoScalingProcessor(p);
            }
            cycles += done;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(LiveThreadCount(), threadsBefore) << "every worker has ended with its processor";
    std::printf("%d threads, %ld create-configure-scale-delete cycles\n", kThreads, cycles.load());
}

}  // namespace
}  // namespace zant::test
