// SPDX-License-Identifier: BSD-2-Clause
// Cubic frames end to end: the rules' output for every output byte, the
// worked example, uniform frames, what is and is not written, the staging
// buffer.
#include <gtest/gtest.h>

#include "cubic/cubic_layout.h"
#include "cubic_reference.h"
#include "kernel_check.h"
#include "linear/linear_helpers.h"

namespace zant::test {
namespace {

constexpr uint8_t kCanary = 0x5a;

struct FrameCase {
    const char* name;
    CubicSetup setup;
    int32_t activeWidth, activeHeight;
};

// Sizes: up and down, pillarbox and letterbox, input widths that are not
// multiples of 16, an active width of 2 more than a multiple of 4, odd active
// heights, an active height of 1, ratios where rows skip source lines.
const FrameCase kFrames[] = {
    {"720x480 into 1920x1080 pillarbox", {720, 480, 1920, 1080, 4, 3, 16, 9}, 1440, 1080},
    {"720x576 into 720x480", {720, 576, 720, 480, 4, 3, 4, 3}, 720, 480},
    {"720x480 into 718x481", {720, 480, 718, 481, 718, 481, 718, 481}, 718, 481},
    {"1280x720 into 642x361", {1280, 720, 642, 361, 16, 9, 16, 9}, 642, 361},
    {"1920x1080 into 202x100, rows skip lines", {1920, 1080, 202, 100, 202, 100, 202, 100}, 202, 100},
    {"86x20 into 100x31", {86, 20, 100, 31, 100, 31, 100, 31}, 100, 31},
    {"36x8 into 50x17", {36, 8, 50, 17, 50, 17, 50, 17}, 50, 17},
    {"4x4 into 16x16", {4, 4, 16, 16, 1, 1, 1, 1}, 16, 16},
    {"6x5 into 18x16 pillarbox", {6, 5, 18, 16, 1, 8, 1, 1}, 2, 16},
    {"720x480 into 64x17 letterbox", {720, 480, 64, 17, 10, 1, 1, 1}, 64, 1},
    {"34x40 into 30x17 letterbox", {34, 40, 30, 17, 17, 3, 1, 1}, 30, 3},
};

// Scales one frame of src into an output frame whose rows end in a canary
// band; checks the band and returns the active area.
std::vector<uint8_t> ScaleOnce(CZantVideoScaling& p, GuardedFrame& src)
{
    const int32_t outW = int32_t(p.m_nOutputWidth), outH = int32_t(p.m_nOutputHeight);
    Frame dst(outW, outH, 2 * outW + 24, kCanary);
    EXPECT_EQ(p.ProcessFrame(src.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
    if (p.m_nBorder == 0) {  // otherwise the whole frame, padding included, is painted first
        for (int32_t y = 0; y < outH; ++y)
            for (int32_t x = 2 * outW; x < dst.stride; ++x)
                EXPECT_EQ(dst.Row(y)[x], kCanary) << "row " << y << " byte " << x;
    }
    return ActiveArea(p, dst);
}

TEST(CubicScale, EveryFormGivesTheRulesBytes)
{
    for (const FrameCase& c : kFrames) {
        for (const KernelForm& form : KernelForms()) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << form.name);
            auto p = CubicProcessor(c.setup, form.cpu);
            ASSERT_TRUE(p->TablesInPlace());
            ASSERT_EQ(p->m_nActiveWidth, c.activeWidth);
            ASSERT_EQ(p->m_nActiveHeight, c.activeHeight);
            GuardedFrame src(c.setup.inW, c.setup.inH, 2 * c.setup.inW + 6);
            for (uint32_t seed = 1; seed <= 2; ++seed) {
                FillRandom(src, seed);
                const std::vector<uint8_t> area = ScaleOnce(*p, src);
                const std::vector<uint8_t> expected = ReferenceCubicArea(*p, src.data(), src.stride);
                ASSERT_EQ(area.size(), expected.size());
                for (size_t i = 0; i < area.size(); ++i) {
                    const size_t rowBytes = 2 * size_t(p->m_nActiveWidth);
                    ASSERT_EQ(area[i], expected[i]) << "row " << i / rowBytes << " byte " << i % rowBytes;
                }
            }
        }
    }
}

TEST(CubicScale, WorkedLumaValue)
{
    // Luma of lines 0..3, columns 0..3; the first output pixel of any frame
    // has column and row entries (43, 170, 43, 0) at index 1.
    const uint8_t luma[4][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
    for (const KernelForm& form : KernelForms()) {
        auto p = CubicProcessor({4, 4, 16, 16, 1, 1, 1, 1}, form.cpu);
        GuardedFrame src(4, 4, 8);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                src.Row(y)[2 * x] = luma[y][x];
                src.Row(y)[2 * x + 1] = 0x80;
            }
        Frame dst(16, 16, 32, kCanary);
        ASSERT_EQ(p->ProcessFrame(src.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
        EXPECT_EQ(dst.Row(0)[0], 60) << form.name;
    }
}

// Even values come out exact; odd ones may lose one step to the truncating
// shifts, never more.
TEST(CubicScale, UniformFrames)
{
    const CubicSetup setups[] = {{720, 480, 1920, 1080, 4, 3, 16, 9}, {86, 20, 100, 31, 100, 31, 100, 31}};
    for (const CubicSetup& setup : setups) {
        for (const KernelForm& form : KernelForms()) {
            auto p = CubicProcessor(setup, form.cpu);
            GuardedFrame src(setup.inW, setup.inH, 2 * setup.inW);
            for (int v : {0, 2, 128, 254, 1, 127, 255}) {
                SCOPED_TRACE(testing::Message() << setup.inW << "x" << setup.inH << " value " << v
                                                << " " << form.name);
                std::fill(src.data(), src.data() + src.buffer.size(), uint8_t(v));
                const std::vector<uint8_t> area = ScaleOnce(*p, src);
                bool sawLower = false;
                for (uint8_t b : area) {
                    if (v % 2 == 0) {
                        ASSERT_EQ(b, v);
                    } else {
                        ASSERT_TRUE(b == v || b == v - 1) << int(b);
                    }
                    sawLower |= b != v;
                }
                if (v == 255) {
                    EXPECT_TRUE(sawLower) << "255 is not reached exactly everywhere";
                }
            }
        }
    }
}

TEST(CubicScale, HalvesOf576LinesInto480)
{
    auto p = CubicProcessor({720, 576, 720, 480, 4, 3, 4, 3});
    ASSERT_EQ(p->m_nActiveHeight, 480);
    const uint32_t* rowIndex = p->Cubic()->View().rowIndex;
    EXPECT_EQ(rowIndex[239], 286u);
    EXPECT_EQ(rowIndex[240], 287u);  // lines 286 .. 288 are read by both halves
}

// The scratch comes with the tables: no frame allocates, the first included.
TEST(CubicScale, FramesAllocateNothing)
{
    auto p = CubicProcessor({720, 480, 1920, 1080, 4, 3, 16, 9});
    ASSERT_NE(p->Cubic()->View().scratch, nullptr);
    GuardedFrame src(720, 480, 1440);
    FillRandom(src, 3);
    ScopedAllocSpy spy;
    for (int frame = 0; frame < 4; ++frame) ScaleOnce(*p, src);
    EXPECT_EQ(spy.Count(), 0);
}

// The scratch holds one staged line, four h lines and a copy of the prepared
// columns per half, whatever the input height, and the halves' regions lie a
// page apart.
TEST(CubicScale, ScratchLayout)
{
    const CubicLayout a = CubicLayout::For(720, 1440, 0);
    EXPECT_EQ(a.planeStride, 768);
    EXPECT_EQ(a.hStride, 1440);
    EXPECT_EQ(a.halfOffset[0], 0u);
    const uint64_t region = 3u * 768 + 4 * 3 * 1440 * 2;  // the staged line and four h lines
    EXPECT_EQ(a.preparedOffset, region);
    EXPECT_EQ(a.halfOffset[1], region + 4096);
    EXPECT_EQ(a.halfOffset[1] % 64, 0u);
    EXPECT_EQ(a.totalBytes, a.halfOffset[1] + region + kCubicScratchSlack);
    const CubicLayout b = CubicLayout::For(720, 718, 100);
    EXPECT_EQ(b.hStride, 736);
    EXPECT_EQ(b.halfOffset[1], b.preparedOffset + 128 + 4096);  // the copy rounded up to a cache line
    EXPECT_EQ(b.totalBytes, CubicLayout::For(720, 718, 0).totalBytes + 2 * 128);
    // A 1920x1080 to 3840x2160 processor: tables and scratch well within 1 MiB.
    auto p = CubicProcessor({1920, 1080, 3840, 2160, 1, 1, 1, 1});
    const CubicFrameView& v = p->Cubic()->View();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.scratch) % 64, 0u);
    const uint64_t tables = (4 + 8) * uint64_t(3840 + 2160);
    EXPECT_LT(v.layout.totalBytes + tables, uint64_t(1) << 20);
}

// The line filter serves the columns it suits, where the CPU has it; other
// columns are staged and filtered.
TEST(CubicScale, LineFilterWhereItServes)
{
    const bool hasLineFilter = SelectKernels(DetectCpu()).cubic.linePrepare != &CubicPrepareNone;
    EXPECT_EQ(CubicProcessor({720, 480, 720, 240, 1, 1, 1, 1})->Cubic()->View().filtersLines, hasLineFilter);
    EXPECT_EQ(CubicProcessor({720, 480, 1920, 1080, 1, 1, 1, 1})->Cubic()->View().filtersLines, hasLineFilter);
    EXPECT_FALSE(CubicProcessor({1920, 1080, 202, 100, 1, 1, 1, 1})->Cubic()->View().filtersLines);  // ratio 9.5
    EXPECT_FALSE(CubicProcessor({36, 8, 50, 17, 1, 1, 1, 1})->Cubic()->View().filtersLines);        // line of 36
}

// Whole output frames (border, active area and row padding) through
// ProcessFrame under every kernel form, pinned to the hashes the scaler gave
// before its kernels, scratch and border painting were reworked.
TEST(CubicScale, PinnedFrameHashes)
{
    struct Case {
        CubicSetup setup;
        int32_t strideExtra;
        uint64_t hash;
    };
    const Case cases[] = {
        {{720, 480, 1920, 1080, 4, 3, 16, 9}, 6, 0xa25a7ebe726d91ccull},      // pillarbox, padded rows
        {{720, 576, 720, 481, 21, 9, 4, 3}, 7, 0x4d22d51427b9c180ull},        // letterbox, odd stride
        {{1280, 720, 642, 361, 16, 9, 16, 9}, 10, 0x255a78abb44e457full},     // no border: padding untouched
        {{1920, 1080, 202, 100, 1, 1, 1, 1}, 0, 0xdac3c86b1a8fdd87ull},       // rows skip lines, columns gather
        {{86, 20, 100, 31, 1, 1, 1, 1}, 2, 0xbea3841a25f62117ull},            // widths off every vector step
        {{720, 480, 1440, 1080, 1, 1, 1, 1}, 0, 0xf6700bd8b7ce0c3cull},
        {{720, 480, 720, 240, 1, 1, 1, 1}, 0, 0x59d795c9867c9270ull},        // rows read every line
        {{720, 576, 1024, 576, 1, 1, 1, 1}, 0, 0xb547224958554561ull},
        {{720, 480, 1280, 480, 1, 1, 1, 1}, 0, 0x1d86d425faea820full},
    };
    for (const Case& c : cases) {
        for (const KernelForm& form : KernelForms()) {
            SCOPED_TRACE(testing::Message() << c.setup.inW << "x" << c.setup.inH << " to " << c.setup.outW << "x"
                                            << c.setup.outH << ", " << form.name);
            auto p = CubicProcessor(c.setup, form.cpu);
            Frame src(c.setup.inW, c.setup.inH, 2 * c.setup.inW + 4, 0);
            FillRandom(src, 5);
            Frame dst(c.setup.outW, c.setup.outH, 2 * c.setup.outW + c.strideExtra, kCanary);
            for (int frame = 0; frame < 2; ++frame)
                ASSERT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
            EXPECT_EQ(Hash64(dst.bytes.data(), dst.bytes.size()), c.hash);
        }
    }
}

}  // namespace
}  // namespace zant::test
