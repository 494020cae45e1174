// SPDX-License-Identifier: BSD-2-Clause
// Frame dispatch: null checks, strides, the black border and where the
// active area starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "fixtures.h"
#include "guarded_buffer.h"
#include "kernel_check.h"
#include "common/fill.h"
#include "common/output_stores.h"

namespace zant::test {
namespace {

// sx:sy is the aspect of the picture and dx:dy that of the output. The scaling mode keeps its
// defaults, and a refused output frame is reported as a test failure although the processor is
// still returned.
std::unique_ptr<CZantVideoScaling> Configured(int32_t inW, int32_t inH, int32_t outW, int32_t outH, int32_t sx,
                                              int32_t sy, int32_t dx, int32_t dy)
{
    auto p = NewProcessor();
    p->SetInputSize(inW, inH);
    EXPECT_EQ(SetOutputFrame(*p, outW, outH, sx, sy, dx, dy), S_OK);
    return p;
}

// Checks the half-open range [first, end) for 0x00 at even and 0x80 at odd offsets. The parity is
// counted from bytes, so the pointer must lie an even distance from the start of the frame; an
// empty range passes.
bool Black(const uint8_t* bytes, size_t first, size_t end)
{
    for (size_t k = first; k < end; ++k)
        if (bytes[k] != ((k & 1) ? 0x80 : 0x00)) return false;
    return true;
}

TEST(Dispatch, BorderFillReachesTheLastByteOfAnyFrameSize)
{
    // 481 rows of 1440 bytes: 692,640 bytes, not a multiple of 256.
    auto p = Configured(720, 480, 720, 481, 21, 9, 4, 3);
    // 481 * (4 / 3) / (21 / 9) is about 274.9, hence 275 active rows and a border of 206, 103
    // above and 103 below.
    ASSERT_EQ(p->m_nBorder, 206);
    GuardedBuffer out(size_t(481) * 1440);
    std::fill(out.data(), out.data() + out.size(), 0x11);
    Frame src(720, 480, 1440, 0x40);
    EXPECT_EQ(p->ProcessFrame(src.bytes.data(), out.data(), src.stride, 1440), S_OK);
    EXPECT_TRUE(Black(out.data(), 0, size_t(103) * 1440));
    EXPECT_TRUE(Black(out.data(), size_t(103 + 275) * 1440, out.size()));
    // The last offset, 692,639, is odd and therefore holds 0x80. A fill in steps of 256 would
    // leave the final 160 bytes over.
    EXPECT_EQ(out.data()[out.size() - 1], 0x80);
}

// Where the picture lies, and what surrounds it: only the border and the row
// padding are painted (by the scaler, the cubic halves each their own rows),
// yet every byte outside the active area is what a fill of the whole frame
// gives: the pattern's phase follows the byte offset from the frame's start,
// also across rows of an odd stride. A uniform source gives a uniform
// picture, so every byte of the active area shows it was written there.
TEST(Dispatch, BorderBytesAreThoseOfAWholeFrameFill)
{
    struct Case {
        int32_t algorithm, inW, inH, outW, outH, sx, sy, dx, dy, strideExtra;
        int32_t left, top, width, height;  // the active area: bytes into its rows, first row, pixels, rows
    };
    const Case cases[] = {
        // Pillarbox: pixels 0..239 and 1680..1919 of every row are black.
        {SCALING_LINEAR, 720, 480, 1920, 1080, 4, 3, 16, 9, 0, 480, 0, 1440, 1080},
        {SCALING_LINEAR, 720, 480, 960, 481, 4, 3, 16, 9, 33, 240, 0, 720, 481},  // odd stride
        // Letterbox: the picture half the border down, rows 60..419.
        {SCALING_LINEAR, 720, 480, 720, 480, 16, 9, 4, 3, 64, 0, 60, 720, 360},
        {SCALING_LINEAR, 720, 480, 720, 481, 21, 9, 4, 3, 7, 0, 103, 720, 275},  // odd stride
        {SCALING_CUBIC, 720, 480, 1920, 1080, 4, 3, 16, 9, 0, 480, 0, 1440, 1080},
        {SCALING_CUBIC, 720, 480, 960, 481, 4, 3, 16, 9, 33, 240, 0, 720, 481},
        {SCALING_CUBIC, 720, 480, 720, 480, 16, 9, 4, 3, 64, 0, 60, 720, 360},
        {SCALING_CUBIC, 720, 480, 720, 481, 21, 9, 4, 3, 7, 0, 103, 720, 275},
        {SCALING_CUBIC, 720, 480, 720, 17, 10, 1, 1, 1, 5, 0, 8, 720, 1},  // active height 1
    };
    for (const Case& c : cases) {
        auto p = NewProcessor();
        SetScalingMode(*p, c.algorithm);
        p->SetInputSize(c.inW, c.inH);
        ASSERT_EQ(SetOutputFrame(*p, c.outW, c.outH, c.sx, c.sy, c.dx, c.dy), S_OK);
        const int32_t stride = 2 * c.outW + c.strideExtra;
        SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << ", " << c.outW << "x" << c.outH << " stride "
                                        << stride);
        Frame src(c.inW, c.inH, 2 * c.inW, 0x40);
        GuardedBuffer out(size_t(c.outH) * size_t(stride));
        std::fill(out.data(), out.data() + out.size(), 0x11);
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_EQ(p->ProcessFrame(src.bytes.data(), out.data(), src.stride, stride), S_OK);
        for (int64_t k = 0; k < int64_t(out.size()); ++k) {
            const int64_t row = k / stride, x = k % stride;
            const bool active = row >= c.top && row < c.top + c.height && x >= c.left && x < c.left + 2 * c.width;
            ASSERT_EQ(out.data()[k], active ? 0x40 : (k & 1) ? 0x80 : 0x00) << "byte " << k << " (row " << row << ")";
        }
    }
}

// No border: the picture fills every row from its first byte, and the bytes
// past the last pixel of each row keep whatever the caller had put there.
TEST(Dispatch, ZeroBorderLeavesTheCallersBytes)
{
    struct Case {
        const char* name;
        int32_t sx, sy, dx, dy, stretch, linear;
    };
    const Case cases[] = {
        {"equal aspects", 4, 3, 4, 3, 0, 100},
        {"full stretch", 4, 3, 16, 9, 100, 100},
        {"full-width panorama", 4, 3, 16, 9, 0, 50},
    };
    for (const Case& c : cases) {
        auto p = NewProcessor();
        SetScalingMode(*p, SCALING_LINEAR, c.stretch, c.linear, 0);
        p->SetInputSize(720, 480);
        SetOutputFrame(*p, 1280, 720, c.sx, c.sy, c.dx, c.dy);
        Frame src(720, 480, 1440, 0x40);
        Frame dst(1280, 720, 2560 + 32, 0x11);
        ASSERT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_OK) << c.name;
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < dst.stride; ++x) {
                if (x < 2560) {
                    ASSERT_NE(dst.Row(y)[x], 0x11) << c.name << ": row " << y << " byte " << x;
                } else {
                    ASSERT_EQ(dst.Row(y)[x], 0x11) << c.name << ": row " << y << " byte " << x;
                }
            }
    }
}

