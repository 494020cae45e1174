// zant-scale's own pieces: the command line and the colour conversions. The
// program as a whole is exercised by cli_test.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "picture.h"

namespace zscale {
namespace {

TEST(ZantScaleColour, LimitedRangeEndsAndGreys)
{
    const struct {
        Rgb rgb;
        int y;
    } kGreys[] = {{{0, 0, 0}, 16}, {{255, 255, 255}, 235}, {{128, 128, 128}, 126}};
    for (const auto& grey : kGreys) {
        int y, u, v;
        RgbToYuv(grey.rgb, &y, &u, &v);
        EXPECT_EQ(y, grey.y);
        EXPECT_EQ(u, 128);
        EXPECT_EQ(v, 128);
    }
    const Rgb black = YuvToRgb(16, 128, 128);
    const Rgb white = YuvToRgb(235, 128, 128);
    EXPECT_EQ((std::vector<int>{black.r, black.g, black.b}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ((std::vector<int>{white.r, white.g, white.b}), (std::vector<int>{255, 255, 255}));
    // Below black and above white clamp instead of wrapping.
    const Rgb under = YuvToRgb(0, 128, 128);
    const Rgb over = YuvToRgb(255, 240, 240);
    EXPECT_EQ(under.g, 0);
    EXPECT_EQ(over.r, 255);
    EXPECT_EQ(over.b, 255);
}

TEST(ZantScaleColour, BarsSurviveTheRoundTripThroughYuy2)
{
    const Rgb kBars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                         {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    RgbImage image(14, 1);
    for (int x = 0; x < 14; ++x) {
        const Rgb c = kBars[x / 2];
        image.Pixel(x, 0)[0] = c.r;
        image.Pixel(x, 0)[1] = c.g;
        image.Pixel(x, 0)[2] = c.b;
    }
    const std::vector<uint8_t> yuy2 = RgbToYuy2(image);
    ASSERT_EQ(yuy2.size(), 28u);
    const RgbImage back = Yuy2ToRgb(yuy2.data(), 14, 1, 28);
    for (int x = 0; x < 14; ++x)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.Pixel(x, 0)[k], image.Pixel(x, 0)[k], 2) << "pixel " << x << " channel " << k;
}

TEST(ZantScaleColour, BothPixelsOfAPairTakeItsChromaAndTheirOwnLuma)
{
    // Stride 6: two padding bytes after the pair must not be read as pixels.
    const uint8_t frame[12] = {81, 90, 145, 240, 0xEE, 0xEE, 16, 128, 235, 128, 0xEE, 0xEE};
    const RgbImage image = Yuy2ToRgb(frame, 2, 2, 6);
    const Rgb left = YuvToRgb(81, 90, 240), right = YuvToRgb(145, 90, 240);
    EXPECT_EQ(image.Pixel(0, 0)[0], left.r);
    EXPECT_EQ(image.Pixel(1, 0)[1], right.g);
    EXPECT_EQ(image.Pixel(1, 0)[2], right.b);
    EXPECT_EQ(image.Pixel(0, 1)[0], 0);
    EXPECT_EQ(image.Pixel(1, 1)[0], 255);
}

TEST(ZantScaleContactSheet, CentresEachPictureBelowItsCaptionInCellsOfTheLargestSize)
{
    RgbImage small(2, 2), wide(6, 4);
    std::fill(small.pixels.begin(), small.pixels.end(), uint8_t(1));
    std::fill(wide.pixels.begin(), wide.pixels.end(), uint8_t(2));
    const RgbImage sheet = ContactSheet({{{&small, "T"}, {&wide, ""}}, {{&wide, ""}}}, 3);
    const int cellHeight = kCaptionHeight + 4;
    EXPECT_EQ(sheet.width, 3 + 2 * (6 + 3));
    EXPECT_EQ(sheet.height, 3 + 2 * (cellHeight + 3));
    const int top = 3 + kCaptionHeight;                  // the pictures' area of the first row
    EXPECT_EQ(sheet.Pixel(3 + 2, top + 1)[0], 1);       // the small picture, centred in the first cell
    EXPECT_EQ(sheet.Pixel(3, top)[0], 96);              // the ground around it
    EXPECT_EQ(sheet.Pixel(12, top)[0], 2);              // the wide one fills the second cell
    EXPECT_EQ(sheet.Pixel(5, top + cellHeight + 3)[0], 2);   // and the first cell of the second row
    EXPECT_EQ(sheet.Pixel(12, top + cellHeight + 3)[0], 96);  // the second row has no second picture
    EXPECT_EQ(sheet.Pixel(3, 3)[0], 255);               // the caption's T begins at the cell's corner
}

TEST(ZantScaleContactSheet, TextIsDrawnFromTheFontScaledAndClipped)
{
    RgbImage image(20, 10);
    DrawText(image, 1, 1, "L%", 1, Rgb{9, 9, 9});
    auto set = [&](int x, int y) { return image.Pixel(x, y)[0] == 9; };
    for (int y = 0; y < kGlyphHeight; ++y) EXPECT_TRUE(set(1, 1 + y)) << y;  // L: the left column
    for (int x = 0; x < kGlyphWidth; ++x) EXPECT_TRUE(set(1 + x, 7)) << x;   // and the bottom row
    EXPECT_FALSE(set(2, 1));
    EXPECT_TRUE(set(7, 1));   // %: the next glyph starts 6 pixels on, its first row 11000
    EXPECT_TRUE(set(8, 1));
    EXPECT_FALSE(set(9, 1));

    RgbImage big(12, 12);
    DrawText(big, -3, 0, "?", 2, Rgb{9, 9, 9});  // not in the font: a box, cut at the left edge
    EXPECT_EQ(big.Pixel(0, 0)[0], 9);
    EXPECT_EQ(big.Pixel(6, 11)[0], 9);
    EXPECT_EQ(big.Pixel(7, 0)[0], 0);
}

ParsedOptions Parse(std::vector<std::string> args) { return ParseOptions(args); }

TEST(ZantScaleOptions, EverySettingReachesTheProcessorSettings)
{
    const ParsedOptions p = Parse({"--input-size", "720x480", "--output-size=1920x1080", "--source-aspect", "4:3",
                                   "--output-aspect", "16:9", "--algorithm", "cubic", "--stretch", "30",
                                   "--linear-percent", "50", "--max-border=100", "--frames", "7", "-o", "out.yuv",
                                   "--png", "a.png", "--png-frame", "3", "in.yuv"});
    ASSERT_EQ(p.error, "");
    const ScaleSettings& s = p.options.settings;
    EXPECT_EQ(s.inputWidth, 720);
    EXPECT_EQ(s.inputHeight, 480);
    EXPECT_EQ(s.OutputWidth(), 1920);
    EXPECT_EQ(s.OutputHeight(), 1080);
    EXPECT_EQ(s.sourceAspectX, 4u);
    EXPECT_EQ(s.sourceAspectY, 3u);
    EXPECT_EQ(s.outputAspectX, 16u);
    EXPECT_EQ(s.outputAspectY, 9u);
    EXPECT_EQ(s.algorithm, SCALING_CUBIC);
    EXPECT_EQ(s.stretchPercent, 30u);
    EXPECT_EQ(s.linearPercent, 50u);
    EXPECT_EQ(s.maxBorder, 100u);
    EXPECT_EQ(p.options.frames, 7);
    EXPECT_EQ(p.options.output, "out.yuv");
    EXPECT_TRUE(p.options.outputGiven);
    EXPECT_EQ(p.options.png, "a.png");
    EXPECT_EQ(p.options.pngFrame, 3);
    EXPECT_EQ(p.options.input, "in.yuv");
}

TEST(ZantScaleOptions, DefaultsAreSquarePixelsTheInputSizeAndTheStandardStreams)
{
    const ParsedOptions p = Parse({"--input-size", "640x360"});
    ASSERT_EQ(p.error, "");
    const ScaleSettings& s = p.options.settings;
    EXPECT_EQ(s.OutputWidth(), 640);
    EXPECT_EQ(s.OutputHeight(), 360);
    EXPECT_EQ(s.sourceAspectX, 0u);  // 0:0 stands for the frame's own width:height
    EXPECT_EQ(s.outputAspectX, 0u);
    EXPECT_EQ(s.algorithm, SCALING_LINEAR);
    EXPECT_EQ(s.linearPercent, 100u);
    EXPECT_EQ(p.options.input, "-");
    EXPECT_EQ(p.options.output, "");
    EXPECT_EQ(p.options.frames, -1);
}

TEST(ZantScaleOptions, MalformedCommandLinesAreRefusedWithTheReason)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kCases[] = {
        {{"--input-size", "720x480", "--bogus"}, "unknown option '--bogus'"},
        {{}, "--input-size WxH is required"},
        {{"--input-size"}, "--input-size needs a value"},
        {{"--input-size", "720"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "720x"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "-720x480"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "720x480x2"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "0x480"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "99999999999x480"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "720x480", "--source-aspect", "4/3"}, "wants X:Y"},
        {{"--input-size", "720x480", "--output-aspect", "16:0"}, "wants X:Y"},
        {{"--input-size", "720x480", "--algorithm", "bicubic"}, "linear or cubic"},
        {{"--input-size", "720x480", "--stretch", "101"}, "percentage 0..100"},
        {{"--input-size", "720x480", "--linear-percent", "5%"}, "percentage 0..100"},
        {{"--input-size", "720x480", "--max-border", "-1"}, "pixel count"},
        {{"--input-size", "720x480", "--frames", "two"}, "frame count"},
        {{"--input-size", "720x480", "--png-frame", "2"}, "--png-frame needs --png"},
        {{"--input-size", "720x480", "a.yuv", "b.yuv"}, "more than one input"},
        {{"--input-size", "720x480", "-o="}, "unknown option '-o='"},
        {{"--demo", "dir", "--input-size", "720x480"}, "--demo takes no other options"},
    };
    for (const auto& c : kCases) {
        const ParsedOptions p = Parse(c.args);
        EXPECT_NE(p.error.find(c.message), std::string::npos)
            << "args: " << ::testing::PrintToString(c.args) << "\nerror: " << p.error;
    }
}

TEST(ZantScaleOptions, HelpAndVersionNeedNothingElse)
{
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_EQ(Parse({"--help"}).error, "");
    EXPECT_TRUE(Parse({"--version"}).options.version);
    EXPECT_EQ(Parse({"--demo", "out"}).options.demoDir, "out");
    EXPECT_EQ(Parse({"--demo", "out"}).error, "");
}

}  // namespace
}  // namespace zscale
