// SPDX-License-Identifier: BSD-2-Clause
// The one registry of kernel forms. SelectKernels fills a KernelSet with the
// scalar forms, then runs the init function of each instruction set in the
// order of the set table (kernel_set.cpp): each assigns, by field name, the
// forms it has over the table the sets before it filled. A set's init runs
// only where the CPU description has that set and every set before it. A new
// instruction set is its init file and kernel files, one row in the set table
// and one entry in CMake's list of sets (docs/design.md, "Adding an
// instruction set"); the CPU description is an input, so tests build and
// compare every form.
#pragma once

#include <cstdint>
#include <span>

#include "common/fill.h"
#include "cubic/cubic_kernels.h"
#include "linear/linear_kernels.h"
#include "platform/cpu.h"

namespace zant {

struct KernelSet {
    FillBlackFn fillBlack;
    // The same bytes for large outputs (StreamsOutput): whole 64-byte lines
    // with streaming stores, the partial lines at the ends ordinarily, no
    // fence (the scaler issues one after the frame). May be empty.
    FillBlackFn fillBlackStreaming;
    ClearUpperStateFn clearUpperState;
    LinearKernels linear;
    CubicKernels cubic;
    bool operator==(const KernelSet&) const = default;
};

// One instruction set of this build.
struct InstructionSet {
    const char* name;          // lower case; its CMake option and compile macro are ZANT_ and the name in capitals
    bool (*detect)();          // the CPU and its OS have the set (platform/cpu.h); null: every CPU it builds for has it
    void (*init)(KernelSet&);  // assigns the set's forms over the table the sets before it filled
};

// This build's instruction sets, in the order their init functions run.
std::span<const InstructionSet> InstructionSets();

// Which of this build's sets may run: bit i for InstructionSets()[i]. A set
// runs only where every set before it does, so only the bits from bit 0 up to
// the first clear one count; no bits is the scalar forms alone.
struct CpuFeatures {
    uint32_t sets = 0;
    bool operator==(const CpuFeatures&) const = default;
};
constexpr size_t kMostInstructionSets = 32;

// What this build and this machine allow: each set in order while its
// detection holds.
CpuFeatures DetectCpu();

KernelSet SelectKernels(CpuFeatures cpu);

}  // namespace zant
