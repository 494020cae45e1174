// SPDX-License-Identifier: BSD-2-Clause

#include "kernel_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "processor/video_scaling.h"

namespace zant::test {

namespace {

// The index of the last set the harness runs: the last one this CPU runs, or
// the one ZANT_KERNEL_SETS names if that comes first (-1: none).
ptrdiff_t LastSetRun(std::span<const InstructionSet> sets)
{
    const CpuFeatures detected = DetectCpu();
    // Stays at -1 when bit 0 is clear. The loop stops at the first clear bit, so a set above a gap
    // does not count: bits 1011 give 1, not 3.
    ptrdiff_t last = -1;
    while (size_t(last + 1) < sets.size() && (detected.sets >> (last + 1) & 1) != 0) ++last;
    const char* limit = std::getenv("ZANT_KERNEL_SETS");
    if (limit && *limit) {
        // sets.size() marks a name not found, since no index reaches it; "scalar" gets -1
        // directly.
        ptrdiff_t named = std::string_view(limit) == "scalar" ? -1 : ptrdiff_t(sets.size());
        for (size_t i = 0; i < sets.size(); ++i)
            if (std::string_view(limit) == sets[i].name) named = ptrdiff_t(i);
        if (named == ptrdiff_t(sets.size())) {
            std::fprintf(stderr, "ZANT_KERNEL_SETS=%s names no instruction set of this build\n", limit);
            std::exit(2);
        }
        // The minimum lets the variable only lower the limit: naming a set beyond the detected
        // ones does not make it run.
        last = std::min(last, named);
    }
    return last;
}

// An unknown name records a failure but does not end the test. The -1 then turns into no sets at
// all in CpuThrough and CpuBefore.
ptrdiff_t SetIndex(std::string_view name)
{
    const std::span<const InstructionSet> sets = InstructionSets();
    for (size_t i = 0; i < sets.size(); ++i)
        if (name == sets[i].name) return ptrdiff_t(i);
    ADD_FAILURE() << "this build has no instruction set " << name;
    return -1;
}

// Sets the lowest count bits: 3 gives 7. The 64-bit shift keeps a count of 32 defined, and a count
// of zero or less gives the scalar description.
CpuFeatures FirstSets(ptrdiff_t count) { return CpuFeatures{count <= 0 ? 0u : uint32_t((uint64_t{1} << count) - 1)}; }

}  // namespace

const std::vector<KernelForm>& AllForms()
{
    // Built once per process, so the environment limit is read at the first call and later changes
    // to it have no effect.
    static const std::vector<KernelForm> forms = [] {
        const std::span<const InstructionSet> sets = InstructionSets();
        const ptrdiff_t last = LastSetRun(sets);
        std::vector<KernelForm> f{{"scalar", CpuFeatures{}, true}};
        // Set 1 gets FirstSets(2), bits 0 and 1. Forms past the last one run stay in the list with
        // runs false, so that callers can report them.
        for (size_t i = 0; i < sets.size(); ++i) f.push_back({sets[i].name, FirstSets(ptrdiff_t(i) + 1), ptrdiff_t(i) <= last});
        return f;
    }();
    return forms;
}

void ReportNotRun(const KernelForm& form)
{
    // Null when no test is running, hence the empty names below.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("[  NOT RUN ] %s.%s: the %s form (this CPU does not run %s)\n", test ? test->test_suite_name() : "",
                test ? test->name() : "", form.name, form.name);
}

const std::vector<KernelForm>& KernelForms()
{
    static const std::vector<KernelForm> runnable = [] {
        std::vector<KernelForm> f;
        for (const KernelForm& form : AllForms())
            if (form.runs) f.push_back(form);
        return f;
    }();
    // Remembers the test last reported for, so further calls within one test do not repeat its
    // lines.
    static const ::testing::TestInfo* reported = nullptr;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test != reported) {
        reported = test;
        for (const KernelForm& form : AllForms())
            if (!form.runs) ReportNotRun(form);
    }
    return runnable;
}

