// SPDX-License-Identifier: BSD-2-Clause
// Which instruction sets the kernels may use. Detected once per processor;
// tests pass their own to build and compare every form.
#pragma once

#if (defined(ZANT_AVX2) || defined(ZANT_AVX512)) && defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#define ZANT_CPUID 1
#endif

namespace zant {

// Each set only together with the ones before it: a form of a later set
// replaces forms of the earlier ones, so a set is used only where all below
// it are.
struct CpuFeatures {
    bool sse2 = false;
    bool avx2 = false;
    bool avx512 = false;  // F, BW, DQ and VL
    bool avx512vbmi = false;  // VBMI (byte permutes across the register)
};

// Clears the upper halves of the vector registers (vzeroupper). Legacy SSE
// code that runs on a thread whose upper state is dirty, after VEX-encoded
// code that did not clear it, stalls on every instruction on some CPUs; the
// cubic halves call this at their entry. The registry's form is a no-op where
// there is no AVX.
using ClearUpperStateFn = void (*)();

#if defined(ZANT_CPUID)
namespace cpu_detail {

// XCR0 (XGETBV with ECX = 0): which register state the OS saves on a context
// switch. Written out so that no file needs -mxsave.
inline unsigned Xcr0Low()
{
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    (void)high;
    return low;
}

struct Leaf7 {
    unsigned ebx = 0;
    unsigned ecx = 0;
    bool valid = false;
};
inline Leaf7 ReadLeaf7()
{
    Leaf7 leaf;
    if (__get_cpuid_max(0, nullptr) < 7) return leaf;
    unsigned a, b, c, d;
    __cpuid_count(7, 0, a, b, c, d);
    leaf.ebx = b;
    leaf.ecx = c;
    leaf.valid = true;
    return leaf;
}

// CPUID.1:ECX reports OSXSAVE (bit 27) and AVX (bit 28), so XGETBV exists.
inline bool HasXsaveAndAvx()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    return (c & (osxsave | avx)) == (osxsave | avx);
}

}  // namespace cpu_detail

// AVX2: leaf 7 EBX bit 5, and XCR0 has the SSE (bit 1) and AVX (bit 2) state.
inline bool CpuHasAvx2()
{
    if (!cpu_detail::HasXsaveAndAvx()) return false;
    if ((cpu_detail::Xcr0Low() & 0x6u) != 0x6u) return false;
    const cpu_detail::Leaf7 leaf = cpu_detail::ReadLeaf7();
    return leaf.valid && (leaf.ebx & (1u << 5)) != 0;
}

// AVX-512 F (leaf 7 EBX bit 16), DQ (17), BW (30) and VL (31), and XCR0 has,
// besides SSE and AVX, the opmask (bit 5), ZMM_Hi256 (bit 6) and Hi16_ZMM
// (bit 7) state.
inline bool CpuHasAvx512()
{
    if (!cpu_detail::HasXsaveAndAvx()) return false;
    if ((cpu_detail::Xcr0Low() & 0xe6u) != 0xe6u) return false;
    const cpu_detail::Leaf7 leaf = cpu_detail::ReadLeaf7();
    constexpr unsigned needed = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);
    return leaf.valid && (leaf.ebx & needed) == needed;
}

// AVX-512 VBMI: leaf 7 ECX bit 1 (the register state is AVX-512's).
inline bool CpuHasAvx512Vbmi()
{
    const cpu_detail::Leaf7 leaf = cpu_detail::ReadLeaf7();
    return leaf.valid && (leaf.ecx & (1u << 1)) != 0;
}
#endif

// What this build and this machine allow. SSE2 is part of x86-64, so a build
// with the SSE2 forms always has it; AVX2 and AVX-512 are asked of the CPU and
// the OS. A set whose forms this build lacks is reported absent.
inline CpuFeatures DetectCpu()
{
    CpuFeatures cpu;
#if defined(ZANT_SSE2) && (defined(__SSE2__) || defined(_M_X64))
    cpu.sse2 = true;
#endif
#if defined(ZANT_CPUID) && defined(ZANT_AVX2)
    cpu.avx2 = cpu.sse2 && CpuHasAvx2();
#endif
#if defined(ZANT_CPUID) && defined(ZANT_AVX512)
    cpu.avx512 = cpu.avx2 && CpuHasAvx512();
#endif
#if defined(ZANT_CPUID) && defined(ZANT_AVX512VBMI)
    cpu.avx512vbmi = cpu.avx512 && CpuHasAvx512Vbmi();
#endif
    return cpu;
}

}  // namespace zant
