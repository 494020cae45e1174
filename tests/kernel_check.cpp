// SPDX-License-Identifier: BSD-2-Clause

#include "kernel_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zant::test {

const std::vector<KernelForm>& KernelForms()
{
    static const std::vector<KernelForm> forms = [] {
        const CpuFeatures cpu = DetectCpu();
        std::vector<KernelForm> f{{"scalar", CpuFeatures{}}};
        if (cpu.sse2) f.push_back({"sse2", CpuFeatures{true, false, false}});
        if (cpu.avx2) f.push_back({"avx2", CpuFeatures{true, true, false}});
        if (cpu.avx512) f.push_back({"avx512", CpuFeatures{true, true, true}});
        if (cpu.avx512vbmi) f.push_back({"avx512vbmi", CpuFeatures{true, true, true, true}});
        return f;
    }();
    return forms;
}

std::vector<std::string> ExpectedForms(std::initializer_list<const char*> names)
{
    std::vector<std::string> expected;
    for (const KernelForm& form : KernelForms())
        if (std::find_if(names.begin(), names.end(), [&](const char* n) { return std::string(n) == form.name; }) !=
            names.end())
            expected.push_back(form.name);
    return expected;
}

bool KernelTimingRequested()
{
    static const bool requested = [] {
        const char* value = std::getenv("ZANT_KERNEL_TIMING");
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
        if (Clock::now() - start > std::chrono::microseconds(200) || batch >= (1 << 20)) break;
        batch *= 2;
    }
    std::vector<double> perCall;
    for (int run = 0; run < 15; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) call();
        perCall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch);
    }
    std::nth_element(perCall.begin(), perCall.begin() + 7, perCall.end());
    return perCall[7];
}

}  // namespace

void TimeKernel(const std::string& kernel, const KernelForm& form, const std::function<void()>& scalarCall,
                const std::function<void()>& formCall)
{
    if (!KernelTimingRequested()) return;
    const double scalar = NanosecondsPerCall(scalarCall), candidate = NanosecondsPerCall(formCall);
    std::printf("[ timing ] %-44s scalar %10.1f ns  %-6s %10.1f ns  (%.2fx)\n", kernel.c_str(), scalar, form.name,
                candidate, scalar / candidate);
}

std::vector<int32_t> WidthsAround(int32_t step, int32_t unit, std::initializer_list<int32_t> large)
{
    std::vector<int32_t> widths;
    for (int32_t w = unit; w <= 2 * step + 2 * unit; w += unit) widths.push_back(w);
    widths.insert(widths.end(), large.begin(), large.end());
    return widths;
}

}  // namespace zant::test
