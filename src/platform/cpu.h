// SPDX-License-Identifier: BSD-2-Clause
// What the CPU and its OS let kernels use: one detection predicate per
// instruction set that not every CPU of its architecture has, written per
// architecture (CPUID on x86-64). The registry of kernel forms
// (processor/kernel_set.cpp) names the predicate of each set it has; the
// predicates know nothing of which sets a build holds. A set that is part of
// its architecture's baseline (SSE2 on x86-64, Advanced SIMD on AArch64)
// needs none.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define ZANT_CPUID 1
#endif

namespace zant {

// Clears register state that slows the code of other instruction sets on the
// same thread. On x86 that is the upper halves of the vector registers
// (vzeroupper): legacy SSE code that runs where VEX-encoded code left them
// dirty stalls on every instruction on some CPUs; the cubic halves call this
// at their entry. Where a set has no such state it is the registry's no-op.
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

// SSSE3 (leaf 1 ECX bit 9) and SSE4.1 (bit 19); their register state is
// SSE's, which every x86-64 OS saves.
inline bool CpuHasSse41()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    constexpr unsigned needed = (1u << 9) | (1u << 19);
    return (c & needed) == needed;
}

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

// AVX-512 VBMI: leaf 7 ECX bit 1 (the register state is AVX-512's, which the
// registry asks for first: VBMI's row follows AVX-512's).
inline bool CpuHasAvx512Vbmi()
{
    const cpu_detail::Leaf7 leaf = cpu_detail::ReadLeaf7();
    return leaf.valid && (leaf.ecx & (1u << 1)) != 0;
}
#elif defined(__x86_64__) || defined(_M_X64)
// No CPUID access with this compiler: only the x86-64 baseline runs.
inline bool CpuHasSse41() { return false; }
inline bool CpuHasAvx2() { return false; }
inline bool CpuHasAvx512() { return false; }
inline bool CpuHasAvx512Vbmi() { return false; }
#endif

}  // namespace zant
