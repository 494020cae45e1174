// SPDX-License-Identifier: BSD-2-Clause
// Events and threads on the C++ standard library.
#include <atomic>
#include <condition_variable>
#include <new>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/platform.h"

namespace zant {

// Builds events from a flag, a mutex and a condition variable, and threads from a heap record
// around std::thread. The flag outlasts the notification, so a Set that comes before the wait is
// kept, and several before one wait count as one. Callers start a thread, wait for it, then close
// it.
struct EventObject {
    std::mutex mutex;
    std::condition_variable signalled;
    bool state = false;
};

EventHandle CreateAutoResetEvent() { return new (std::nothrow) EventObject; }

void SetEvent(EventHandle event)
{
    {
        std::lock_guard<std::mutex> hold(event->mutex);
        event->state = true;
    }
    event->signalled.notify_one();
}

void ResetEvent(EventHandle event)
{
    std::lock_guard<std::mutex> hold(event->mutex);
    event->state = false;
}

int32_t WaitEvent(EventHandle event)
{
    std::unique_lock<std::mutex> hold(event->mutex);
    // The predicate sends spurious wake-ups back to sleep; clearing the flag under the same lock
    // admits one waiter per signal.
    event->signalled.wait(hold, [event] { return event->state; });
    event->state = false;
    return 0;
}

void CloseEvent(EventHandle event) { delete event; }

namespace {
std::atomic<int> g_liveThreads{0};
}

int LiveThreadCount() { return g_liveThreads.load(); }

int32_t CurrentProcessor()
{
#if defined(__linux__)
    return sched_getcpu();
#else
    return -1;
#endif
}

void LeaveCurrentProcessor()
{
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
    const int self = sched_getcpu();
    if (self < 0 || self >= CPU_SETSIZE || !CPU_ISSET(self, &allowed)) return;
    cpu_set_t others = allowed;
    CPU_CLR(self, &others);
    // With {0, 1, 2} allowed and the thread on 1, the mask {0, 2} forces a move, then the full
    // mask returns.
    if (sched_setaffinity(0, sizeof others, &others) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
#endif
}

struct ThreadObject {
    std::thread thread;
};

ThreadHandle StartThread(ThreadProc proc, void* arg)
{
    auto* handle = new (std::nothrow) ThreadObject;
    if (!handle) return nullptr;
    // Counted before the thread exists, so a quick routine cannot take the count below zero.
    g_liveThreads.fetch_add(1);
    try {
        handle->thread = std::thread([proc, arg] {
            proc(arg);
            g_liveThreads.fetch_sub(1);
        });
    } catch (...) {
        g_liveThreads.fetch_sub(1);
        delete handle;
        return nullptr;
    }
    return handle;
}

void WaitThread(ThreadHandle thread)
{
    if (thread->thread.joinable()) thread->thread.join();
}

void CloseThread(ThreadHandle thread)
{
    // Destroying a std::thread that is still joinable would call std::terminate.
    if (thread->thread.joinable()) thread->thread.detach();
    delete thread;
}

}  // namespace zant
