// SPDX-License-Identifier: BSD-2-Clause

#include "guarded_buffer.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zant::test {

namespace {
// Guards work on whole pages, so both the mapping length and the guard positions are built from
// this size, asked of the system at run time.
size_t PageSize()
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
}
}  // namespace

// Rounds the data up to whole pages and adds one or two guard pages. With 4096-byte pages, 5000
// bytes under kGuardBoth take 2 + 2 pages: the end guard starts at offset 12288, the data at 7288,
// leaving 3192 accessible bytes after the start guard. Zero bytes map only guards, so data() must
// not be dereferenced.
GuardedBuffer::GuardedBuffer(size_t bytes, Side guarded) : m_size(bytes)
{
    const size_t page = PageSize();
    const size_t dataPages = (bytes + page - 1) / page;
    const size_t guards = guarded == kGuardBoth ? 2 : 1;
    m_mappingBytes = (dataPages + guards) * page;
#if defined(_WIN32)
    m_mapping = static_cast<uint8_t*>(VirtualAlloc(nullptr, m_mappingBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_mapping) std::abort();
#else
    void* mapping = mmap(nullptr, m_mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    m_mapping = static_cast<uint8_t*>(mapping);
#endif
    // The guard pages are the mapping's first page, its last, or both.
    auto protect = [page](uint8_t* guard) {
#if defined(_WIN32)
        DWORD old;
        VirtualProtect(guard, page, PAGE_NOACCESS, &old);
#else
        mprotect(guard, page, PROT_NONE);
#endif
    };
    uint8_t* const end = m_mapping + m_mappingBytes - page;
    if (guarded != kGuardStart) protect(end);
    if (guarded != kGuardEnd) protect(m_mapping);
    m_data = guarded == kGuardStart ? m_mapping + page : end - bytes;
}

GuardedBuffer::~GuardedBuffer()
{
#if defined(_WIN32)
    // MEM_RELEASE requires a size of 0 and frees the whole reservation, guards included.
    VirtualFree(m_mapping, 0, MEM_RELEASE);
#else
    munmap(m_mapping, m_mappingBytes);
#endif
}

}  // namespace zant::test
