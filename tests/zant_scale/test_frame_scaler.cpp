// SPDX-License-Identifier: BSD-2-Clause
// The hosts' frame scaler (tools/common/frame_scaler.h) by fields: each field
// of the output is the field plan's picture of that source field alone, with
// the frame's bars twice the field plan's, in buffers that end against an
// inaccessible page, so that a field written a row past the frame crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame_scaler.h"
#include "guarded_buffer.h"

namespace {

using zant::test::GuardedBuffer;
using zant_host::Configured;
using zant_host::FramePlan;
using zant_host::FrameScaler;

FramePlan Plan(int32_t w, int32_t h, int32_t ow, int32_t oh, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
               int32_t algorithm)
{
    return FramePlan{w, h, {ow, oh, sx, sy, dx, dy}, {algorithm, 0, 100, 0, 0, 0, 0}};
}

// Rows `first`, `first` + 2, ... of a frame, rows packed.
std::vector<uint8_t> EveryOtherRow(const uint8_t* frame, int32_t rowBytes, int32_t rows, int32_t stride, int first)
{
    std::vector<uint8_t> field;
    for (int32_t y = first; y < rows; y += 2)
        field.insert(field.end(), frame + ptrdiff_t(y) * stride, frame + ptrdiff_t(y) * stride + rowBytes);
    return field;
}

bool BlackRow(const uint8_t* row, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        if (row[2 * x] != 0x00 || row[2 * x + 1] != 0x80) return false;
    return true;
}

TEST(FrameScalerFields, EachFieldIsItsOwnPictureAndEachBarTwiceTheFieldPlans)
{
    const struct {
        const char* name;
        FramePlan plan;
        int32_t padding;  // bytes after each row, both frames
        int32_t left;     // expected side bar of the frame, pixels each side
        int32_t top;      // expected top and bottom bar of the frame, rows each
    } cases[] = {
        // 4:3 into 16:9: a picture 960 wide, as the frame's plan has it.
        {"pillarbox", Plan(720, 480, 1280, 720, 4, 3, 16, 9, SCALING_LINEAR), 0, 160, 0},
        {"pillarbox cubic, padded rows", Plan(720, 480, 1280, 720, 4, 3, 16, 9, SCALING_CUBIC), 40, 160, 0},
        // 16:9 into 3:2: fields of 202 rows under 19 field rows of bar, so 38
        // frame rows each (the whole frame's plan has 37 around 406 rows).
        {"letterbox", Plan(720, 480, 720, 480, 16, 9, 3, 2, SCALING_LINEAR), 0, 0, 38},
        {"letterbox cubic, padded rows", Plan(720, 480, 720, 480, 16, 9, 3, 2, SCALING_CUBIC), 24, 0, 38},
        // No bar: the fields are written straight into the frame.
        {"no border", Plan(720, 576, 1024, 576, 16, 9, 16, 9, SCALING_LINEAR), 0, 0, 0},
        {"no border cubic, padded rows", Plan(720, 576, 1024, 576, 16, 9, 16, 9, SCALING_CUBIC), 8, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t w = c.plan.inputWidth, h = c.plan.inputHeight;
        const int32_t ow = c.plan.outputFrame[0], oh = c.plan.outputFrame[1];
        const int32_t srcStride = 2 * w + c.padding, dstStride = 2 * ow + c.padding;
        GuardedBuffer source(size_t(srcStride) * h), output(size_t(dstStride) * oh);
        // Noise, its luma bright (136..235) in the top field and dark
        // (16..115) in the bottom field: neither scaler leaves a field's
        // range unless it blends the fields.
        std::mt19937 random(7);
        for (size_t i = 0; i < source.size(); ++i) {
            const bool bottom = i / size_t(srcStride) % 2 == 1;
            source.data()[i] = uint8_t(i % 2 ? 16 + random() % 225 : (bottom ? 16 : 136) + random() % 100);
        }
        std::fill_n(output.data(), output.size(), uint8_t(0xee));

        FrameScaler fields;
        ASSERT_EQ(fields.Configure(c.plan, true), Configured::kServed);
        ASSERT_EQ(fields.Scale(source.data(), output.data(), srcStride, dstStride), S_OK);

        // Each field against the field plan of that field alone, progressive.
        FramePlan fieldPlan = c.plan;
        fieldPlan.inputHeight = h / 2;
        fieldPlan.outputFrame[1] = oh / 2;
        FrameScaler reference;
        ASSERT_EQ(reference.Configure(fieldPlan, false), Configured::kServed);
        for (int f = 0; f < 2; ++f) {
            const std::vector<uint8_t> field = EveryOtherRow(source.data(), 2 * w, h, srcStride, f);
            std::vector<uint8_t> expected(size_t(2) * ow * (oh / 2));
            ASSERT_EQ(reference.Scale(field.data(), expected.data(), 2 * w, 2 * ow), S_OK);
            EXPECT_TRUE(EveryOtherRow(output.data(), 2 * ow, oh, dstStride, f) == expected)
                << "field " << f << " is not its own picture";
        }
        for (int32_t y = 0; y < oh; ++y) {
            const uint8_t* row = output.data() + ptrdiff_t(y) * dstStride;
            const bool bar = y < c.top || y >= oh - c.top;
            EXPECT_EQ(BlackRow(row, ow), bar) << "row " << y;
            int mixed = 0;
            for (int32_t x = c.left; !bar && x < ow - c.left; ++x)
                mixed += y % 2 ? row[2 * x] > 115 : row[2 * x] < 135;
            EXPECT_EQ(mixed, 0) << "row " << y << " blends the fields";
            if (!bar && c.left) {
                EXPECT_TRUE(BlackRow(row, c.left) && row[2 * c.left] != 0 &&
                            BlackRow(row + 2 * (ow - c.left), c.left) && row[2 * (ow - c.left) - 2] != 0)
                    << "row " << y << " has no side bars of " << c.left;
            }
            EXPECT_TRUE(std::all_of(row + 2 * ow, row + dstStride, [](uint8_t b) { return b == 0xee; }))
                << "the padding of row " << y << " was written";
        }
    }
}

TEST(FrameScalerFields, HeightsAndStridesThatHaveNoFieldsAreRefused)
{
    const struct {
        int32_t inputHeight, outputHeight;
        Configured result;
    } cases[] = {
        {480, 32, Configured::kServed},     {481, 480, Configured::kFieldHeights},
        {480, 31, Configured::kFieldHeights}, {480, 30, Configured::kFieldHeights},
        {480, 8000, Configured::kOutputFrame},  // fields of 4000 rows, but no frame of 8000
        {6, 480, Configured::kRefused},     // fields of 3 rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputHeight) + " into " + std::to_string(c.outputHeight));
        FrameScaler scaler;
        EXPECT_EQ(scaler.Configure(Plan(720, c.inputHeight, 720, c.outputHeight, 4, 3, 4, 3, SCALING_LINEAR), true),
                  c.result);
        // Progressive, only the library's own limits apply.
        EXPECT_EQ(scaler.Configure(Plan(720, c.inputHeight, 720, c.outputHeight, 4, 3, 4, 3, SCALING_LINEAR), false),
                  c.outputHeight > 4000 ? Configured::kOutputFrame : Configured::kServed);
    }

    // A stride shorter than a row that doubles to one is refused, and nothing written.
    FrameScaler scaler;
    ASSERT_EQ(scaler.Configure(Plan(64, 48, 64, 48, 4, 3, 4, 3, SCALING_LINEAR), true), Configured::kServed);
    std::vector<uint8_t> source(2 * 64 * 48, 100), output(2 * 64 * 48, 0xee);
    EXPECT_EQ(scaler.Scale(source.data(), output.data(), 128, 64), S_FALSE);
    EXPECT_EQ(scaler.Scale(source.data(), output.data(), 64, 128), S_FALSE);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == 0xee; }));
    EXPECT_EQ(scaler.Scale(source.data(), output.data(), 128, 128), S_OK);
}

}  // namespace
