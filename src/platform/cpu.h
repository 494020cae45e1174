// Which instruction sets the kernels may use. Detected once per processor;
// tests pass their own to build and compare every form.
#pragma once

#if defined(ZANT_SIMD) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define ZANT_CPUID 1
#endif

namespace zant {

struct CpuFeatures {
    bool sse2 = false;
    bool avx2 = false;  // only together with sse2: the AVX2 forms replace some SSE2 ones
};

#if defined(ZANT_CPUID)
// AVX2 is usable when the CPU reports it (leaf 7, EBX bit 5) and the OS saves
// the YMM state on a context switch: CPUID.1:ECX reports OSXSAVE (bit 27) and
// AVX (bit 28), and XCR0 has the SSE (bit 1) and AVX (bit 2) state bits set.
inline bool CpuHasAvx2()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((c & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned xcr0Low, xcr0High;
    // XGETBV with ECX = 0 reads XCR0; written out so that no file needs -mxsave.
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    (void)xcr0High;
    if ((xcr0Low & 0x6u) != 0x6u) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & (1u << 5)) != 0;
}
#endif

// What this build and this machine allow. SSE2 is part of x86-64, so a build
// with SIMD on x86-64 always has it; AVX2 is asked of the CPU and the OS.
// Builds without SIMD report nothing.
inline CpuFeatures DetectCpu()
{
    CpuFeatures cpu;
#if defined(ZANT_SIMD) && (defined(__SSE2__) || defined(_M_X64))
    cpu.sse2 = true;
#endif
#if defined(ZANT_CPUID)
    cpu.avx2 = cpu.sse2 && CpuHasAvx2();
#endif
    return cpu;
}

}  // namespace zant
