// SPDX-License-Identifier: BSD-2-Clause
// The worker thread: start, the routine, the hand-off of one frame, stop;
// and the split that follows the halves' times.
//
// Spinning. Waking a thread blocked on an event costs tens of microseconds,
// as much as a small frame. So after each signal the other side first spins,
// for at most kSpin, on a frame counter that the signalling side bumps beside
// the event, and then waits on the event as the protocol says. The counters
// carry no data and decide nothing: every frame still sets the start event
// once and the worker consumes it once, the worker sets the done event once
// and the frame consumes it once, so no auto-reset event is ever left set
// for the next frame; a spin that runs out only means the wait blocks.
// Where the scheduler has put both threads on one processor (it does, where
// the host's other work or another process keeps the other processors busy),
// a spin only holds the processor the other side needs for the rest of its
// own half, so a side that finds itself on the processor the other side last
// ran on blocks at once. Measured so, 720x480 -> 640x480 cubic with the SSE2
// forms, both threads pinned to one core: 0.43 ms a frame spinning, 0.32
// blocking (the two halves one after the other); pinned to two free cores,
// 0.165 either way.
//
// Leaving a shared processor. Once both threads share one, they stayed so:
// the blocked worker is woken onto the processor it last ran on, the
// caller's, and a loaded system (or one whose other processors run
// low-priority work) does not look for an idle one; every frame then took
// as long as its two halves one after the other, for seconds at a time (the
// cubic times of a run were bimodal, CPU time equal to wall time in the slow
// mode). So a worker that finds it ran its half on the caller's processor
// moves itself to another one it may run on, after its done signal
// (LeaveCurrentProcessor: its affinity narrowed for a moment and given
// back). 720x480 -> 1920x1080, AVX2 build, the process held to two cores:
// 0.530 -> 0.302 ms a frame; with a low-priority busy loop on the second
// core 0.531 -> 0.270; not held, two copies of the former form 0.270 and
// 0.514 against 0.275.
#include "common/split_worker.h"

#include <algorithm>
#include <chrono>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace zant {

