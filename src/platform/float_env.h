// SPDX-License-Identifier: BSD-2-Clause
// A scope that runs under the default floating-point environment, whatever
// the calling host thread has set: round to nearest, denormals kept (on x86
// the MXCSR's flush-to-zero and denormals-are-zero bits clear, on AArch64 the
// FPCR's FZ, FZ16, AH and FIZ) and every exception masked, so that no trap
// the host has enabled can fire. When the scope ends the caller's environment
// comes back exactly, with the flags it had raised before; the flags raised
// inside the scope are discarded.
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
#if defined(__aarch64__)
#define ZANT_AARCH64_FLOAT_CONTROL 1
#else
#define ZANT_AARCH64_FLOAT_CONTROL 0
#endif

namespace zant {

// The floating-point control registers bit for bit. The C library's
// environment may leave bits of them out (the MXCSR's FTZ and DAZ, the FPCR's
// FZ16, AH and FIZ), so the scope saves and restores these beside it. Empty
// where the environment is all there is.
struct FloatControls {
#if ZANT_X86_FLOAT_CONTROL
    uint32_t mxcsr = 0;
    uint16_t x87Control = 0;
#elif ZANT_AARCH64_FLOAT_CONTROL
    uint64_t fpcr = 0;
#endif
    bool operator==(const FloatControls&) const = default;
};

FloatControls ReadFloatControls();
void WriteFloatControls(const FloatControls& controls);

class CDefaultFloatScope {
public:
    CDefaultFloatScope();
    ~CDefaultFloatScope();
    CDefaultFloatScope(const CDefaultFloatScope&) = delete;
    CDefaultFloatScope& operator=(const CDefaultFloatScope&) = delete;

private:
    std::fenv_t m_saved;
    FloatControls m_controls;  // the caller's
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
#elif ZANT_AARCH64_FLOAT_CONTROL
// FPCR bits: the six trap enables, rounding, and the controls that flush
// denormals: FZ, FZ16 for half precision, and the alternate behaviour's AH and
// FIZ (reserved as zero on cores without it, so clearing them is harmless).
constexpr uint64_t kFpcrFiz = 1u << 0;
constexpr uint64_t kFpcrAh = 1u << 1;
constexpr uint64_t kFpcrTraps = 0x9f00;
constexpr uint64_t kFpcrFz16 = 1u << 19;
constexpr uint64_t kFpcrRounding = 3u << 22;
constexpr uint64_t kFpcrFz = 1u << 24;

uint64_t ReadFpcr();
void WriteFpcr(uint64_t value);
#endif

}  // namespace zant
