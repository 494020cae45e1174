// Which instruction sets the kernels may use. Detected once per processor;
// tests pass their own to build and compare every form.
#pragma once

namespace zant {

struct CpuFeatures {
    bool sse2 = false;
};

// What this build and this machine allow. SSE2 is part of x86-64, so a build
// with SIMD on x86-64 always has it; builds without SIMD report nothing.
inline CpuFeatures DetectCpu()
{
    CpuFeatures cpu;
#if defined(ZANT_SIMD) && (defined(__SSE2__) || defined(_M_X64))
    cpu.sse2 = true;
#endif
    return cpu;
}

}  // namespace zant
