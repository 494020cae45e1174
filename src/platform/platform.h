// The operating-system services the processor needs, behind one small
// interface: a recursive lock, auto-reset events, one worker thread per
// processor, and 16-byte aligned blocks. The portable implementation sits on
// the C++ standard library; a Win32 one can sit beside it with the same
// declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zant {

// Recursive lock: the thread that holds it may enter it again.
class CRecursiveLock {
public:
    CRecursiveLock() = default;
    CRecursiveLock(const CRecursiveLock&) = delete;
    CRecursiveLock& operator=(const CRecursiveLock&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Enters the lock when made, leaves it on every way out of the scope.
class CLockGuard {
public:
    explicit CLockGuard(CRecursiveLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CLockGuard() { m_lock.Leave(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CRecursiveLock& m_lock;
};

// Auto-reset event: Set makes it signalled and wakes one waiter; a wait on a
// signalled event returns at once and makes it non-signalled again.
// Handles are null when the object does not exist.
struct EventObject;
using EventHandle = EventObject*;

EventHandle CreateAutoResetEvent();  // non-signalled; null on failure
void SetEvent(EventHandle event);
void ResetEvent(EventHandle event);
int32_t WaitEvent(EventHandle event);  // waits without limit; 0 on success
void CloseEvent(EventHandle event);

// A thread running proc(arg), started at once.
struct ThreadObject;
using ThreadHandle = ThreadObject*;
using ThreadProc = uint32_t (*)(void* arg);

ThreadHandle StartThread(ThreadProc proc, void* arg);  // null on failure
void WaitThread(ThreadHandle thread);                  // waits without limit until it has ended
void CloseThread(ThreadHandle thread);                 // after WaitThread

// Threads started by StartThread that have not yet returned from their routine.
int LiveThreadCount();

// Heap blocks. Both allocators return null when the block cannot be had,
// including when its byte size does not fit in size_t.
void* AllocBlock(uint64_t bytes);
void FreeBlock(void* block);
// Blocks from AllocBlock not yet freed (a test seam for leaks).
int64_t LiveBlockCount();

// A block of at least n usable bytes at a multiple of 16. The signed 32-bit
// word just below the returned address holds the distance (5 to 20) back to
// the raw block, which AlignedFree16 subtracts.
void* AlignedAlloc16(uint64_t n);
void AlignedFree16(void* p);

// Test seam: when set, every AllocBlock first asks the hook and fails when it
// answers false. Null restores ordinary allocation.
using AllocHook = bool (*)(uint64_t bytes);
void SetAllocHook(AllocHook hook);

}  // namespace zant

namespace zant {

// An array of count plain elements (uninitialised) from AllocBlock; the byte
// size is formed in 64 bits, so a count that cannot be had fails.
template <class T>
T* NewElements(uint64_t count)
{
    if (count > UINT64_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(AllocBlock(count * sizeof(T)));
}

template <class T>
void ReleaseElements(T*& elements)
{
    if (elements) {
        FreeBlock(elements);
        elements = nullptr;
    }
}

template <class T>
void ReleaseAligned(T*& block)
{
    if (block) {
        AlignedFree16(block);
        block = nullptr;
    }
}

}  // namespace zant
