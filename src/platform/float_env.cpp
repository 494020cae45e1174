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
#elif ZANT_AARCH64_FLOAT_CONTROL
uint64_t ReadFpcr()
{
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}

void WriteFpcr(uint64_t value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value)); }
#endif

FloatControls ReadFloatControls()
{
    FloatControls controls;
#if ZANT_X86_FLOAT_CONTROL
    controls.mxcsr = ReadMxcsr();
    controls.x87Control = ReadX87Control();
#elif ZANT_AARCH64_FLOAT_CONTROL
    controls.fpcr = ReadFpcr();
#endif
    return controls;
}

void WriteFloatControls([[maybe_unused]] const FloatControls& controls)
{
#if ZANT_X86_FLOAT_CONTROL
    WriteX87Control(controls.x87Control);
    WriteMxcsr(controls.mxcsr);
#elif ZANT_AARCH64_FLOAT_CONTROL
    WriteFpcr(controls.fpcr);
#endif
}

namespace {

// The default environment stated register by register, whatever the C
// library covers: every exception masked, no flag raised, round to nearest,
// denormals kept. The registers' other bits stay as they were.
FloatControls Defaults(FloatControls controls)
{
#if ZANT_X86_FLOAT_CONTROL
    controls.mxcsr = (controls.mxcsr | kMxcsrMasks) & ~(kMxcsrFlags | kMxcsrRounding | kMxcsrFtz | kMxcsrDaz);
    controls.x87Control = uint16_t((controls.x87Control | kX87Masks) & ~kX87Rounding);
#elif ZANT_AARCH64_FLOAT_CONTROL
    controls.fpcr &= ~(kFpcrTraps | kFpcrRounding | kFpcrFz | kFpcrFz16 | kFpcrAh | kFpcrFiz);
#endif
    return controls;
}

}  // namespace

// The scope's constructor and destructor live in this file, apart from the
// code they guard, so the compiler cannot move that code's floating-point
// operations across them.
CDefaultFloatScope::CDefaultFloatScope() : m_controls(ReadFloatControls())
{
    std::feholdexcept(&m_saved);  // saves the environment, clears the flags, masks every exception
    std::fesetround(FE_TONEAREST);
    WriteFloatControls(Defaults(m_controls));
}

CDefaultFloatScope::~CDefaultFloatScope()
{
    std::fesetenv(&m_saved);  // the caller's modes, masks and flags; ours are dropped
    WriteFloatControls(m_controls);
}

}  // namespace zant
