// SPDX-License-Identifier: BSD-2-Clause
// The host whose instructions count_frames.sh counts under qemu-aarch64: one
// processor, one scenario, `frames` frames of noise, nothing else.
//   host IN_W IN_H OUT_W OUT_H linear|cubic FRAMES [SRC_AX SRC_AY DST_AX DST_AY [LINEAR_PERCENT]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zantvideoscaling.h>

// Sets up one processor from the arguments, then passes the same source and output buffers to
// ProcessFrame for each frame. Exit codes tell failures apart: 2 for a wrong argument count, 1 for
// no processor, 3 when Initialize does not return S_OK.
int main(int argc, char** argv)
{
    if (argc != 7 && argc != 11 && argc != 12) {
        std::fprintf(stderr, "usage: %s in_w in_h out_w out_h linear|cubic frames [aspects [linear%%]]\n", argv[0]);
        return 2;
    }
    const int32_t inW = std::atoi(argv[1]), inH = std::atoi(argv[2]), outW = std::atoi(argv[3]),
                  outH = std::atoi(argv[4]);
    const bool cubic = std::strcmp(argv[5], "cubic") == 0;
    const int frames = std::atoi(argv[6]);
    int32_t aspect[4] = {1, 1, 1, 1};
    // The argc test sits in the loop condition, so without aspect arguments nothing past argv[6]
    // is read and the ratios stay 1:1.
    for (int k = 0; k < 4 && argc >= 11; ++k) aspect[k] = std::atoi(argv[7 + k]);
    const int32_t linearPercent = argc == 12 ? std::atoi(argv[11]) : 100;
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    if (!p) return 1;
    p->SetInputSize(inW, inH);
    const int32_t frame[6] = {outW, outH, aspect[0], aspect[1], aspect[2], aspect[3]};
    p->SetProperty(PROPERTY_OUTPUT_FRAME, frame);
    const int32_t mode[7] = {cubic ? SCALING_CUBIC : SCALING_LINEAR, 0, linearPercent, 0, 0, 0, 0};
    p->SetProperty(PROPERTY_SCALING_MODE, mode);
    if (p->Initialize() != S_OK) return 3;
    // Two bytes per pixel, widened to size_t before multiplying: 720x480 takes 691200 bytes.
    std::vector<uint8_t> src(size_t(inW) * 2 * size_t(inH)), dst(size_t(outW) * 2 * size_t(outH));
    uint32_t state = 12345;
    for (uint8_t& b : src) {
        state = state * 1103515245u + 12345u;
        // The fixed seed repeats the same noise every run; bits 16 to 23 are used because this
        // generator's low bits have short periods.
        b = uint8_t(state >> 16);
    }
    for (int f = 0; f < frames; ++f) p->ProcessFrame(src.data(), dst.data(), 2 * inW, 2 * outW);
    ZantDeleteVideoScalingProcessor(p);
    return 0;
}
