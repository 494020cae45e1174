// SPDX-License-Identifier: BSD-2-Clause
// A scope that runs under the default floating-point environment, whatever
// the calling host thread has set: round to nearest, denormals kept (on x86
// the MXCSR's flush-to-zero and denormals-are-zero bits clear) and every
// exception masked, so that no trap the host has enabled can fire. When the
// scope ends the caller's environment comes back exactly, with the flags it
// had raised before; the flags raised inside the scope are discarded.
//
// Made once per configuration around the only floating-point work of the
// library (the cubic weight tables), never per frame.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ZANT_X86_FLOAT_CONTROL 1
#else
#define ZANT_X86_FLOAT_CONTROL 0
#endif

namespace zant {

class CDefaultFloatScope {
public:
    CDefaultFloatScope();
    ~CDefaultFloatScope();
    CDefaultFloatScope(const CDefaultFloatScope&) = delete;
    CDefaultFloatScope& operator=(const CDefaultFloatScope&) = delete;

private:
    std::fenv_t m_saved;
#if ZANT_X86_FLOAT_CONTROL
    // The two control registers as the caller had them, restored bit for bit
    // after fesetenv, for C libraries whose environment leaves bits out (the
    // MXCSR's FTZ and DAZ among them).
    uint32_t m_mxcsr;
    uint16_t m_x87Control;
#endif
};

#if ZANT_X86_FLOAT_CONTROL
// MXCSR bits: the six exception flags, the six masks, rounding, and the two
// denormal controls.
constexpr uint32_t kMxcsrFlags = 0x003f;
constexpr uint32_t kMxcsrDaz = 1u << 6;
constexpr uint32_t kMxcsrMasks = 0x1f80;
constexpr uint32_t kMxcsrRounding = 0x6000;
constexpr uint32_t kMxcsrFtz = 1u << 15;

uint32_t ReadMxcsr();
void WriteMxcsr(uint32_t value);
uint16_t ReadX87Control();
void WriteX87Control(uint16_t value);
#endif

}  // namespace zant