void SkipUnlessChecked(int checked)
{
    // GTEST_SKIP returns from this function only, so a caller's later statements would still run;
    // call it last.
    if (checked == 0) GTEST_SKIP() << "no form checked: this build has none, or this CPU runs none of them";
}

// For the set at index 2 this gives bits 0 to 2 (7), and CpuBefore gives bits 0 and 1 (3).
CpuFeatures CpuThrough(std::string_view set) { return FirstSets(SetIndex(set) + 1); }
CpuFeatures CpuBefore(std::string_view set) { return FirstSets(SetIndex(set)); }

bool KernelTimingRequested()
{
    static const bool requested = [] {
        const char* value = std::getenv("ZANT_KERNEL_TIMING");
        // Unset, empty and "0" mean off; any other text turns timing on.
        return value && *value && std::string(value) != "0";
    }();
    return requested;
}

namespace {

// Nanoseconds per call: the median of 15 batches, each long enough to dwarf the clock's cost.
double NanosecondsPerCall(const std::function<void()>& call)
{
    using Clock = std::chrono::steady_clock;
    int batch = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) call();
        // Doubles the batch until it takes over 200 microseconds: a 60 ns call ends at 4096. The
        // cap ends the loop for calls too short to get there.
        if (Clock::now() - start > std::chrono::microseconds(200) || batch >= (1 << 20)) break;
        batch *= 2;
    }
    std::vector<double> perCall;
    for (int run = 0; run < 15; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) call();
        perCall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch);
    }
    // Of 15 values, index 7 has seven on either side. The run count and this index must change
    // together.
    std::nth_element(perCall.begin(), perCall.begin() + 7, perCall.end());
    return perCall[7];
}

}  // namespace

void TimeKernel(const std::string& kernel, const KernelForm& form, const std::function<void()>& scalarCall,
                const std::function<void()>& formCall)
{
    // Neither callback runs unless timing was requested.
    if (!KernelTimingRequested()) return;
    const double scalar = NanosecondsPerCall(scalarCall), candidate = NanosecondsPerCall(formCall);
    std::printf("[ timing ] %-44s scalar %10.1f ns  %-6s %10.1f ns  (%.2fx)\n", kernel.c_str(), scalar, form.name,
                candidate, scalar / candidate);
}

std::vector<int32_t> WidthsAround(int32_t step, int32_t unit, std::initializer_list<int32_t> large)
{
    std::vector<int32_t> widths;
    // Step 16 and unit 2 give 2, 4, ... 36.
    for (int32_t w = unit; w <= 2 * step + 2 * unit; w += unit) widths.push_back(w);
    widths.insert(widths.end(), large.begin(), large.end());
    return widths;
}

// The harness's forms are the registry's and the host's: every set's init
// gives the table entries of its own (a set that registers nothing would be
// checked by no test), the forms run here end where detection ends, and a
// processor a host creates scales with the detected sets' table.
TEST(KernelForms, AreTheRegistrysAndTheHosts)
{
    const std::vector<KernelForm>& forms = AllForms();
    for (size_t i = 1; i < forms.size(); ++i)
        EXPECT_FALSE(SelectKernels(forms[i].cpu) == SelectKernels(forms[i - 1].cpu)) << forms[i].name << " registers no form";
    const CpuFeatures detected = DetectCpu();
    // With a limit set, the last runnable form may stop short of detection.
    if (!std::getenv("ZANT_KERNEL_SETS")) {
        EXPECT_EQ(KernelForms().back().cpu.sets, detected.sets);
    }
    CZantBaseVideoProcessor* host = ZantCreateVideoScalingProcessor();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(static_cast<CZantVideoScaling*>(host)->m_kernels == SelectKernels(detected));
    ZantDeleteVideoScalingProcessor(host);
}

}  // namespace zant::test
