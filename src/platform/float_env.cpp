// SPDX-License-Identifier: BSD-2-Clause

#include "platform/float_env.h"

#if ZANT_X86_FLOAT_CONTROL
#include <xmmintrin.h>
#endif

namespace zant {

#if ZANT_X86_FLOAT_CONTROL
uint32_t ReadMxcsr() { return _mm_getcsr(); }

void WriteMxcsr(uint32_t value) { _mm_setcsr(value); }

uint16_t ReadX87Control()
{
    uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void WriteX87Control(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value)); }

namespace {
constexpr uint16_t kX87Masks = 0x003f;
constexpr uint16_t kX87Rounding = 0x0c00;
}  // namespace
#endif

// The scope's constructor and destructor live in this file, apart from the
// code they guard, so the compiler cannot move that code's floating-point
// operations across them.
CDefaultFloatScope::CDefaultFloatScope()
{
#if ZANT_X86_FLOAT_CONTROL
    m_mxcsr = ReadMxcsr();
    m_x87Control = ReadX87Control();
#endif
    std::feholdexcept(&m_saved);  // saves the environment, clears the flags, masks every exception
    std::fesetround(FE_TONEAREST);
#if ZANT_X86_FLOAT_CONTROL
    // The same, stated register by register, whatever the C library covers.
    WriteMxcsr((m_mxcsr | kMxcsrMasks) & ~(kMxcsrFlags | kMxcsrRounding | kMxcsrFtz | kMxcsrDaz));
    WriteX87Control(uint16_t((m_x87Control | kX87Masks) & ~kX87Rounding));
#endif
}

CDefaultFloatScope::~CDefaultFloatScope()
{
    std::fesetenv(&m_saved);  // the caller's modes, masks and flags; ours are dropped
#if ZANT_X86_FLOAT_CONTROL
    WriteX87Control(m_x87Control);
    WriteMxcsr(m_mxcsr);
#endif
}

}  // namespace zant
