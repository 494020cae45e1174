// SPDX-License-Identifier: BSD-2-Clause
// zant-scale's own pieces: the command line, the colour conversions, the
// aspect ratios and the YUV4MPEG2 headers and planes. The program as a whole
// is exercised by cli_test.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aspect.h"
#include "options.h"
#include "picture.h"
#include "y4m.h"

namespace zscale {
namespace {

TEST(ZantScaleColour, LimitedRangeEndsAndGreys)
{
    // Limited range puts black at 16 and white at 235, so grey 128 becomes 16 + 128 * 219 / 255,
    // about 125.9, which rounds to 126. A grey has no colour difference, hence 128 for both u and
    // v.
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
    // Luma 255 alone expands to about 278, and a high v raises red while a high u raises blue, so
    // both must clamp at 255. Green is not checked, because the same chroma pulls it down.
    const Rgb over = YuvToRgb(255, 240, 240);
    EXPECT_EQ(under.g, 0);
    EXPECT_EQ(over.r, 255);
    EXPECT_EQ(over.b, 255);

    // Full range (XCOLORRANGE=FULL): no expansion, 0 and 255 are black and white.
    const Rgb fullBlack = YuvToRgb(0, 128, 128, Range::kFull);
    const Rgb fullWhite = YuvToRgb(255, 128, 128, Range::kFull);
    // Luma 16 tells the two ranges apart: it is black in limited range but stays grey 16 in full
    // range.
    const Rgb fullGrey = YuvToRgb(16, 128, 128, Range::kFull);
    EXPECT_EQ((std::vector<int>{fullBlack.r, fullBlack.g, fullBlack.b, fullWhite.r, fullWhite.g, fullWhite.b,
                                fullGrey.r, fullGrey.g, fullGrey.b}),
              (std::vector<int>{0, 0, 0, 255, 255, 255, 16, 16, 16}));
    // Red is 76 + 1.402 * (255 - 128), about 254.05. The 254 comes from y and v having been
    // rounded to whole bytes, not from a fault in the conversion.
    const Rgb fullRed = YuvToRgb(76, 85, 255, Range::kFull);  // JPEG's red
    EXPECT_EQ((std::vector<int>{fullRed.r, fullRed.g, fullRed.b}), (std::vector<int>{254, 0, 0}));
}

TEST(ZantScaleColour, BarsSurviveTheRoundTripThroughYuy2)
{
    // Seven bars of two pixels fill the 14 columns, so each YUY2 pair lies within one bar. The
    // shared chroma then loses nothing, and the tolerance of 2 below only has to cover rounding.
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
    // YUY2 takes two bytes a pixel, and the rows are packed without padding, which is why 28 is
    // also the stride passed to Yuy2ToRgb.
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
    // The bytes of a pair are Y0, U, Y1, V, so the first row has lumas 81 and 145 with u 90 and v
    // 240. The second row starts at byte 6 and holds black and white with neutral chroma; a reader
    // that ignored the stride would start it in the 0xEE bytes.
    const RgbImage image = Yuy2ToRgb(frame, 2, 2, 6);
    // Both expected colours share the pair's chroma and differ only in luma, so a swap of u and v
    // or of the two lumas shows up in the checks.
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
    // Two rows of pictures, the first with two and the second with one, with 3 pixels of gap. The
    // longest row sets the number of columns, and the largest picture, 6x4, sets the size of every
    // cell.
    const RgbImage sheet = ContactSheet({{{&small, "T"}, {&wide, ""}}, {{&wide, ""}}}, 3);
    const int cellHeight = kCaptionHeight + 4;
    // A gap comes before the first cell and after each cell: 3 + 2 * (6 + 3) is 21 pixels. The
    // second column therefore starts at 3 + 6 + 3, the 12 used below.
    EXPECT_EQ(sheet.width, 3 + 2 * (6 + 3));
    EXPECT_EQ(sheet.height, 3 + 2 * (cellHeight + 3));
    const int top = 3 + kCaptionHeight;                  // the pictures' area of the first row
    // The 2x2 picture has 4 columns and 2 rows to spare in its cell, so it moves in by half of
    // that, 2 to the right and 1 down.
    EXPECT_EQ(sheet.Pixel(3 + 2, top + 1)[0], 1);       // the small picture, centred in the first cell
    EXPECT_EQ(sheet.Pixel(3, top)[0], 96);              // the ground around it
    EXPECT_EQ(sheet.Pixel(12, top)[0], 2);              // the wide one fills the second cell
    // Column 5 lies inside the wide picture, which fills columns 3 to 8. One cell height and one
    // gap further down is the same place in the second row.
    EXPECT_EQ(sheet.Pixel(5, top + cellHeight + 3)[0], 2);   // and the first cell of the second row
    EXPECT_EQ(sheet.Pixel(12, top + cellHeight + 3)[0], 96);  // the second row has no second picture
    EXPECT_EQ(sheet.Pixel(3, 3)[0], 255);               // the caption's T begins at the cell's corner
}

TEST(ZantScaleContactSheet, TextIsDrawnFromTheFontScaledAndClipped)
{
    RgbImage image(20, 10);
    DrawText(image, 1, 1, "L%", 1, Rgb{9, 9, 9});
    // The image starts out black, so a channel value of 9 marks a pixel that the text has set.
    auto set = [&](int x, int y) { return image.Pixel(x, y)[0] == 9; };
    for (int y = 0; y < kGlyphHeight; ++y) EXPECT_TRUE(set(1, 1 + y)) << y;  // L: the left column
    for (int x = 0; x < kGlyphWidth; ++x) EXPECT_TRUE(set(1 + x, 7)) << x;   // and the bottom row
    EXPECT_FALSE(set(2, 1));
    // The L starts at column 1, so the percent sign starts at column 7. The pattern 11000 sets
    // columns 7 and 8 and leaves 9 clear.
    EXPECT_TRUE(set(7, 1));   // %: the next glyph starts 6 pixels on, its first row 11000
    EXPECT_TRUE(set(8, 1));
    EXPECT_FALSE(set(9, 1));

    RgbImage big(12, 12);
    // At scale 2 each dot of the font becomes 2x2 pixels, so the box reaches from column -3 to
    // column 6. It is also taller than the 12 rows of the image, so the bottom is clipped too.
    // Column 6 is its right edge, and column 7 must stay untouched.
    DrawText(big, -3, 0, "?", 2, Rgb{9, 9, 9});  // not in the font: a box, cut at the left edge
    EXPECT_EQ(big.Pixel(0, 0)[0], 9);
    EXPECT_EQ(big.Pixel(6, 11)[0], 9);
    EXPECT_EQ(big.Pixel(7, 0)[0], 0);
}

// The list begins with the first option; there is no program name in front of it.
ParsedOptions Parse(std::vector<std::string> args) { return ParseOptions(args); }

TEST(ZantScaleOptions, EverySettingReachesTheProcessorSettings)
{
    // Values are given in both spellings, as the next argument and after an equals sign. The one
    // argument that belongs to no option, in.yuv, becomes the input.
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
    // No output size was given, so the input size is returned for it.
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
    // Each message is only a fragment that the error must contain, so the text around it may
    // change freely. The cases cover values that are missing, malformed or out of range, and
    // options that exclude each other in either order.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kCases[] = {
        {{"--input-size", "720x480", "--bogus"}, "unknown option '--bogus'"},
        {{"--input-size"}, "--input-size needs a value"},
        {{"--input-size", "720"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "720x"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "-720x480"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "720x480x2"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "0x480"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "99999999999x480"}, "wants WIDTHxHEIGHT"},
        {{"--input-size", "720x480", "--source-aspect", "4/3:1"}, "wants X:Y or X/Y"},
        {{"--input-size", "720x480", "--output-aspect", "16:0"}, "wants X:Y or X/Y"},
        {{"--input-size", "720x480", "--output-aspect", "0.001"}, "a decimal within 1/255..255"},
        {{"--input-size", "720x480", "--algorithm", "bicubic"}, "linear or cubic"},
        {{"--input-size", "720x480", "--stretch", "101"}, "percentage 0..100"},
        {{"--input-size", "720x480", "--linear-percent", "5%"}, "percentage 0..100"},
        {{"--input-size", "720x480", "--max-border", "-1"}, "pixel count"},
        {{"--input-size", "720x480", "--frames", "two"}, "frame count"},
        {{"--input-size", "720x480", "--png-frame", "2"}, "--png-frame needs --png"},
        {{"--input-size", "720x480", "a.yuv", "b.yuv"}, "more than one input"},
        {{"--input-size", "720x480", "-o="}, "unknown option '-o='"},
        {{"--demo", "dir", "--input-size", "720x480"}, "--demo takes no other options"},
        {{"--demo", "dir", "--y4m"}, "--demo takes no other options but -y or -n"},
        {{"-y", "-n"}, "give -y or -n, not both"},
        {{"--source-aspect", "4:3", "--source-par", "1:1"}, "give --source-aspect or --source-par, not both"},
        {{"--output-par", "1:1", "--output-aspect", "16:9"}, "give --output-aspect or --output-par, not both"},
        {{"--source-par", "10:0"}, "wants N:D"},
        {{"--rate", "30000/0"}, "--rate wants N/D"},
        {{"--rate", "29.97"}, "--rate wants N/D"},
        {{"--interlace", "top"}, "--interlace wants tff or bff (top or bottom field first), got 'top'"},
    };
    for (const auto& c : kCases) {
        const ParsedOptions p = Parse(c.args);
        // An empty error contains none of the fragments, so a command line that is wrongly
        // accepted fails here as well.
        EXPECT_NE(p.error.find(c.message), std::string::npos)
            << "args: " << ::testing::PrintToString(c.args) << "\nerror: " << p.error;
    }
}

TEST(ZantScaleOptions, PixelAspectsRateReplacementAndYuv4mpeg2Output)
{
    // The output name ends in an upper-case Y4M on purpose: the extension has to select YUV4MPEG2
    // output without regard to case.
    const ParsedOptions p = Parse({"--source-par", "10:11", "--output-par=4:3", "--rate", "30000/1001", "-y",
                                   "-o", "clip.Y4M"});
    ASSERT_EQ(p.error, "");
    const Options& o = p.options;
    EXPECT_FALSE(o.inputSizeGiven);  // a YUV4MPEG2 input needs none
    EXPECT_EQ((std::vector<uint32_t>{o.sourcePar.num, o.sourcePar.den, o.outputPar.num, o.outputPar.den}),
              (std::vector<uint32_t>{10, 11, 4, 3}));
    EXPECT_EQ(o.settings.sourceAspectX, 0u);  // resolved once the input's size is known
    EXPECT_EQ((std::vector<uint32_t>{o.rate.num, o.rate.den}), (std::vector<uint32_t>{30000, 1001}));
    EXPECT_EQ(o.replace, Replace::Always);
    EXPECT_TRUE(o.Y4mOutput());

    EXPECT_EQ(o.interlace, 0);  // progressive

    // A rate without a denominator is taken over 1, so 25 becomes 25/1. The decimal 29.97 is
    // refused in the table of malformed command lines, since it does not say which fraction is
    // meant.
    const ParsedOptions raw = Parse({"--rate", "25", "-n", "-o", "clip.yuv", "--interlace", "bff"});
    ASSERT_EQ(raw.error, "");
    // The field order is kept as the letter of the YUV4MPEG2 interlacing tag, 't' or 'b', and as 0
    // when the option is absent.
    EXPECT_EQ(raw.options.interlace, 'b');
    EXPECT_EQ(Parse({"--interlace=tff"}).options.interlace, 't');
    EXPECT_EQ((std::vector<uint32_t>{raw.options.rate.num, raw.options.rate.den}), (std::vector<uint32_t>{25, 1}));
    EXPECT_EQ(raw.options.replace, Replace::Never);
    EXPECT_FALSE(raw.options.Y4mOutput());
    // With neither -y nor -n the choice is Ask, so an empty command line must end up there.
    EXPECT_EQ(Parse({}).options.replace, Replace::Ask);

    // --y4m writes YUV4MPEG2 whatever the name, and to standard output with
    // --png as well.
    const ParsedOptions piped = Parse({"--y4m", "--png", "a.png"});
    EXPECT_TRUE(piped.options.Y4mOutput());
    EXPECT_TRUE(piped.options.StreamOutput());
    // A PNG on its own turns the stream output off; it takes --y4m, as in the case before, to have
    // both.
    EXPECT_FALSE(Parse({"--png", "a.png"}).options.StreamOutput());
}

TEST(ZantScaleOptions, HelpAndVersionNeedNothingElse)
{
    // Help is accepted without an input size or any other setting, and leaves the error empty.
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_TRUE(Parse({"-h"}).options.help);
    EXPECT_EQ(Parse({"--help"}).error, "");
    // --demo refuses other options, but -y and -n are allowed beside it and still take effect.
    EXPECT_EQ(Parse({"-y", "--demo", "out"}).options.replace, Replace::Always);
    EXPECT_TRUE(Parse({"--version"}).options.version);
    EXPECT_EQ(Parse({"--demo", "out"}).options.demoDir, "out");
    EXPECT_EQ(Parse({"--demo", "out"}).error, "");
}

// X:Y and X/Y exactly; a decimal as the nearest fraction of terms up to 255,
// as ffmpeg's -aspect takes one.
TEST(ZantScaleAspect, DisplayAspectsAreRatiosOrDecimals)
{
    // The limit of 255 holds for decimals only: 1000000:1 is kept as written. 3.14159265 becomes
    // 245/78, because the closer 355/113 has a numerator above 255. Decimals outside 1/255 to 255
    // are refused, such as 256, or 0.0039, which is just under 1/255.
    const struct {
        const char* text;
        Ratio aspect;  // 0:0: refused
    } kCases[] = {
        {"4:3", {4, 3}},          {"4/3", {4, 3}},           {"1000000:1", {1000000, 1}}, {"1.3333", {4, 3}},
        {"1.7778", {16, 9}},      {"1.77777777777777777", {16, 9}}, {"2.35", {47, 20}}, {"2.39", {239, 100}},
        {"1.85", {37, 20}},       {"0.5625", {9, 16}},       {"1", {1, 1}},               {"2.", {2, 1}},
        {".75", {3, 4}},          {"255", {255, 1}},         {"0.004", {1, 250}},         {"3.14159265", {245, 78}},
        {"0", {}},                {"0.0", {}},               {"256", {}},                 {"0.0039", {}},
        {"4:", {}},               {"/3", {}},                {"1.2.3", {}},               {".", {}},
        {"", {}},                 {"-1.5", {}},              {"1e3", {}},                 {"4:3.0", {}},
    };
    for (const auto& c : kCases) {
        // The 7:7 is a marker that no case expects, so a parser that returns true without storing
        // a ratio fails the comparisons below.
        Ratio aspect{7, 7};
        const bool parsed = ParseDisplayAspect(c.text, &aspect);
        EXPECT_EQ(parsed, c.aspect.Given()) << c.text;
        // After a refusal only the return value counts; what the ratio then holds is not checked.
        if (!parsed) continue;
        EXPECT_EQ(aspect.num, c.aspect.num) << c.text;
        EXPECT_EQ(aspect.den, c.aspect.den) << c.text;
    }
}

// Pixel aspects to display aspects and back, exactly: W*N : H*D reduced.
TEST(ZantScaleAspect, PixelAndDisplayAspectsConvertExactly)
{
    // For the first case, 720 * 10 : 480 * 11 is 7200:5280, which reduces to 15:11. The limit of
    // 2147483647 applies to the reduced terms, not to the products. The last case multiplies two
    // numbers close to 2^31, so the products need 64 bits.
    const struct {
        int32_t width, height;
        Ratio par;
        Ratio display;  // 0:0: refused
    } kCases[] = {
        {720, 480, {10, 11}, {15, 11}},     // NTSC 4:3
        {720, 480, {40, 33}, {20, 11}},     // NTSC 16:9
        {720, 576, {16, 15}, {4, 3}},       // PAL 4:3
        {1920, 1080, {1, 1}, {16, 9}},
        {1440, 1080, {4, 3}, {16, 9}},
        {64, 48, {3, 5}, {4, 5}},
        {1, 1, {2147483647, 1}, {2147483647, 1}},   // the largest term that fits
        {720, 480, {2147483647, 1}, {0, 0}},        // 6442450941:2 does not
        {2, 1, {1, 2147483647}, {2, 2147483647}},
        {3, 1, {1, 2147483647}, {3, 2147483647}},
        {2147483647, 2, {2147483647, 2147483646}, {0, 0}},
    };
    for (const auto& c : kCases) {
        Ratio display{7, 7};
        const std::string error = DisplayAspect(c.width, c.height, c.par, "the picture", &display);
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                                  std::to_string(c.par.num) + ":" + std::to_string(c.par.den);
        // The cases marked 0:0 must name the limit in their error and leave the output at the 7:7
        // set above, so a caller's ratio survives a refusal.
        if (!c.display.Given()) {
            EXPECT_NE(error.find("a term above 2147483647"), std::string::npos) << where << ": " << error;
            EXPECT_EQ(display.num, 7u) << where;  // left alone
            continue;
        }
        ASSERT_EQ(error, "") << where;
        EXPECT_EQ(display.num, c.display.num) << where;
        EXPECT_EQ(display.den, c.display.den) << where;
        // And back: the pixel aspect of that display, reduced.
        Ratio par;
        // The way back multiplies by the height and divides by the width: 15 * 480 : 11 * 720 is
        // 7200:7920, which reduces to 10:11.
        ASSERT_EQ(PixelAspect(c.width, c.height, display, "the picture", &par), "") << where;
        Ratio reduced;
        // PixelAspect returns lowest terms, so the pixel aspect of the case is reduced before the
        // comparison and need not be written that way in the table.
        ASSERT_TRUE(Reduce(c.par.num, c.par.den, &reduced));
        EXPECT_EQ(par.num, reduced.num) << where;
        EXPECT_EQ(par.den, reduced.den) << where;
    }
}

TEST(ZantScaleY4m, HeadersAreReadTagByTag)
{
    Y4mHeader h;
    // The parser gets the parameters only, without the signature in front or the newline at the
    // end. Tags that begin with X are kept whole and in order, so that they can be written out
    // again.
    ASSERT_EQ(ParseY4mHeader("W720 H480 F30000:1001 It A10:11 C422 XYSCSS=422 XCOLORRANGE=LIMITED", &h), "");
    EXPECT_EQ(h.extensions, (std::vector<std::string>{"XYSCSS=422", "XCOLORRANGE=LIMITED"}));
    EXPECT_FALSE(h.fullRange);
    EXPECT_EQ(h.width, 720);
    EXPECT_EQ(h.height, 480);
    EXPECT_EQ((std::vector<uint32_t>{h.rate.num, h.rate.den, h.pixelAspect.num, h.pixelAspect.den}),
              (std::vector<uint32_t>{30000, 1001, 10, 11}));
    EXPECT_EQ(h.interlacing, 't');

    // Unknown rate and pixel aspect, no interlacing tag, tags in any order,
    // and tags this reader does not know.
    ASSERT_EQ(ParseY4mHeader("C422 H48 A0:0 F0:0 W64 Zfuture", &h), "");
    EXPECT_EQ(h.width, 64);
    EXPECT_FALSE(h.rate.Given());
    EXPECT_FALSE(h.pixelAspect.Given());
    EXPECT_EQ(h.interlacing, 0);
    EXPECT_TRUE(h.extensions.empty());
    // The colour range is found even when its tag comes first.
    ASSERT_EQ(ParseY4mHeader("XCOLORRANGE=FULL W64 H48 C422", &h), "");
    EXPECT_TRUE(h.fullRange);

    // Size and C tag are required, and only plain C422 is accepted: other samplings and ten-bit
    // 4:2:2 are refused. A missing C tag means 4:2:0 and is refused for that reason. 0:0 is a
    // valid unknown rate or aspect, but a zero denominator alone, as in F25:0 or A1:0, is an
    // error.
    const struct {
        const char* parameters;
        const char* message;
    } kErrors[] = {
        {"H48 C422", "has no width (W)"},
        {"W64 C422", "has no height (H)"},
        {"W0 H48 C422", "W0 is not a width"},
        {"W64 H-48 C422", "H-48 is not a height"},
        {"W64 H48x C422", "H48x is not a height"},
        {"W99999999999 H48 C422", "is not a width"},
        {"W64 H48 F25 C422", "F25 is not a frame rate"},
        {"W64 H48 F25:0 C422", "F25:0 is not a frame rate"},
        {"W64 H48 A1:0 C422", "A1:0 is not a pixel aspect"},
        {"W64 H48 Ix C422", "Ix is not an interlacing"},
        {"W64 H48", "has no C tag, so the frames are 4:2:0"},
        {"W64 H48 C420jpeg", "the frames are C420jpeg"},
        {"W64 H48 C444", "-pix_fmt yuv422p"},
        {"W64 H48 C422p10", "the frames are C422p10"},
    };
    for (const auto& e : kErrors) {
        const std::string error = ParseY4mHeader(e.parameters, &h);
        EXPECT_NE(error.find(e.message), std::string::npos) << e.parameters << "\nerror: " << error;
    }
}

TEST(ZantScaleY4m, HeaderLinesAndFrameLines)
{
    Y4mHeader h;
    h.width = 1280;
    h.height = 720;
    h.rate = Ratio{30000, 1001};
    h.pixelAspect = Ratio{32, 27};
    h.interlacing = 'b';
    // The tags are written in a fixed order, whatever order they were read in, and the line
    // includes its newline. Extensions follow the C tag in the order of the list.
    EXPECT_EQ(Y4mHeaderLine(h), "YUV4MPEG2 W1280 H720 F30000:1001 Ib A32:27 C422\n");
    h.extensions = {"XCOLORRANGE=FULL", "XZANT=1"};
    EXPECT_EQ(Y4mHeaderLine(h), "YUV4MPEG2 W1280 H720 F30000:1001 Ib A32:27 C422 XCOLORRANGE=FULL XZANT=1\n");
    Y4mHeader back;
    const std::string line = Y4mHeaderLine(h);
    ASSERT_EQ(line.compare(0, kY4mSignatureLength, kY4mSignature), 0);
    // Only the text between the signature and the newline goes to the parser, hence the extra 1
    // taken off the length.
    ASSERT_EQ(ParseY4mHeader(line.substr(kY4mSignatureLength, line.size() - kY4mSignatureLength - 1), &back), "");
    EXPECT_EQ(back.interlacing, 'b');
    EXPECT_EQ(back.pixelAspect.num, 32u);

    EXPECT_TRUE(IsY4mFrameLine("FRAME"));
    EXPECT_TRUE(IsY4mFrameLine("FRAME Ixyz XFOO=1"));  // its parameters are ignored
    // FRAME has to be the whole line or be followed by a space, so a longer word that merely
    // starts with it is refused.
    EXPECT_FALSE(IsY4mFrameLine("FRAMES"));
    EXPECT_FALSE(IsY4mFrameLine("FRAM"));
    EXPECT_FALSE(IsY4mFrameLine(""));
}

TEST(ZantScaleY4m, PlanarFramesPackToYuy2AndBack)
{
    // 4x2: the Y plane 0..7, U 100..103, V 200..203.
    const std::vector<uint8_t> planar = {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 200, 201, 202, 203};
    ASSERT_EQ(Planar422Bytes(4, 2), planar.size());
    // 15 luma bytes, and two chroma planes of 3 columns by 3 rows, 18 bytes, make 33.
    EXPECT_EQ(Planar422Bytes(5, 3), size_t(5 * 3 + 2 * 3 * 3));  // odd widths round the chroma up
    std::vector<uint8_t> yuy2(16);
    Planar422ToYuy2(planar.data(), 4, 2, yuy2.data());
    // Each pair of pixels takes two luma bytes and one byte from each chroma plane. Chroma is
    // halved across but not down, so the second row starts with luma 4 and its own chroma, 102 and
    // 202.
    EXPECT_EQ(yuy2, (std::vector<uint8_t>{0, 100, 1, 200, 2, 101, 3, 201, 4, 102, 5, 202, 6, 103, 7, 203}));
    std::vector<uint8_t> back(16);
    // Packing only moves bytes, so with an even width the way back must give the planes exactly,
    // with no tolerance.
    Yuy2ToPlanar422(yuy2.data(), 4, 2, back.data());
    EXPECT_EQ(back, planar);
}

}  // namespace
}  // namespace zscale