namespace {

constexpr auto kSpin = std::chrono::microseconds(50);

// Spins until done() holds or kSpin has passed.
template <class Done>
void SpinFor(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!done()) {
        for (int i = 0; i < 16; ++i) {
#if defined(__SSE2__) || defined(_M_X64)
            _mm_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return;
    }
}

// Whether this thread runs on the processor the other side last ran on.
bool SharesProcessor(const std::atomic<int32_t>& other)
{
    const int32_t self = CurrentProcessor();
    return self >= 0 && self == other.load(std::memory_order_relaxed);
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void CubicSplit::Reset(int32_t rows)
{
    rows_ = rows;
    row_ = rows / 2;
    position_ = int64_t{row_} * 256;
}

void CubicSplit::Update(int64_t upperTime, int64_t lowerTime)
{
    // Frames of a few rows keep the first split.
    if (rows_ < 8 || upperTime <= 0 || lowerTime <= 0) return;
    // The halves balance at rows * L / (U + L), U and L their times per row:
    // rows * b / (a + b) with a = upper time * lower rows, b = lower time *
    // upper rows. Times are capped at 2^31 (about 2 s), so a and b stay below
    // 2^62; both are then halved until the product below fits 64 bits.
    constexpr int64_t kTimeCap = int64_t{1} << 31;
    uint64_t a = uint64_t(std::min(upperTime, kTimeCap)) * uint64_t(rows_ - row_);
    uint64_t b = uint64_t(std::min(lowerTime, kTimeCap)) * uint64_t(row_);
    while (a + b >= (uint64_t{1} << 24)) {
        a >>= 1;
        b >>= 1;
    }
    if (a + b == 0) return;
    const int64_t balanced = int64_t(uint64_t(rows_) * 256 * b / (a + b));
    const int64_t low = int64_t{rows_ / 4} * 256, high = int64_t{rows_ - rows_ / 4} * 256;
    position_ = std::clamp(position_ + (balanced - position_) / 4, low, high);
    row_ = int32_t((position_ + 128) / 256);
}

void CSplitWorker::CloseHandles()
{
    if (m_hStartEvent) {
        CloseEvent(m_hStartEvent);
        m_hStartEvent = nullptr;
    }
    if (m_hDoneEvent) {
        CloseEvent(m_hDoneEvent);
        m_hDoneEvent = nullptr;
    }
    if (m_hWorker) {
        CloseThread(m_hWorker);
        m_hWorker = nullptr;
    }
}

void CSplitWorker::LeaveInherited()
{
    // The thread these handles name exists only in the parent, and the
    // events' locks may have been held by it at the fork: joining, detaching
    // or signalling them, even freeing them, could block for ever or is
    // undefined. They are dropped as they are: a thread record and two
    // events stay allocated in this process for good (under a leak checker,
    // a leak at its exit), the price of using the processor here.
    m_hWorker = nullptr;
    m_hStartEvent = nullptr;
    m_hDoneEvent = nullptr;
    m_bWorkerStopped.store(1);
}

void CSplitWorker::Start()
{
    if (m_bWorkerStopped.load() != 1) {
        if (!Inherited()) return;  // a worker runs already and is left running
        LeaveInherited();
    }
    // Cleared before the thread exists: the routine ends at once when it finds the flag set.
    m_bWorkerStopped.store(0);
    m_workerProcess.Set();
    m_hStartEvent = CreateAutoResetEvent();
    m_hDoneEvent = CreateAutoResetEvent();
    if (m_hStartEvent && m_hDoneEvent) m_hWorker = StartThread(&CubicWorkerProc, this);
    if (!m_hWorker) {
        // No worker: frames then do both halves on the calling thread.
        m_bWorkerStopped.store(1);
        CloseHandles();
    }
}

void CSplitWorker::Stop()
{
    if (m_bWorkerStopped.load() != 0) return;
    if (Inherited()) {
        LeaveInherited();  // nothing to end here
        return;
    }
    m_bWorkerStopped.store(1);
    m_pJobDst = nullptr;  // the worker's last pass does no work
    SetEvent(m_hStartEvent);
    WaitThread(m_hWorker);
    CloseHandles();
}

bool CSplitWorker::StartJob(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    m_nJobSplit = m_cubicSplit.Row();
    if (m_bWorkerStopped.load() != 0) return false;
    if (Inherited()) {
        // The first frame in a forked process starts this process's worker;
        // where it cannot be had, this frame and the later ones do both halves.
        Start();
        if (m_bWorkerStopped.load() != 0) return false;
    }
    m_nJobDstStride = dstStride;
    m_pJobSrc = src;
    m_pJobDst = dst;
    m_nJobSrcStride = srcStride;
    m_nJobsStarted.fetch_add(1, std::memory_order_relaxed);
    m_nCallerProcessor.store(CurrentProcessor(), std::memory_order_relaxed);
    SetEvent(m_hStartEvent);  // orders the job fields before the worker's reads
    m_nJobUpperStart = NowNs();
    return true;
}

void CSplitWorker::AwaitJob()
{
    const int64_t upperTime = NowNs() - m_nJobUpperStart;
    const uint32_t started = m_nJobsStarted.load(std::memory_order_relaxed);
    if (!SharesProcessor(m_nWorkerProcessor))
        SpinFor([&] { return m_nJobsDone.load(std::memory_order_relaxed) == started; });
    WaitEvent(m_hDoneEvent);
    ResetEvent(m_hDoneEvent);
    m_cubicSplit.Update(upperTime, m_nJobLowerTime);
}

uint32_t CSplitWorker::CubicWorkerProc(void* worker)
{
    auto& w = *static_cast<CSplitWorker*>(worker);
    if (w.m_bWorkerStopped.load() != 0) return 1;  // stopped before it started
    uint32_t seen = w.m_nJobsStarted.load(std::memory_order_relaxed);
    do {
        if (!SharesProcessor(w.m_nCallerProcessor))
            SpinFor([&] {
                return w.m_nJobsStarted.load(std::memory_order_relaxed) != seen || w.m_bWorkerStopped.load() != 0;
            });
        const int32_t waited = WaitEvent(w.m_hStartEvent);
        ResetEvent(w.m_hStartEvent);
        seen = w.m_nJobsStarted.load(std::memory_order_relaxed);
        if (waited == 0) {
            const int64_t start = NowNs();
            w.m_lowerHalf(w.m_owner, w.m_pJobDst, w.m_pJobSrc, w.m_nJobSrcStride, w.m_nJobDstStride);
            w.m_nJobLowerTime = NowNs() - start;
            w.m_nWorkerProcessor.store(CurrentProcessor(), std::memory_order_relaxed);
        }
        SetEvent(w.m_hDoneEvent);  // also after a failed wait, so no frame is left waiting
        w.m_nJobsDone.store(seen, std::memory_order_relaxed);
        if (waited == 0 && SharesProcessor(w.m_nCallerProcessor)) {
            LeaveCurrentProcessor();  // see "Leaving a shared processor" above
            w.m_nWorkerProcessor.store(CurrentProcessor(), std::memory_order_relaxed);
        }
    } while (w.m_bWorkerStopped.load() == 0);
    return 1;
}

}  // namespace zant
