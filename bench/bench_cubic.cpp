// SPDX-License-Identifier: BSD-2-Clause
// Cubic scaler benchmarks, through the exported factory and the processor
// interface as a host drives them. One iteration is one frame.
//
// Time is wall time per frame (UseRealTime); CPU is the CPU time of the whole
// process per frame (MeasureProcessCPUTime), so it includes the worker thread
// that does the lower half: CPU / Time near 2 means both threads were busy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "zantvideoscaling.h"

namespace {

struct CubicCase {
    int32_t inW, inH, outW, outH;
    int32_t srcAspectX, srcAspectY, dstAspectX, dstAspectY;
};

void ScaleCubicFrames(benchmark::State& state, CubicCase c)
{
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    if (!p) {
        state.SkipWithError("no processor");
        return;
    }
    p->SetInputSize(c.inW, c.inH);
    const int32_t frame[6] = {c.outW, c.outH, c.srcAspectX, c.srcAspectY, c.dstAspectX, c.dstAspectY};
    const int32_t mode[7] = {SCALING_CUBIC, 0, 100, 0, 0, 0, 0};
    if (p->SetProperty(PROPERTY_OUTPUT_FRAME, frame) != S_OK || p->SetProperty(PROPERTY_SCALING_MODE, mode) != S_OK) {
        state.SkipWithError("configuration refused");
        ZantDeleteVideoScalingProcessor(p);
        return;
    }

    const int32_t srcStride = 2 * c.inW, dstStride = 2 * c.outW;
    std::vector<uint8_t> src(size_t(c.inH) * size_t(srcStride)), dst(size_t(c.outH) * size_t(dstStride));
    std::mt19937 random(1);
    for (auto& b : src) b = uint8_t(random() >> 24);
    p->ProcessFrame(src.data(), dst.data(), srcStride, dstStride);  // first frame outside the timing

    for (auto _ : state) {
        p->ProcessFrame(src.data(), dst.data(), srcStride, dstStride);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(c.outW) * c.outH * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    ZantDeleteVideoScalingProcessor(p);
}

#define ZANT_CUBIC_CASE(name, ...)                                                                  \
    BENCHMARK_CAPTURE(ScaleCubicFrames, name, CubicCase{__VA_ARGS__})                               \
        ->Unit(benchmark::kMillisecond)                                                             \
        ->UseRealTime()                                                                             \
        ->MeasureProcessCPUTime()

// Name, then the case: sizes, aspects (source x, y, output x, y).
ZANT_CUBIC_CASE(c720x480_to_1440x1080, 720, 480, 1440, 1080, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c720x480_to_1920x1080, 720, 480, 1920, 1080, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c720x480_to_640x480, 720, 480, 640, 480, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c720x576_to_704x576, 720, 576, 704, 576, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c720x480_to_720x240, 720, 480, 720, 240, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c720x480_to_1280x480, 720, 480, 1280, 480, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c1920x1080_to_1280x720, 1920, 1080, 1280, 720, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c1280x720_to_1920x1080, 1280, 720, 1920, 1080, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c1920x1080_to_3840x2160, 1920, 1080, 3840, 2160, 1, 1, 1, 1);
ZANT_CUBIC_CASE(c720x576_to_1024x576, 720, 576, 1024, 576, 1, 1, 1, 1);
ZANT_CUBIC_CASE(pillarbox_720x480_4_3_to_1920x1080_16_9, 720, 480, 1920, 1080, 4, 3, 16, 9);

}  // namespace