// Separates the frames that fail from those that succeed without a picture. A null pointer gives
// S_FALSE and writes nothing; a processor that was never set up gives S_OK and also writes
// nothing, having no border to paint.
TEST(Dispatch, FramesThatAreNotScaled)
{
    Frame src(720, 480, 1440, 0x40);
    {
        SCOPED_TRACE("null pointers");
        auto p = Configured(720, 480, 1920, 1080, 4, 3, 16, 9);
        Frame dst(1920, 1080, 3840, 0x11);
        EXPECT_EQ(p->ProcessFrame(nullptr, dst.bytes.data(), 1440, 3840), S_FALSE);
        EXPECT_EQ(p->ProcessFrame(src.bytes.data(), nullptr, 1440, 3840), S_FALSE);
        for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
    }
    {
        SCOPED_TRACE("new processor");
        auto p = NewProcessor();
        Frame dst(1920, 1080, 3840, 0x11);
        EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), 1440, 3840), S_OK);
        for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
    }
    {
        SCOPED_TRACE("input size set to 0 after a plan with a border");
        auto p = Configured(720, 480, 1920, 1080, 4, 3, 16, 9);
        // The picture is gone but the border of the earlier plan still counts, so the frame is
        // painted, and this time over its whole area instead of the sides alone.
        p->SetInputSize(0, 0);
        Frame dst(1920, 1080, 3840, 0x11);
        EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), 1440, 3840), S_OK);
        EXPECT_TRUE(Black(dst.bytes.data(), 0, dst.bytes.size())) << "painted black, no picture";
    }
}

