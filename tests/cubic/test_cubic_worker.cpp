// SPDX-License-Identifier: BSD-2-Clause
// The cubic worker: its lifecycle, the stop handshake, and the two-thread
// frame split against one thread doing both halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

#include "cubic_reference.h"

namespace zant::test {
namespace {

// The ids of this process's threads as the system lists them; empty where it
// cannot tell.
std::set<uint64_t> OsThreadIds()
{
    std::set<uint64_t> ids;
#if defined(_WIN32)
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
    CloseHandle(snapshot);
#else
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    if (error) return ids;
    for (auto it = tasks; it != std::filesystem::directory_iterator(); it.increment(error))
        ids.insert(std::stoull(it->path().filename().string()));
#endif
    return ids;
}

uint64_t OsThreadId()
{
#if defined(_WIN32)
    return GetCurrentThreadId();
#else
    return uint64_t(gettid());
#endif
}

// A joined thread can still be listed for a moment, until the system has
// reaped it (for milliseconds under an emulator), so its end is polled for,
// for at most 2 s.
bool AllEnd(const std::set<uint64_t>& threads)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const std::set<uint64_t> listed = OsThreadIds();
        if (std::none_of(threads.begin(), threads.end(), [&](uint64_t id) { return listed.count(id) != 0; }))
            return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The threads listed before a processor starts its worker. A sanitizer's
// runtime may add a thread of its own at the first thread creation, so one
// thread comes and goes first.
std::set<uint64_t> OsThreadBaseline()
{
    uint64_t passing = 0;
    std::thread([&passing] { passing = OsThreadId(); }).join();
    AllEnd({passing});
    return OsThreadIds();
}

std::set<uint64_t> StartedSince(const std::set<uint64_t>& before)
{
    std::set<uint64_t> started;
    for (uint64_t id : OsThreadIds())
        if (!before.count(id)) started.insert(id);
    return started;
}

bool WorkerRuns(const CSplitWorker& w)
{
    return w.m_bWorkerStopped.load() == 0 && w.m_hWorker && w.m_hStartEvent && w.m_hDoneEvent;
}

bool WorkerGone(const CSplitWorker& w)
{
    return w.m_bWorkerStopped.load() == 1 && !w.m_hWorker && !w.m_hStartEvent && !w.m_hDoneEvent;
}

// A processor's worker is its cubic scaler's.
bool WorkerRuns(const CZantVideoScaling& p) { return p.Cubic() && WorkerRuns(p.Cubic()->Worker()); }
bool WorkerGone(const CZantVideoScaling& p) { return !p.Cubic() || WorkerGone(p.Cubic()->Worker()); }

const CubicSetup kSmall{64, 48, 96, 72, 4, 3, 4, 3};

TEST(CubicWorker, StartsOnceAndEndsWithUninitialize)
{
    const int threads = LiveThreadCount();
    const std::set<uint64_t> before = OsThreadBaseline();
    auto p = CubicProcessor(kSmall);
    const std::set<uint64_t> started = StartedSince(before);
    if (!before.empty()) {
        EXPECT_EQ(started.size(), 1u) << "one thread more: the worker";
    }
    ASSERT_TRUE(WorkerRuns(*p));
    EXPECT_EQ(LiveThreadCount(), threads + 1);
    const ThreadHandle worker = p->Cubic()->Worker().m_hWorker;
    EXPECT_EQ(p->Initialize(), S_OK);
    EXPECT_EQ(p->Cubic()->Worker().m_hWorker, worker) << "a running worker is left running";
    EXPECT_EQ(LiveThreadCount(), threads + 1);
    {
        ScopedAllocSpy spy(0);  // also by an Initialize that cannot allocate
        EXPECT_EQ(p->Initialize(), S_FALSE);
    }
    EXPECT_FALSE(p->TablesInPlace());
    EXPECT_EQ(p->Cubic()->Worker().m_hWorker, worker);

    EXPECT_EQ(p->Uninitialize(), S_OK);
    EXPECT_TRUE(WorkerGone(*p));
    EXPECT_EQ(LiveThreadCount(), threads);
    EXPECT_TRUE(AllEnd(started)) << "the worker's thread is still listed after 2 s";
}

TEST(CubicWorker, StopRightAfterStart)
{
    // The stop may find the worker not yet started, waiting, or anywhere between.
    const int threads = LiveThreadCount();
    auto p = CubicProcessor(kSmall);
    for (int i = 0; i < 50; ++i) {
        p->Uninitialize();
        ASSERT_TRUE(WorkerGone(*p));
        ASSERT_EQ(LiveThreadCount(), threads);
        p->Initialize();
        ASSERT_TRUE(WorkerRuns(*p));
    }
}

TEST(CubicWorker, AlgorithmAndInputSizeChanges)
{
    const int threads = LiveThreadCount();
    auto p = CubicProcessor(kSmall);
    GuardedFrame src(kSmall.inW, kSmall.inH, 2 * kSmall.inW);
    FillRandom(src, 5);
    Frame dst(kSmall.outW, kSmall.outH, 2 * kSmall.outW, 0);

    ASSERT_EQ(SetScalingMode(*p, SCALING_LINEAR), S_OK);
    EXPECT_TRUE(WorkerGone(*p)) << "SCALING_LINEAR stops the worker";
    EXPECT_EQ(LiveThreadCount(), threads);
    ASSERT_EQ(SetScalingMode(*p, SCALING_CUBIC), S_OK);
    EXPECT_TRUE(WorkerRuns(*p)) << "switching back starts a new one";
    EXPECT_EQ(LiveThreadCount(), threads + 1);

    ASSERT_EQ(p->ProcessFrame(src.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
    p->SetInputSize(kSmall.inW + 16, kSmall.inH + 2);
    EXPECT_TRUE(WorkerRuns(*p));
    EXPECT_EQ(LiveThreadCount(), threads + 1) << "the old worker ended, one new one runs";
    GuardedFrame bigger(kSmall.inW + 16, kSmall.inH + 2, 2 * (kSmall.inW + 16));
    FillRandom(bigger, 6);
    ASSERT_EQ(p->ProcessFrame(bigger.data(), dst.bytes.data(), bigger.stride, dst.stride), S_OK);
    EXPECT_EQ(ActiveArea(*p, dst), ReferenceCubicArea(*p, bigger.data(), bigger.stride));

    p->SetInputSize(0, 0);
    EXPECT_TRUE(WorkerGone(*p)) << "no plan, no worker";
    EXPECT_EQ(LiveThreadCount(), threads);
}

TEST(CubicWorker, DeletingAProcessorJoinsItsWorker)
{
    const int threads = LiveThreadCount();
    const std::set<uint64_t> before = OsThreadBaseline();
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    ASSERT_NE(p, nullptr);
    p->SetInputSize(720, 480);
    SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9);
    // SCALING_CUBIC_EX takes the cubic path where the capability word allows it.
    int32_t capability = 0;
    p->GetProperty(PROPERTY_CAPABILITY, &capability);
    SetScalingMode(*p, (capability & kCapabilityCubicExMask) ? SCALING_CUBIC_EX : SCALING_CUBIC);
    EXPECT_EQ(LiveThreadCount(), threads + 1);
    const std::set<uint64_t> started = StartedSince(before);
    if (!before.empty()) {
        EXPECT_EQ(started.size(), 1u) << "one thread more: the worker";
    }
    GuardedFrame src(720, 480, 1440);
    FillRandom(src, 9);
    Frame dst(1920, 1080, 3840, 0);
    EXPECT_EQ(p->ProcessFrame(src.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
    ZantDeleteVideoScalingProcessor(p);
    EXPECT_EQ(LiveThreadCount(), threads);
    EXPECT_TRUE(AllEnd(started)) << "the worker's thread is still listed after 2 s";
}

// The routine on its own: an empty pass still signals done, the stop ends it
// with exit code 1, and a routine that finds the flag set returns at once.
TEST(CubicWorker, RoutineAndStopHandshake)
{
    const auto count = [](void* owner, uint8_t* dst, const uint8_t*, int32_t, int32_t) {
        int* counts = static_cast<int*>(owner);
        ++counts[dst ? 1 : 0];
    };
    int counts[2] = {};
    CSplitWorker w(count, counts);
    EXPECT_EQ(CSplitWorker::CubicWorkerProc(&w), 1u) << "stopped before it started";

    w.m_hStartEvent = CreateAutoResetEvent();
    w.m_hDoneEvent = CreateAutoResetEvent();
    w.m_pJobDst = nullptr;
    w.m_bWorkerStopped.store(0);
    uint32_t exitCode = 0;
    std::thread worker([&] { exitCode = CSplitWorker::CubicWorkerProc(&w); });
    for (int pass = 0; pass < 3; ++pass) {
        SetEvent(w.m_hStartEvent);
        EXPECT_EQ(WaitEvent(w.m_hDoneEvent), 0);
    }
    w.m_bWorkerStopped.store(1);
    SetEvent(w.m_hStartEvent);
    worker.join();
    EXPECT_EQ(exitCode, 1u);
    // Every pass handed the null destination on; the stop's own pass only
    // where the worker had not yet seen the flag.
    EXPECT_TRUE(counts[0] == 3 || counts[0] == 4) << counts[0];
    EXPECT_EQ(counts[1], 0);
    CloseEvent(w.m_hStartEvent);
    CloseEvent(w.m_hDoneEvent);
    w.m_hStartEvent = w.m_hDoneEvent = nullptr;
}

// Each frame hands its own arguments to the worker's lower half, and AwaitJob
// returns only after that half; without a worker StartJob says so and hands
// nothing on, and the split row is the frame's all the same.
TEST(CubicWorker, EachFrameHandsItsJobToTheLowerHalf)
{
    struct Seen {
        CSplitWorker* worker;
        std::vector<std::array<intptr_t, 5>> jobs;
    } seen{nullptr, {}};
    const auto record = [](void* owner, uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride) {
        auto& s = *static_cast<Seen*>(owner);
        if (dst) s.jobs.push_back({intptr_t(dst), intptr_t(src), srcStride, dstStride, s.worker->JobSplit()});
    };
    CSplitWorker w(record, &seen);
    seen.worker = &w;
    w.ResetSplit(7);  // too few rows for the split to move
    w.Start();
    ASSERT_TRUE(WorkerRuns(w));
    uint8_t bytes[8];
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(w.StartJob(bytes + frame, bytes + 7, 100 + frame, 200 + frame));
        w.AwaitJob();
        ASSERT_EQ(seen.jobs.size(), size_t(frame + 1));
        const std::array<intptr_t, 5> expected{intptr_t(bytes + frame), intptr_t(bytes + 7), 100 + frame, 200 + frame,
                                               3};
        EXPECT_EQ(seen.jobs.back(), expected) << "frame " << frame;
    }
    w.Stop();
    EXPECT_TRUE(WorkerGone(w));
    EXPECT_FALSE(w.StartJob(bytes, bytes, 1, 1));
    EXPECT_EQ(w.JobSplit(), 3);
    EXPECT_EQ(seen.jobs.size(), 5u);
}

// Many frames in a row, each compared with a processor whose worker is
// stopped, so that its calling thread computes both halves in order.
TEST(CubicWorker, TwoThreadsGiveTheBytesOfOne)
{
    const CubicSetup setups[] = {{720, 480, 1920, 1080, 4, 3, 16, 9},
                                 {720, 576, 720, 481, 4, 3, 4, 3},
                                 {86, 20, 100, 31, 1, 1, 1, 1},
                                 {720, 480, 64, 17, 10, 1, 1, 1},
                                 {40, 12, 36, 17, 17, 3, 1, 1}};
    for (const CubicSetup& setup : setups) {
        SCOPED_TRACE(testing::Message() << setup.inW << "x" << setup.inH << " into " << setup.outW << "x"
                                        << setup.outH);
        auto split = CubicProcessor(setup);
        auto single = CubicProcessor(setup);
        single->Cubic()->Worker().Stop();
        ASSERT_TRUE(WorkerRuns(*split));
        ASSERT_TRUE(WorkerGone(*single));
        GuardedFrame src(setup.inW, setup.inH, 2 * setup.inW + 4);
        Frame a(setup.outW, setup.outH, 2 * setup.outW + 8, 0x11), b = a;
        const int frames = setup.inW * setup.inH > 100000 ? 8 : 40;
        for (int frame = 0; frame < frames; ++frame) {
            FillRandom(src, uint32_t(1000 + frame));
            ASSERT_EQ(split->ProcessFrame(src.data(), a.bytes.data(), src.stride, a.stride), S_OK);
            ASSERT_EQ(single->ProcessFrame(src.data(), b.bytes.data(), src.stride, b.stride), S_OK);
            ASSERT_EQ(a.bytes, b.bytes) << "frame " << frame;
        }
        EXPECT_EQ(ActiveArea(*split, a), ReferenceCubicArea(*split, src.data(), src.stride));
    }
}

// The split starts at half the height, rounded down, moves toward the row at
// which both halves take as long at the per-row costs measured, and stays
// within the middle half of the rows; frames of a few rows keep it.
TEST(CubicWorker, SplitFollowsTheHalvesTimes)
{
    const struct {
        int32_t rows;
        int64_t upperPerRow, lowerPerRow;
        int32_t expected;
    } cases[] = {
        {480, 100, 100, 240},  // balanced already
        {481, 100, 100, 240},  // the calling thread's half the smaller one
        {480, 200, 100, 160},  // the upper half twice as slow
        {480, 100, 300, 360},  // the balance at 360 is the bound
        {480, 1, 1000, 360},   // far beyond the bound
        {480, 1000, 1, 120},
        {7, 1000, 1, 3},       // too few rows to follow
    };
    for (const auto& c : cases) {
        CubicSplit split;
        split.Reset(c.rows);
        for (int frame = 0; frame < 60; ++frame)
            split.Update(c.upperPerRow * split.Row(), c.lowerPerRow * (c.rows - split.Row()));
        EXPECT_NEAR(split.Row(), c.expected, 1) << c.rows << " rows, " << c.upperPerRow << " : " << c.lowerPerRow;
    }
}

// Frames split far from the middle give the bytes of one thread doing both
// halves, borders included.
TEST(CubicWorker, BytesDoNotDependOnTheSplit)
{
    const CubicSetup setups[] = {{720, 480, 1920, 1080, 4, 3, 16, 9}, {720, 576, 720, 481, 21, 9, 4, 3}};
    for (const CubicSetup& setup : setups) {
        auto split = CubicProcessor(setup);
        auto single = CubicProcessor(setup);
        single->Cubic()->Worker().Stop();
        ASSERT_TRUE(WorkerRuns(*split));
        GuardedFrame src(setup.inW, setup.inH, 2 * setup.inW + 4);
        FillRandom(src, 7);
        Frame expected(setup.outW, setup.outH, 2 * setup.outW + 8, 0x11);
        ASSERT_EQ(single->ProcessFrame(src.data(), expected.bytes.data(), src.stride, expected.stride), S_OK);
        for (const bool upperSlower : {true, false}) {
            SCOPED_TRACE(testing::Message() << setup.outW << "x" << setup.outH << (upperSlower ? " low" : " high"));
            for (int step = 0; step < 60; ++step)
                split->Cubic()->Worker().m_cubicSplit.Update(upperSlower ? 1000 : 1, upperSlower ? 1 : 1000);
            const int32_t rows = split->Cubic()->View().rows;
            EXPECT_EQ(split->Cubic()->Worker().m_cubicSplit.Row(), upperSlower ? rows / 4 : rows - rows / 4);
            Frame a(setup.outW, setup.outH, 2 * setup.outW + 8, 0x11);
            ASSERT_EQ(split->ProcessFrame(src.data(), a.bytes.data(), src.stride, a.stride), S_OK);
            ASSERT_EQ(a.bytes, expected.bytes);
        }
    }
}

}  // namespace
}  // namespace zant::test
