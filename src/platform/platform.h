// SPDX-License-Identifier: BSD-2-Clause
// The operating-system services the processor needs, behind one small
// interface: a recursive lock, auto-reset events, one worker thread per
// processor, a mark that tells a fork's child from its parent, and 16-byte
// aligned blocks. Windows builds implement the lock, the events and the
// threads on the Win32 kernel objects (threads_win32.cpp); other systems on
// the C++ standard library (threads_std.cpp), with the mark on POSIX calls
// (process_mark.cpp). The aligned blocks are portable (alloc.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#if !defined(_WIN32)
#include <mutex>
#endif

namespace zant {

// Recursive lock: the thread that holds it may enter it again.
class CRecursiveLock {
public:
    CRecursiveLock(const CRecursiveLock&) = delete;
    CRecursiveLock& operator=(const CRecursiveLock&) = delete;

#if defined(_WIN32)
    CRecursiveLock();   // InitializeCriticalSection
    ~CRecursiveLock();  // DeleteCriticalSection
    void Enter();
    void Leave();

private:
    // The CRITICAL_SECTION itself, kept opaque so that this header does not
    // pull in <windows.h>; threads_win32.cpp checks that it fits.
    alignas(8) unsigned char m_section[40];
#else
    CRecursiveLock() = default;
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
#endif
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

// The processor the calling thread runs on at this moment, or -1 where the
// platform does not tell.
int32_t CurrentProcessor();

// Moves the calling thread off the processor it runs on to another one it
// may run on, and leaves the processors it may run on as they were; nothing
// where it may run on one only or the platform cannot.
void LeaveCurrentProcessor();

// Tells a child of fork() from the process that set the mark, cheaply enough
// to ask per frame, and without a process-wide fork handler: each mark finds
// out on its own. Where the kernel can give it (Linux's MADV_WIPEONFORK), the
// mark is a byte of a page of its own that a fork's child gets zeroed, one
// load to read; elsewhere it is the process id, which getpid() reads from the
// kernel on each call (glibc caches none since 2.25). Windows has no fork: the
// mark is empty there and the question compiles away.
class CProcessMark {
public:
    CProcessMark(const CProcessMark&) = delete;
    CProcessMark& operator=(const CProcessMark&) = delete;
#if defined(_WIN32)
    explicit CProcessMark(bool = true) {}
    void Set() {}
    bool Elsewhere() const { return false; }
#else
    // mayMapPage false: the process id alone, as where there is no such page (tests).
    explicit CProcessMark(bool mayMapPage = true) : m_mayMapPage(mayMapPage) {}
    ~CProcessMark();
    // Marks the calling process (its first call may map the page).
    void Set();
    // After a Set: whether the calling process is another one than the one
    // that set it last, that is a child (or a later descendant) made by fork().
    bool Elsewhere() const;

private:
    volatile uint8_t* m_page = nullptr;  // 1 in the marking process, 0 in a fork's child; null: no such page
    uint64_t m_pageBytes = 0;
    int64_t m_process = 0;  // the marking process's id, where there is no page
    bool m_mayMapPage;
#endif
};

// Heap blocks. Both allocators return null when the block cannot be had,
// including when its byte size does not fit in size_t.
void* AllocBlock(uint64_t bytes);
void FreeBlock(void* block);
// Blocks from AllocBlock not yet freed (a test seam for leaks).
int64_t LiveBlockCount();

// A block of at least n usable bytes at a multiple of 16, from an AllocBlock
// of n + kAlignedBlockExtra bytes. The signed 32-bit word just below the
// returned address holds the distance (5 to 20) back to the raw block, which
// AlignedFree16 subtracts.
constexpr uint64_t kAlignedBlockExtra = 20;
void* AlignedAlloc16(uint64_t n);
void AlignedFree16(void* p);

// Scratch that kernels read and write a cache line at a time starts on one:
// a block from AlignedAlloc16 with kCacheLineSlack bytes more than the
// scratch holds it from FirstCacheLine(block) on. Where it starts otherwise
// depends on what the heap handed out before, and a 64-byte load or store
// that spans two lines costs twice.
constexpr uint64_t kCacheLineBytes = 64;
constexpr uint64_t kCacheLineSlack = kCacheLineBytes - 16;
inline uint8_t* FirstCacheLine(uint8_t* block)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return block + (kCacheLineBytes - address % kCacheLineBytes) % kCacheLineBytes;
}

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

// Owning handles of these blocks: the block goes with its handle. An element
// array is a block of NewElements; an aligned array one of AlignedAlloc16.
struct BlockRelease {
    void operator()(void* block) const { FreeBlock(block); }
};
struct AlignedRelease {
    void operator()(void* block) const { AlignedFree16(block); }
};
template <class T>
using ElementArray = std::unique_ptr<T[], BlockRelease>;
template <class T>
using AlignedArray = std::unique_ptr<T[], AlignedRelease>;

// Null handles where the block cannot be had.
template <class T>
ElementArray<T> AllocElements(uint64_t count)
{
    return ElementArray<T>(NewElements<T>(count));
}
template <class T>
AlignedArray<T> AllocAligned(uint64_t bytes)
{
    return AlignedArray<T>(static_cast<T*>(AlignedAlloc16(bytes)));
}

}  // namespace zant