// A row needs 720 * 2 = 1440 source bytes and 1920 * 2 = 3840 output bytes; 1438 and 3838 are one
// pixel short. Negative strides are refused as well, and larger ones such as 1504 and 3904 are
// accepted as padding.
TEST(Dispatch, StridesShorterThanARowAreRefused)
{
    struct Case {
        int32_t srcStride, dstStride;
        int32_t expected;
    };
    const Case cases[] = {
        {1440, 3840, S_OK},   {1440, 3838, S_FALSE}, {1438, 3840, S_FALSE}, {0, 3840, S_FALSE},
        {1440, 0, S_FALSE},   {-1440, 3840, S_FALSE}, {1440, -3840, S_FALSE}, {1504, 3904, S_OK},
    };
    for (const Case& c : cases) {
        auto p = Configured(720, 480, 1920, 1080, 4, 3, 16, 9);
        Frame src(720, 480, 1504, 0x40);
        Frame dst(1920, 1080, 3904, 0x11);
        EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), c.srcStride, c.dstStride), c.expected)
            << c.srcStride << " " << c.dstStride;
        // The refusal comes before any painting, so the border must be untouched too.
        if (c.expected != S_OK) {
            for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
        }
    }
}

// Both fills (the streaming one where a set has it) against the scalar rule,
// from every phase against the 64-byte lines: spans shorter than a line,
// spans with no whole line, and spans of whole lines with partial ends.
TEST(Dispatch, FillFormsMatchScalar)
{
    int checked = 0;
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "ordinary stores");
        const auto pick = [streaming](const KernelSet& k) { return streaming ? k.fillBlackStreaming : k.fillBlack; };
        checked += CheckEachForm(pick, [streaming](FillBlackFn, FillBlackFn candidate, const KernelForm& form) {
            std::mt19937 random(7);
            for (size_t bytes : {size_t(0), size_t(1), size_t(2), size_t(15), size_t(16), size_t(63), size_t(64),
                                 size_t(127), size_t(128), size_t(255), size_t(256), size_t(257), size_t(511),
                                 size_t(4099), size_t(692640)}) {
                for (size_t offset : {size_t(0), size_t(1), size_t(7), size_t(32), size_t(63)}) {
                    const size_t guard = 64;
                    std::vector<uint8_t> a(bytes + 2 * guard + 64), b;
                    for (auto& x : a) x = uint8_t(random());
                    b = a;
                    // From `offset` bytes past a 64-byte boundary.
                    const size_t at = guard + (64 - reinterpret_cast<uintptr_t>(a.data() + guard) % 64) % 64 + offset;
                    FillBlackScalar(a.data() + at, bytes);
                    candidate(b.data() + at, bytes);
                    if (streaming) FenceStreamedStores();
                    ASSERT_TRUE(SameElements(a, b)) << bytes << " bytes at offset " << offset;
                    if (bytes == 692640 && offset == 1)
                        TimeKernel(streaming ? "fill black streaming 692640" : "fill black 692640", form,
                                   [&] { FillBlackScalar(a.data() + at, bytes); }, [&] { candidate(b.data() + at, bytes); });
                }
            }
        });
    }
    SkipUnlessChecked(checked);
}

}  // namespace
}  // namespace zant::test
