// SPDX-License-Identifier: BSD-2-Clause
// The cubic worker thread: start, the routine, stop.
//
// Protocol. Two auto-reset events drive the worker; it never takes m_csLock.
// A frame (ScaleCubic, lock held) writes the job fields (the four of the
// frame and its split row), sets m_hStartEvent, does the upper half, waits on
// m_hDoneEvent and resets it; the worker writes its half's time before its
// done signal.
// Each pass of the worker consumes one start signal and produces one done
// signal, which the same frame consumes, so no frame is ever released by an
// earlier frame's signal. The event operations order the job fields and the
// staging buffer before the worker's reads, and the worker's rows before the
// frame returns.
//
// Stop (under the lock, so never during a frame): m_bWorkerStopped = 1,
// m_pJobDst = null, set m_hStartEvent, join, close. Whether the worker is
// waiting, has just signalled a frame done, or has not yet started, it ends
// with exit code 1: an empty pass (null destination) or the flag ends it.
// The flag is atomic because the worker reads it right after signalling done,
// which may coincide with the stop writing it.
//
// Spinning. Waking a thread blocked on an event costs tens of microseconds,
// as much as a small frame. So after each signal the other side first spins,
// for at most kSpin, on a frame counter that the signalling side bumps beside
// the event, and then waits on the event as the protocol says. The counters
// carry no data and decide nothing: every frame still sets the start event
// once and the worker consumes it once, the worker sets the done event once
// and the frame consumes it once, so no auto-reset event is ever left set
// for the next frame; a spin that runs out only means the wait blocks.
#include <chrono>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "processor/video_scaling.h"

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

void CloseWorkerHandles(CZantVideoScaling& p)
{
    if (p.m_hStartEvent) {
        CloseEvent(p.m_hStartEvent);
        p.m_hStartEvent = nullptr;
    }
    if (p.m_hDoneEvent) {
        CloseEvent(p.m_hDoneEvent);
        p.m_hDoneEvent = nullptr;
    }
    if (p.m_hWorker) {
        CloseThread(p.m_hWorker);
        p.m_hWorker = nullptr;
    }
}

}  // namespace

void CZantVideoScaling::StartWorker()
{
    if (m_bWorkerStopped.load() != 1) return;  // a worker runs already and is left running
    // Cleared before the thread exists: the routine ends at once when it finds the flag set.
    m_bWorkerStopped.store(0);
    m_hStartEvent = CreateAutoResetEvent();
    m_hDoneEvent = CreateAutoResetEvent();
    if (m_hStartEvent && m_hDoneEvent) m_hWorker = StartThread(&CubicWorkerProc, this);
    if (!m_hWorker) {
        // No worker: frames then do both halves on the calling thread.
        m_bWorkerStopped.store(1);
        CloseWorkerHandles(*this);
    }
}

void CZantVideoScaling::StopWorker()
{
    if (m_bWorkerStopped.load() != 0) return;
    m_bWorkerStopped.store(1);
    m_pJobDst = nullptr;  // the worker's last pass does no work
    SetEvent(m_hStartEvent);
    WaitThread(m_hWorker);
    CloseWorkerHandles(*this);
}

void CZantVideoScaling::StartJob()
{
    m_nJobsStarted.fetch_add(1, std::memory_order_relaxed);
    SetEvent(m_hStartEvent);  // orders the job fields before the worker's reads
}

void CZantVideoScaling::AwaitJob()
{
    const uint32_t started = m_nJobsStarted.load(std::memory_order_relaxed);
    SpinFor([&] { return m_nJobsDone.load(std::memory_order_relaxed) == started; });
    WaitEvent(m_hDoneEvent);
    ResetEvent(m_hDoneEvent);
}

uint32_t CZantVideoScaling::CubicWorkerProc(void* processor)
{
    auto& p = *static_cast<CZantVideoScaling*>(processor);
    if (p.m_bWorkerStopped.load() != 0) return 1;  // stopped before it started
    uint32_t seen = p.m_nJobsStarted.load(std::memory_order_relaxed);
    do {
        SpinFor([&] {
            return p.m_nJobsStarted.load(std::memory_order_relaxed) != seen || p.m_bWorkerStopped.load() != 0;
        });
        const int32_t waited = WaitEvent(p.m_hStartEvent);
        ResetEvent(p.m_hStartEvent);
        seen = p.m_nJobsStarted.load(std::memory_order_relaxed);
        if (waited == 0) p.ScaleCubicLowerHalf(p.m_pJobDst, p.m_pJobSrc, p.m_nJobSrcStride, p.m_nJobDstStride);
        SetEvent(p.m_hDoneEvent);  // also after a failed wait, so no frame is left waiting
        p.m_nJobsDone.store(seen, std::memory_order_relaxed);
    } while (p.m_bWorkerStopped.load() == 0);
    return 1;
}

}  // namespace zant
