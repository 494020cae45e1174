// SPDX-License-Identifier: BSD-2-Clause
// The process mark on POSIX systems: a page the kernel wipes in a fork's
// child where it can promise that, the process id elsewhere.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/platform.h"

namespace zant {

namespace {

// A private anonymous page that a child of fork() gets zeroed, or null.
volatile uint8_t* MapWipedPage(uint64_t& bytes)
{
#if defined(MADV_WIPEONFORK)
    const long size = sysconf(_SC_PAGESIZE);
    if (size <= 0) return nullptr;
    void* page = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return nullptr;
    // An emulator may answer every advice with success and follow none
    // (qemu-user 7.2 does), which would leave a child that finds its parent's
    // mark: the advice is trusted only where one that no kernel knows (-1)
    // is refused.
    if (madvise(page, size_t(size), MADV_WIPEONFORK) != 0 || madvise(page, size_t(size), -1) == 0) {
        munmap(page, size_t(size));
        return nullptr;
    }
    bytes = uint64_t(size);
    return static_cast<volatile uint8_t*>(page);
#else
    (void)bytes;
    return nullptr;
#endif
}

}  // namespace

CProcessMark::~CProcessMark()
{
    // In a fork's child the page is the child's own mapping, zeroed: unmapped
    // the same way.
    if (m_page) munmap(const_cast<uint8_t*>(m_page), size_t(m_pageBytes));
}

void CProcessMark::Set()
{
    m_process = int64_t{getpid()};
    // A child keeps the page, and the kernel keeps wiping it for the child's
    // own children.
    if (!m_page && m_mayMapPage) m_page = MapWipedPage(m_pageBytes);
    if (m_page) *m_page = 1;
}

bool CProcessMark::Elsewhere() const
{
    if (m_page) return *m_page == 0;
    return m_process != int64_t{getpid()};
}

}  // namespace zant
