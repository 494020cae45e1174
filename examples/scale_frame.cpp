// SPDX-License-Identifier: BSD-2-Clause
// scale_frame.cpp: a C++ host of the library. It scales one 720x480 frame of
// 4:3 video into a 16:9 1280x720 frame (pillarbox) and prints the first pixels
// of the middle row: the black border, then the picture.
#include <cstdio>
#include <memory>
#include <vector>

#include <zantvideoscaling.h>

namespace {

// Processors are released by the library's delete function, never by delete.
struct Release {
    void operator()(CZantBaseVideoProcessor* p) const { ZantDeleteVideoScalingProcessor(p); }
};
using Processor = std::unique_ptr<CZantBaseVideoProcessor, Release>;

}  // namespace

int main()
{
    const int32_t inW = 720, inH = 480, outW = 1280, outH = 720;
    Processor p(ZantCreateVideoScalingProcessor());
    if (!p) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }

    p->SetInputSize(inW, inH);
    // Output width and height, source aspect 4:3, output aspect 16:9.
    const int32_t frame[6] = {outW, outH, 4, 3, 16, 9};
    p->SetProperty(PROPERTY_OUTPUT_FRAME, frame);
    // Algorithm, stretch %, linear %, maximum border, three reserved words.
    const int32_t mode[7] = {SCALING_LINEAR, 0, 100, 0, 0, 0, 0};
    p->SetProperty(PROPERTY_SCALING_MODE, mode);
    // S_FALSE: the library does not serve this geometry, frames would stay untouched.
    if (p->Initialize() != S_OK) {
        std::fprintf(stderr, "the processor refused %dx%d -> %dx%d\n", inW, inH, outW, outH);
        return 1;
    }

    // A grey picture (packed YUY2: Y0 U Y1 V); strides are in bytes.
    std::vector<uint8_t> src(size_t(inW) * 2 * inH, 128);
    std::vector<uint8_t> dst(size_t(outW) * 2 * outH);
    if (p->ProcessFrame(src.data(), dst.data(), inW * 2, outW * 2) != S_OK) {
        std::fprintf(stderr, "ProcessFrame failed\n");
        return 1;
    }

    const uint8_t* row = dst.data() + size_t(outH / 2) * outW * 2;
    std::printf("zantvideoscaling %d.%d.%d, C++: middle row, pixels 152..167 (Y values):", ZANT_VERSION_MAJOR,
                ZANT_VERSION_MINOR, ZANT_VERSION_PATCH);
    for (int x = 152; x < 168; ++x) std::printf(" %d", row[2 * x]);
    std::printf("\n");
    return 0;
}
