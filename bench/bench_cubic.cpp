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

void ScaleCubicFrames(benchmark::State& state)
{
    const int32_t inW = int32_t(state.range(0)), inH = int32_t(state.range(1));
    const int32_t outW = int32_t(state.range(2)), outH = int32_t(state.range(3));
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    if (!p) {
        state.SkipWithError("no processor");
        return;
    }
    // Equal display aspects: the picture fills the whole output frame.
    p->SetInputSize(inW, inH);
    const int32_t frame[6] = {outW, outH, outW, outH, outW, outH};
    const int32_t mode[7] = {SCALING_CUBIC, 0, 100, 0, 0, 0, 0};
    if (p->SetProperty(PROPERTY_OUTPUT_FRAME, frame) != S_OK || p->SetProperty(PROPERTY_SCALING_MODE, mode) != S_OK) {
        state.SkipWithError("configuration refused");
        ZantDeleteVideoScalingProcessor(p);
        return;
    }

    std::vector<uint8_t> src(size_t(inW) * 2 * size_t(inH)), dst(size_t(outW) * 2 * size_t(outH));
    std::mt19937 random(1);
    for (auto& b : src) b = uint8_t(random() >> 24);
    p->ProcessFrame(src.data(), dst.data(), 2 * inW, 2 * outW);  // creates the staging buffer

    for (auto _ : state) {
        p->ProcessFrame(src.data(), dst.data(), 2 * inW, 2 * outW);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(outW) * outH * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    ZantDeleteVideoScalingProcessor(p);
}

BENCHMARK(ScaleCubicFrames)
    ->ArgNames({"inW", "inH", "outW", "outH"})
    ->Args({720, 480, 1440, 1080})
    ->Args({720, 480, 1920, 1080})
    ->Args({1280, 720, 1920, 1080})
    ->Args({1920, 1080, 1280, 720})
    ->Args({1920, 1080, 3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
