// SPDX-License-Identifier: BSD-2-Clause
// Processes that fork. A child of fork() has only the thread that forked, so
// the cubic worker of a processor it inherits does not exist there: every call
// on that processor must still work in the child, with the parent's bytes, and
// nothing may wait for the missing thread. Each child runs under an alarm and
// the parent kills it past a deadline, so a regression fails instead of hanging.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "cubic_reference.h"

#if defined(__SANITIZE_THREAD__)
#define ZANT_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZANT_TEST_TSAN 1
#endif
#endif

namespace zant::test {
namespace {

#if defined(ZANT_TEST_TSAN)
#define ZANT_SKIP_UNDER_TSAN() \
    GTEST_SKIP() << "ThreadSanitizer cannot start threads in the child of a multithreaded process's fork()"
#else
#define ZANT_SKIP_UNDER_TSAN() (void)0
#endif

constexpr unsigned kChildSeconds = 10;

// Runs child() in a forked process: success when it exits with 0. The child
// has kChildSeconds before its alarm ends it; the parent kills it a little
// later in case the alarm cannot.
testing::AssertionResult ChildSucceeds(const std::function<int()>& child)
{
    std::fflush(nullptr);  // nothing buffered is written by both processes
    const pid_t pid = fork();
    if (pid < 0) return testing::AssertionFailure() << "fork failed, errno " << errno;
    if (pid == 0) {
        alarm(kChildSeconds);
        _exit(child());  // no exit handlers, no leak check of the abandoned worker
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds + 10);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return testing::AssertionFailure() << "waitpid failed, errno " << errno;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return testing::AssertionFailure() << "the child did not end: killed";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return testing::AssertionSuccess();
    if (WIFEXITED(status)) return testing::AssertionFailure() << "the child failed with code " << WEXITSTATUS(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return testing::AssertionFailure() << "the child hung: it had not ended after " << kChildSeconds << " s";
    return testing::AssertionFailure() << "the child ended by signal " << WTERMSIG(status);
}

// Whether a child forked while another thread runs can start a thread of its
// own. qemu-user (7.2, Debian 12) cannot: it aborts in the child's first
// thread creation, so the tests whose children start a worker say so and skip
// there.
bool ForkedChildrenStartThreads()
{
    static const bool yes = [] {
        std::atomic<bool> stop{false};
        std::thread running([&stop] {
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const bool started = ChildSucceeds([] {
            std::thread([] {}).join();
            return 0;
        });
        stop = true;
        running.join();
        return started;
    }();
    return yes;
}

#define ZANT_SKIP_WITHOUT_THREADS_IN_FORKED_CHILDREN()                                                          \
    if (!ForkedChildrenStartThreads())                                                                          \
    GTEST_SKIP() << "a child forked while another thread runs cannot start a thread here (qemu-user aborts): " \
                    "nothing to test"

// 4:3 into 16:9 (pillarbox), then a new input size, bilinear and back, a
// letterbox output frame, and a re-initialisation, a frame after each.
constexpr CubicSetup kFirst{200, 150, 320, 180, 4, 3, 16, 9};
constexpr int32_t kSecondW = 240, kSecondH = 130;

void Reinitialize(CZantBaseVideoProcessor& p)
{
    p.Uninitialize();
    p.Initialize();
}

struct Step {
    const char* what;
    void (*change)(CZantBaseVideoProcessor& p);
    bool secondSize;  // the source of the new input size
};
const Step kSteps[] = {
    {"first frame", [](CZantBaseVideoProcessor&) {}, false},
    {"second frame", [](CZantBaseVideoProcessor&) {}, false},
    {"new input size", [](CZantBaseVideoProcessor& p) { p.SetInputSize(kSecondW, kSecondH); }, true},
    {"bilinear", [](CZantBaseVideoProcessor& p) { SetScalingMode(p, SCALING_LINEAR); }, true},
    {"cubic again", [](CZantBaseVideoProcessor& p) { SetScalingMode(p, SCALING_CUBIC); }, true},
    {"letterbox output frame", [](CZantBaseVideoProcessor& p) { SetOutputFrame(p, 256, 192, 16, 9, 4, 3); }, true},
    {"re-initialised", Reinitialize, true},
};
constexpr int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);

struct Sources {
    GuardedFrame first{kFirst.inW, kFirst.inH, 2 * kFirst.inW + 6};
    GuardedFrame second{kSecondW, kSecondH, 2 * kSecondW};
    Sources()
    {
        FillRandom(first, 31);
        FillRandom(second, 32);
    }
};

CZantBaseVideoProcessor* NewCubicProcessor()
{
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    if (!p) return nullptr;
    p->SetInputSize(kFirst.inW, kFirst.inH);
    SetOutputFrame(*p, kFirst.outW, kFirst.outH, kFirst.sx, kFirst.sy, kFirst.dx, kFirst.dy);
    SetScalingMode(*p, SCALING_CUBIC);
    return p;
}

// The output frame of each step, from a processor in the first configuration;
// a frame refused leaves its output empty.
std::vector<std::vector<uint8_t>> RunSteps(CZantBaseVideoProcessor& p, Sources& sources)
{
    std::vector<std::vector<uint8_t>> outputs;
    for (const Step& step : kSteps) {
        step.change(p);
        GuardedFrame& src = step.secondSize ? sources.second : sources.first;
        Frame dst(320, 192, 2 * 320 + 10, 0x5a);
        if (p.ProcessFrame(src.data(), dst.bytes.data(), src.stride, dst.stride) != S_OK) dst.bytes.clear();
        outputs.push_back(std::move(dst.bytes));
    }
    return outputs;
}

// In a child: runs the steps and deletes p. 0, or 1 + the first step whose
// bytes differ from expected.
int StepsMatch(CZantBaseVideoProcessor* p, Sources& sources, const std::vector<std::vector<uint8_t>>& expected)
{
    const auto outputs = RunSteps(*p, sources);
    ZantDeleteVideoScalingProcessor(p);
    for (int i = 0; i < kStepCount; ++i)
        if (outputs[size_t(i)].empty() || outputs[size_t(i)] != expected[size_t(i)]) {
            std::fprintf(stderr, "child %d: step \"%s\" differs from the parent's\n", int(getpid()), kSteps[i].what);
            return 1 + i;
        }
    return 0;
}

// A processor whose worker has scaled a frame in the parent is used in the
// child: first by a frame, by Initialize, by a re-initialisation, or only
// deleted; and in the child's own child after the child has used it. Each
// time the steps give the bytes a new processor gives the parent.
TEST(CubicFork, ChildUsesAnInheritedProcessorWithTheParentsBytes)
{
    ZANT_SKIP_UNDER_TSAN();
    ZANT_SKIP_WITHOUT_THREADS_IN_FORKED_CHILDREN();
    Sources sources;
    CZantBaseVideoProcessor* fresh = NewCubicProcessor();
    ASSERT_NE(fresh, nullptr);
    const auto expected = RunSteps(*fresh, sources);
    ZantDeleteVideoScalingProcessor(fresh);
    for (const auto& output : expected) ASSERT_FALSE(output.empty());

    CZantBaseVideoProcessor* p = NewCubicProcessor();
    ASSERT_NE(p, nullptr);
    {
        Frame dst(320, 192, 2 * 320 + 10, 0x5a);
        ASSERT_EQ(p->ProcessFrame(sources.first.data(), dst.bytes.data(), sources.first.stride, dst.stride), S_OK);
        ASSERT_EQ(dst.bytes, expected[0]);
    }

    const struct {
        const char* first;
        void (*call)(CZantBaseVideoProcessor& q);
    } firstCalls[] = {
        {"a frame", [](CZantBaseVideoProcessor&) {}},
        {"Initialize", [](CZantBaseVideoProcessor& q) { q.Initialize(); }},
        {"Uninitialize and Initialize", Reinitialize},
    };
    for (const auto& c : firstCalls) {
        const auto child = ChildSucceeds([&] {
            c.call(*p);
            return StepsMatch(p, sources, expected);
        });
        EXPECT_TRUE(child) << "first call in the child: " << c.first;
    }
    const auto deleted = ChildSucceeds([&] {
        ZantDeleteVideoScalingProcessor(p);
        return 0;
    });
    EXPECT_TRUE(deleted) << "deleted at once in the child";

    const auto generations = ChildSucceeds([&] {
        Frame dst(320, 192, 2 * 320 + 10, 0x5a);
        if (p->ProcessFrame(sources.first.data(), dst.bytes.data(), sources.first.stride, dst.stride) != S_OK ||
            dst.bytes != expected[0])
            return 100;
        // The child's worker runs now; its own child inherits that one.
        if (!ChildSucceeds([&] { return StepsMatch(p, sources, expected); })) return 101;
        return StepsMatch(p, sources, expected);
    });
    EXPECT_TRUE(generations) << "child and grandchild (100: the child's frame differs, 101: the grandchild failed)";

    // The parent's worker was never touched by the children.
    const auto outputs = RunSteps(*p, sources);
    EXPECT_EQ(outputs, expected);
    ZantDeleteVideoScalingProcessor(p);
}

// The mark that tells a forked child from its parent, by the page the kernel
// wipes in a child and by the process id alone: a child finds its parent's
// mark, not its own, and its own child finds the child's.
TEST(CubicFork, ProcessMarkTellsEachChildFromItsParent)
{
    ZANT_SKIP_UNDER_TSAN();
    for (const bool mayMapPage : {true, false}) {
        SCOPED_TRACE(mayMapPage ? "a wiped page where the kernel has one" : "the process id alone");
        CProcessMark mark(mayMapPage);
        mark.Set();
        EXPECT_FALSE(mark.Elsewhere());
        const auto child = ChildSucceeds([&] {
            if (!mark.Elsewhere()) return 1;
            mark.Set();
            if (mark.Elsewhere()) return 2;
            if (!ChildSucceeds([&] { return mark.Elsewhere() ? 0 : 1; })) return 3;
            return mark.Elsewhere() ? 4 : 0;
        });
        EXPECT_TRUE(child) << "1: the child finds the parent's mark its own, 2: its own mark elsewhere, 3: the "
                              "grandchild finds the child's mark its own, 4: the child's mark changed";
        EXPECT_FALSE(mark.Elsewhere()) << "the parent's mark is the parent's";
    }
}

// The component alone: in the child the inherited worker does not count as
// running, and the first frame starts a new thread with new events, which
// runs the lower half (not the frame's own thread); the stop joins it.
TEST(CubicFork, FirstFrameInTheChildStartsANewWorker)
{
    ZANT_SKIP_UNDER_TSAN();
    ZANT_SKIP_WITHOUT_THREADS_IN_FORKED_CHILDREN();
    struct Seen {
        std::thread::id thread;
        int jobs = 0;
    } seen;
    const auto record = [](void* owner, uint8_t* dst, const uint8_t*, int32_t, int32_t) {
        auto& s = *static_cast<Seen*>(owner);
        if (!dst) return;
        s.thread = std::this_thread::get_id();
        ++s.jobs;
    };
    CSplitWorker w(record, &seen);
    w.ResetSplit(7);
    w.Start();
    ASSERT_TRUE(w.Running());
    uint8_t bytes[8] = {};
    ASSERT_TRUE(w.StartJob(bytes, bytes, 8, 8));
    w.AwaitJob();
    ASSERT_EQ(seen.jobs, 1);
    const ThreadHandle inheritedThread = w.m_hWorker;
    const EventHandle inheritedStart = w.m_hStartEvent, inheritedDone = w.m_hDoneEvent;

    const auto child = ChildSucceeds([&] {
        if (w.Running()) return 1;
        if (!w.StartJob(bytes, bytes, 8, 8)) return 2;
        if (w.m_hWorker == inheritedThread || w.m_hStartEvent == inheritedStart || w.m_hDoneEvent == inheritedDone)
            return 3;
        w.AwaitJob();
        if (seen.jobs != 2 || seen.thread == std::this_thread::get_id()) return 4;
        if (!w.Running()) return 5;
        w.Stop();
        if (w.Running() || w.m_hWorker || w.m_hStartEvent || w.m_hDoneEvent) return 6;
        return 0;
    });
    EXPECT_TRUE(child) << "1: the inherited worker counts as running, 2: no new worker, 3: handles reused, 4: the lower half did "
           "not run on a new thread, 5: the new worker stopped, 6: the stop left something";

    EXPECT_TRUE(w.Running()) << "the parent's worker runs on";
    EXPECT_EQ(w.m_hWorker, inheritedThread);
    w.Stop();
}

}  // namespace
}  // namespace zant::test

#endif  // !_WIN32
