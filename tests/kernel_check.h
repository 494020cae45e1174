// SPDX-License-Identifier: BSD-2-Clause
// The kernel-test harness, one for every kernel family.
//
// The forms are the registry's: scalar, then one per row of its set table
// (InstructionSets()), in its order, so a new instruction set needs no row
// here. A form's CPU description takes every set up to it; the form runs
// where this CPU runs that set. A kernel slot's forms are what SelectKernels
// puts in it: CheckForms walks the sets and, for every set whose init gives
// the slot an entry of its own (other than the one the sets before it left),
// checks that entry against the scalar one, which it must not be. A form this
// CPU cannot run is reported with a "[  NOT RUN ]" line, never passed in
// silence; a test that can check no form at all is skipped with the reason.
//
// Forms are chosen only through the registry's CPU-description input. In the
// environment, ZANT_KERNEL_SETS=<set> makes the harness run no set after the
// named one ("scalar": none), as on a CPU that stops there; setting
// ZANT_KERNEL_TIMING=1 makes TimeKernel (called by checks after their
// comparisons) print the time per call of each form and of the scalar one;
// otherwise it does nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "processor/kernel_set.h"

namespace zant::test {

struct KernelForm {
    const char* name;  // "scalar", or the set's name in the registry
    CpuFeatures cpu;   // none for scalar, else every set up to this one
    bool runs;         // this CPU runs it (the scalar form always)
    bool IsScalar() const { return cpu == CpuFeatures{}; }
};

// Scalar first, then one form per instruction set of this build.
const std::vector<KernelForm>& AllForms();

// The forms this CPU runs, in the same order. The first call in each test
// reports every form it leaves out.
const std::vector<KernelForm>& KernelForms();

// Every set up to the named one (through), or the sets before it; a test
// failure where this build has no such set.
CpuFeatures CpuThrough(std::string_view set);
CpuFeatures CpuBefore(std::string_view set);

// The "[  NOT RUN ]" line of a form this CPU cannot run.
void ReportNotRun(const KernelForm& form);

// pick(KernelSet) gives the slot under test; check(scalar, candidate, form)
// compares one form with the scalar one. Returns how many forms it checked.
template <class Pick, class Check>
int CheckEachForm(Pick pick, Check check)
{
    const auto scalar = pick(SelectKernels(CpuFeatures{}));
    auto previous = scalar;
    int checked = 0;
    for (const KernelForm& form : AllForms()) {
        if (form.IsScalar()) continue;
        const auto candidate = pick(SelectKernels(form.cpu));
        if (candidate == previous) continue;  // this set has no form of its own here
        previous = candidate;
        if (!form.runs) {
            ReportNotRun(form);
            continue;
        }
        SCOPED_TRACE(std::string("form ") + form.name);
        if (candidate == scalar) {
            ADD_FAILURE() << "the " << form.name << " set registers the scalar form: scalar would be checked against itself";
            continue;
        }
        check(scalar, candidate, form);
        ++checked;
    }
    return checked;
}

// The test is skipped (with the reason) where it checked no form: no set of
// this build has a form of its kernels, or this CPU runs none of them.
void SkipUnlessChecked(int checked);

// CheckEachForm for a test of one slot.
template <class Pick, class Check>
void CheckForms(Pick pick, Check check)
{
    SkipUnlessChecked(CheckEachForm(pick, check));
}

// Opt-in timing of one call of a form beside the same call of the scalar
// form (see the note at the top).
bool KernelTimingRequested();
void TimeKernel(const std::string& kernel, const KernelForm& form, const std::function<void()>& scalarCall,
                const std::function<void()>& formCall);

// Widths for a kernel that steps `step` units at a time: every width from
// `unit` to 2 * step + 2 * unit in steps of `unit` (each residue, before and
// after a whole step), then the large ones.
std::vector<int32_t> WidthsAround(int32_t step, int32_t unit, std::initializer_list<int32_t> large);

// Where two buffers first differ, with a band of `band` elements before the
// compared span reported as "before" and elements from `end` on as "after".
template <class T>
::testing::AssertionResult SameElements(const std::vector<T>& expected, const std::vector<T>& actual,
                                        ptrdiff_t band = 0)
{
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure()
                   << "element " << ptrdiff_t(i) - band << " (from the start of the span): scalar "
                   << int64_t(expected[i]) << ", form " << int64_t(actual[i]);
    return ::testing::AssertionSuccess();
}

}  // namespace zant::test
