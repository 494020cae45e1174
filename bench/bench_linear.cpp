// SPDX-License-Identifier: BSD-2-Clause
// Bilinear scaler benchmarks: one frame per iteration through the public
// interface, one case per kernel path and plan. Equal aspect ratios in the
// output record make the active area the whole output frame. The counter
// heap_bytes is the heap a processor holds after its first frames (glibc's
// allocator statistics), and MemcpyInOut times one copy of the input and
// output bytes: the yardstick of the row-skipping copy, and the memory bound
// of the 4K enlargement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "zantvideoscaling.h"

namespace {

struct LinearCase {
    int32_t inW, inH, outW, outH;
    int32_t srcAspectX, srcAspectY, dstAspectX, dstAspectY;
    int32_t linearPercent;
};

size_t HeapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#else
    return 0;
#endif
}

void ScaleLinearFrames(benchmark::State& state, LinearCase c)
{
    const int32_t srcStride = 2 * c.inW, dstStride = 2 * c.outW;
    std::vector<uint8_t> src(size_t(c.inH) * size_t(srcStride)), dst(size_t(c.outH) * size_t(dstStride));
    uint32_t seed = 1;
    for (auto& b : src) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);

    const size_t heapBefore = HeapInUse();
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    if (!p) {
        state.SkipWithError("no processor");
        return;
    }
    p->SetInputSize(c.inW, c.inH);
    const int32_t frame[6] = {c.outW, c.outH, c.srcAspectX, c.srcAspectY, c.dstAspectX, c.dstAspectY};
    const int32_t mode[7] = {SCALING_LINEAR, 0, c.linearPercent, 0, 0, 0, 0};
    p->SetProperty(PROPERTY_OUTPUT_FRAME, frame);
    p->SetProperty(PROPERTY_SCALING_MODE, mode);
    for (int k = 0; k < 2; ++k) p->ProcessFrame(src.data(), dst.data(), srcStride, dstStride);
    state.counters["heap_bytes"] = double(HeapInUse() - heapBefore);

    for (auto _ : state) {
        p->ProcessFrame(src.data(), dst.data(), srcStride, dstStride);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(dst.size()));
    ZantDeleteVideoScalingProcessor(p);
}

// The row-skipping copy's yardstick: one memcpy of the input frame and one of
// the output frame's bytes.
void MemcpyInOut(benchmark::State& state, LinearCase c)
{
    const size_t in = size_t(c.inH) * size_t(2 * c.inW), out = size_t(c.outH) * size_t(2 * c.outW);
    std::vector<uint8_t> a(in, 1), b(in, 2), d(out, 3), e(out, 4);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), in);
        std::memcpy(e.data(), d.data(), out);
        benchmark::DoNotOptimize(b.data());
        benchmark::DoNotOptimize(e.data());
        benchmark::ClobberMemory();
    }
}

// Name, then the case: sizes, aspects (source x, y, output x, y), linear percent.
BENCHMARK_CAPTURE(ScaleLinearFrames, general_720x480_to_1440x1080, LinearCase{720, 480, 1440, 1080, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, general_720x480_to_1920x1080, LinearCase{720, 480, 1920, 1080, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, fixed_720x480_to_640x480, LinearCase{720, 480, 640, 480, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, fixed_720x576_to_704x576, LinearCase{720, 576, 704, 576, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, copy_720x480_to_720x240, LinearCase{720, 480, 720, 240, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(MemcpyInOut, copy_720x480_to_720x240, LinearCase{720, 480, 720, 240, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, horizontal_720x480_to_1280x480, LinearCase{720, 480, 1280, 480, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, general_1920x1080_to_1280x720, LinearCase{1920, 1080, 1280, 720, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, general_1280x720_to_1920x1080, LinearCase{1280, 720, 1920, 1080, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, general_1920x1080_to_3840x2160, LinearCase{1920, 1080, 3840, 2160, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(MemcpyInOut, general_1920x1080_to_3840x2160, LinearCase{1920, 1080, 3840, 2160, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, horizontal_720x576_to_1024x576, LinearCase{720, 576, 1024, 576, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, general_720x576_to_1280x720, LinearCase{720, 576, 1280, 720, 1, 1, 1, 1, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, pillarbox_720x480_4_3_to_1920x1080_16_9,
                  LinearCase{720, 480, 1920, 1080, 4, 3, 16, 9, 100});
BENCHMARK_CAPTURE(ScaleLinearFrames, panorama_720x480_4_3_to_1920x1080_16_9,
                  LinearCase{720, 480, 1920, 1080, 4, 3, 16, 9, 50});

}  // namespace
