// SPDX-License-Identifier: BSD-2-Clause
// The two-thread hand-off of a frame: a worker thread that runs the lower
// half of each frame while the frame's own thread does the upper half, the
// two auto-reset events that drive it, the job fields, and where the frames
// split (CubicSplit). The thread and the events are created and closed here
// and nowhere else.
//
// Protocol. The frame's thread holds the processor's lock for the whole
// frame; the worker never takes it. A frame (StartJob) writes the job fields
// (the four of the frame and its split row) and sets m_hStartEvent, does the
// upper half, then (AwaitJob) waits on m_hDoneEvent and resets it; the worker
// writes its half's time before its done signal. Each pass of the worker
// consumes one start signal and produces one done signal, which the same
// frame consumes, so no frame is ever released by an earlier frame's signal.
// The event operations order the job fields (and whatever the owner wrote
// before the frame) before the worker's reads, and the worker's rows before
// the frame returns.
//
// Stop (under the lock, so never during a frame): m_bWorkerStopped = 1,
// m_pJobDst = null, set m_hStartEvent, join, close. Whether the worker is
// waiting, has just signalled a frame done, or has not yet started, it ends
// with exit code 1: an empty pass (null destination) or the flag ends it.
// The flag is atomic because the worker reads it right after signalling done,
// which may coincide with the stop writing it.
//
// Without a worker (its thread or events could not be created) StartJob
// reports so, and the frame's thread does the lower half itself.
//
// Processes that fork. A child of fork() has only the thread that forked, so
// a worker inherited from its parent does not exist there: waiting for it
// would never end and joining it is undefined. The worker remembers the
// process that started it; in any other process it is left behind (never
// joined, signalled or freed, see split_worker.cpp), and a new one is started
// there when first needed: by the next start, or by the next frame, which
// does both halves itself if that fails. No process-wide fork handler is
// involved, so each processor finds out on its own. Windows has no fork.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace zant {

// Where a frame's rows split between the calling thread (the rows before the
// split) and the worker (the rest). It starts at half the active height,
// rounded down, and then follows the two halves' times: the two threads can
// run at different speeds for many frames (a core shared with other work,
// where each half's memory lies; measured here: one half 10-20 % slower than
// the other for a whole run), and a frame takes as long as its slower half
// while the other waits. Each step moves the split a quarter of the way to
// where both halves would have taken as long at the rates just measured, and
// the split stays within the middle half of the rows. A frame's bytes are the
// same wherever it splits. It counts in integers: a frame runs in the host's
// floating-point environment, whose exceptions the host may have unmasked.
class CubicSplit {
public:
    void Reset(int32_t rows);
    int32_t Row() const { return row_; }
    // After a frame split at Row(): the two halves' times, in any one unit.
    void Update(int64_t upperTime, int64_t lowerTime);

private:
    int32_t rows_ = 0;
    int32_t row_ = 0;
    int64_t position_ = 0;  // in 1/256 rows
};

// The fields carry the protocol's names and are public so that the tests
// can drive the routine by hand.
class CSplitWorker {
public:
    // The lower half of the job's frame: the owner's rows from JobSplit() on.
    // A null dst is the stop's empty pass, which does nothing.
    using LowerHalfFn = void (*)(void* owner, uint8_t* dst, const uint8_t* src, int32_t srcStride,
                                 int32_t dstStride);

    CSplitWorker(LowerHalfFn lowerHalf, void* owner) : m_lowerHalf(lowerHalf), m_owner(owner) {}
    ~CSplitWorker() { Stop(); }
    CSplitWorker(const CSplitWorker&) = delete;
    CSplitWorker& operator=(const CSplitWorker&) = delete;

    // Creates the events and the thread unless a worker runs already, which
    // is left running. Where they cannot be created, none of them is kept.
    void Start();
    // Ends a running worker and closes its thread and events.
    void Stop();
    // A worker of this process runs (one left from a parent process does not count).
    bool Running() const { return m_bWorkerStopped.load() == 0 && !Inherited(); }

    // Frames of rows rows start again at the middle.
    void ResetSplit(int32_t rows) { m_cubicSplit.Reset(rows); }

    // One frame, on the thread that holds the lock. StartJob takes this
    // frame's split row (JobSplit) and, where a worker runs, writes the job
    // and signals it, returning true; AwaitJob, after the frame's own half,
    // consumes the worker's done signal and moves the split by the halves'
    // times.
    bool StartJob(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride);
    int32_t JobSplit() const { return m_nJobSplit; }
    void AwaitJob();

    // The worker thread's routine; its argument is the CSplitWorker.
    static uint32_t CubicWorkerProc(void* worker);

    const LowerHalfFn m_lowerHalf;
    void* const m_owner;

    // The job, written by StartJob before the start signal.
    const uint8_t* m_pJobSrc = nullptr;
    uint8_t* m_pJobDst = nullptr;
    int32_t m_nJobSrcStride = 0;
    int32_t m_nJobDstStride = 0;
    int32_t m_nJobSplit = 0;        // the first row of the worker's half
    int64_t m_nJobLowerTime = 0;    // ns the worker's half took, written before its done signal
    int64_t m_nJobUpperStart = 0;   // ns when the frame's own half began
    CubicSplit m_cubicSplit;        // where frames split, from the halves' times
    ThreadHandle m_hWorker = nullptr;
    EventHandle m_hStartEvent = nullptr;
    EventHandle m_hDoneEvent = nullptr;
    std::atomic<int32_t> m_bWorkerStopped{1};
    // Frame counters beside the events, so that each side can spin briefly
    // for the other before it blocks (split_worker.cpp); the events stay the
    // only hand-off of the data.
    std::atomic<uint32_t> m_nJobsStarted{0};
    std::atomic<uint32_t> m_nJobsDone{0};
    // The processor each side last ran a frame on (CurrentProcessor, -1 not
    // known): a side that would spin on the processor the other side needs
    // blocks at once instead.
    std::atomic<int32_t> m_nCallerProcessor{-1};
    std::atomic<int32_t> m_nWorkerProcessor{-1};
    CProcessMark m_workerProcess;  // the process that started the worker

private:
    void CloseHandles();
    // Whether the running worker was started by another process: before a
    // fork() that made this one. Asked only while the flag says it runs, once
    // per frame (CProcessMark: a load where the kernel wipes a page in a
    // fork's child, else a getpid() call).
    bool Inherited() const { return m_workerProcess.Elsewhere(); }
    // Forgets an inherited worker, its thread and its events, as if none ran.
    void LeaveInherited();
};

}  // namespace zant
