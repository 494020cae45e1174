#include "linear/linear_helpers.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zant::test {

FrontGuardedBuffer::FrontGuardedBuffer(size_t bytes)
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
#else
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
#endif
    m_mappingBytes = (1 + (bytes + page - 1) / page) * page;
#if defined(_WIN32)
    m_mapping = static_cast<uint8_t*>(VirtualAlloc(nullptr, m_mappingBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_mapping) std::abort();
    DWORD old;
    VirtualProtect(m_mapping, page, PAGE_NOACCESS, &old);
#else
    void* mapping = mmap(nullptr, m_mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    m_mapping = static_cast<uint8_t*>(mapping);
    mprotect(m_mapping, page, PROT_NONE);
#endif
    m_data = m_mapping + page;
}

FrontGuardedBuffer::~FrontGuardedBuffer()
{
#if defined(_WIN32)
    VirtualFree(m_mapping, 0, MEM_RELEASE);
#else
    munmap(m_mapping, m_mappingBytes);
#endif
}

std::unique_ptr<CZantVideoScaling> NewLinearProcessor(const LinearSetup& s, CpuFeatures cpu)
{
    auto p = NewProcessor(cpu);
    p->SetInputSize(s.inW, s.inH);
    SetOutputFrame(*p, s.outW, s.outH, s.srcAspectX, s.srcAspectY, s.dstAspectX, s.dstAspectY);
    SetScalingMode(*p, SCALING_LINEAR, s.stretch, s.linear, s.maxBorder);
    return p;
}

uint64_t Hash64(const uint8_t* bytes, size_t count)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t k = 0; k < count; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    return h;
}

}  // namespace zant::test
