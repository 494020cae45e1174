// SPDX-License-Identifier: BSD-2-Clause
// The lock, events and threads on Win32 kernel objects.
//
// An EventHandle or ThreadHandle is the Win32 HANDLE itself, carried in the
// opaque pointer type of platform.h; null is the failed or absent object, as
// CreateEventA and CreateThread report failure.
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/platform.h"

namespace zant {

namespace {

CRITICAL_SECTION* Section(unsigned char* storage) { return reinterpret_cast<CRITICAL_SECTION*>(storage); }

HANDLE ToHandle(EventHandle event) { return reinterpret_cast<HANDLE>(event); }
HANDLE ToHandle(ThreadHandle thread) { return reinterpret_cast<HANDLE>(thread); }

}  // namespace

CRecursiveLock::CRecursiveLock()
{
    static_assert(sizeof m_section >= sizeof(CRITICAL_SECTION), "the lock's storage holds a CRITICAL_SECTION");
    static_assert(alignof(CRITICAL_SECTION) <= 8, "the lock's storage is aligned for a CRITICAL_SECTION");
    InitializeCriticalSection(Section(m_section));
}

CRecursiveLock::~CRecursiveLock() { DeleteCriticalSection(Section(m_section)); }

void CRecursiveLock::Enter() { EnterCriticalSection(Section(m_section)); }

void CRecursiveLock::Leave() { LeaveCriticalSection(Section(m_section)); }

// Auto-reset (bManualReset FALSE), initially non-signalled, unnamed.
EventHandle CreateAutoResetEvent() { return reinterpret_cast<EventHandle>(CreateEventA(nullptr, FALSE, FALSE, nullptr)); }

void SetEvent(EventHandle event) { ::SetEvent(ToHandle(event)); }

void ResetEvent(EventHandle event) { ::ResetEvent(ToHandle(event)); }

// WAIT_OBJECT_0 (0) when the event was signalled; the wait cleared it.
int32_t WaitEvent(EventHandle event) { return static_cast<int32_t>(WaitForSingleObject(ToHandle(event), INFINITE)); }

void CloseEvent(EventHandle event) { CloseHandle(ToHandle(event)); }

namespace {

std::atomic<int> g_liveThreads{0};

// What the new thread runs; it owns this record and frees it first.
struct ThreadStart {
    ThreadProc proc;
    void* arg;
};

DWORD WINAPI RunThread(LPVOID parameter)
{
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    const uint32_t code = start.proc(start.arg);
    g_liveThreads.fetch_sub(1);
    return code;
}

}  // namespace

int LiveThreadCount() { return g_liveThreads.load(); }

int32_t CurrentProcessor() { return int32_t(GetCurrentProcessorNumber()); }

void LeaveCurrentProcessor() {}

// Default stack size, started at once.
ThreadHandle StartThread(ThreadProc proc, void* arg)
{
    auto* start = new (std::nothrow) ThreadStart{proc, arg};
    if (!start) return nullptr;
    g_liveThreads.fetch_add(1);
    HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
    if (!thread) {
        g_liveThreads.fetch_sub(1);
        delete start;
        return nullptr;
    }
    return reinterpret_cast<ThreadHandle>(thread);
}

void WaitThread(ThreadHandle thread) { WaitForSingleObject(ToHandle(thread), INFINITE); }

void CloseThread(ThreadHandle thread) { CloseHandle(ToHandle(thread)); }

}  // namespace zant
