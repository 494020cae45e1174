// SPDX-License-Identifier: BSD-2-Clause
// The kernel-test harness, one for every kernel family.
//
// A kernel's forms are the entries the registry (SelectKernels) puts in its
// slot for each instruction set, in the registry's order: scalar, SSE2, AVX2,
// AVX-512, AVX-512 VBMI. CheckForms walks the sets this build has and this CPU runs, and
// for every set whose entry differs from the set before it (the set brings a
// form of its own) runs the caller's check of that form against the scalar
// one; it returns the names of the forms it checked, which the test compares
// with the forms it expects (ExpectedForms), so a form that is not registered,
// or a check that compared scalar with scalar, fails.
//
// Forms are chosen only through the registry's CPU-feature input. Setting
// ZANT_KERNEL_TIMING=1 in the environment makes TimeKernel (called by checks
// after their comparisons) print the time per call of each form and of the
// scalar one; otherwise it does nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "processor/kernel_set.h"

namespace zant::test {

struct KernelForm {
    const char* name;
    CpuFeatures cpu;
};

// Scalar first, then each set this build has and this CPU runs.
const std::vector<KernelForm>& KernelForms();

// Of the named forms, the ones this build has and this CPU runs, in order.
std::vector<std::string> ExpectedForms(std::initializer_list<const char*> names);

// pick(KernelSet) gives the slot under test; check(scalar, candidate, form)
// compares one form with the scalar one.
template <class Pick, class Check>
std::vector<std::string> CheckForms(Pick pick, Check check)
{
    const auto scalar = pick(SelectKernels(CpuFeatures{}));
    auto previous = scalar;
    std::vector<std::string> checked;
    for (const KernelForm& form : KernelForms()) {
        const auto candidate = pick(SelectKernels(form.cpu));
        if (candidate == previous) continue;  // this set has no form of its own here
        previous = candidate;
        SCOPED_TRACE(std::string("form ") + form.name);
        check(scalar, candidate, form);
        checked.push_back(form.name);
    }
    return checked;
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
