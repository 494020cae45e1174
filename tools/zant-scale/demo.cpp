// SPDX-License-Identifier: BSD-2-Clause

#include "demo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "output_file.h"
#include "report.h"
#include "scaler.h"

namespace zscale {
namespace {

// Draws a test picture, scales it once for each pairing of algorithm and plan, and writes the
// source, the results and a labelled sheet of them as PNG files. RunDemo lists the output paths
// and has them checked, then converts the picture to YUY2 for the scaler and turns each scaled
// frame back to RGB. A shared counter picks the path for each write, so images must be written in
// the order the paths were listed.
constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 480;

// The last three numbers go unchanged into ScaleSettings. A title may end in a note in
// parentheses, which the printed list keeps and Caption cuts off.
struct DemoPlan {
    const char* file;   // name part of the PNG
    const char* title;  // as the contact sheet's columns are listed
    int32_t width, height;
    uint32_t stretch, linearPercent, maxBorder;
};

// A 4:3 picture into 16:9 frames (the first four) and into a square one.
constexpr DemoPlan kPlans[] = {
    {"pillarbox", "pillarbox", 960, 540, 0, 100, 0},
    {"stretch50", "stretch 50", 960, 540, 50, 100, 0},
    {"fullstretch", "full stretch", 960, 540, 100, 100, 0},
    {"panorama", "panorama (linear 50%, no border)", 960, 540, 0, 50, 0},
    {"letterbox", "letterbox", 540, 540, 0, 100, 0},
};

struct DemoAlgorithm {
    const char* name;
    int32_t id;
};
constexpr DemoAlgorithm kAlgorithms[] = {{"linear", SCALING_LINEAR}, {"cubic", SCALING_CUBIC}};

// Both ranges leave out their end, so neighbouring rectangles can share an edge value without
// overlapping.
void Fill(RgbImage& image, int x0, int y0, int x1, int y1, Rgb c)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) image.Set(x, y, c);
}

// "LINEAR  STRETCH 50": the contact sheet's font has capitals only.
std::string Caption(const std::string& algorithm, const std::string& plan)
{
    // Without a " (" find gives npos and substr keeps the whole title; "panorama (linear 50%, no
    // border)" becomes "panorama".
    std::string caption = algorithm + "  " + plan.substr(0, plan.find(" ("));
    for (char& c : caption) c = char(std::toupper(static_cast<unsigned char>(c)));
    return caption;
}

std::string Path(const std::string& dir, const std::string& file)
{
    std::error_code ignored;
    const std::filesystem::path path = std::filesystem::path(dir) / file;
    // absolute() gives an empty path when it fails; the path as given is then used, so a failure
    // here does not stop the run.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return (absolute.empty() ? path : absolute).string();
}

}  // namespace

RgbImage MakeDemoPicture(int width, int height)
{
    RgbImage image(width, height);
    // For a height of 480 the bars take rows 0 to 143, the grid 144 to 383 and the ramp the rest.
    const int barsEnd = height * 3 / 10;
    const int rampStart = height * 8 / 10;

    // 75% colour bars.
    static const Rgb kBars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    // Computing both edges from i leaves no gap: at width 640 they fall at 0, 91, 182, 274 and so
    // on, and the last is the width itself.
    for (int i = 0; i < 7; ++i) Fill(image, width * i / 7, 0, width * (i + 1) / 7, barsEnd, kBars[i]);

    // A grid centred on the picture, square cells of a twelfth of the height.
    Fill(image, 0, barsEnd, width, rampStart, Rgb{64, 64, 64});
    // The floor of 2 keeps the remainders below from dividing by zero when the height is under 12.
    const int cell = std::max(2, height / 12);
    for (int y = barsEnd; y < rampStart; ++y)
        for (int x = 0; x < width; ++x) {
            // C++ remainders keep the sign of the dividend, so the cell is added to bring pixels
            // left of the centre into 0..cell-1: with x 319, width 640 and cell 40, -1 becomes 39.
            const int gx = ((x - width / 2) % cell + cell) % cell;
            const int gy = ((y - height / 2) % cell + cell) % cell;
            if (gx < 2 || gy < 2) image.Set(x, y, Rgb{160, 160, 160});
        }

    // Black to white.
    for (int x = 0; x < width; ++x) {
        const uint8_t level = uint8_t(width > 1 ? x * 255 / (width - 1) : 0);
        Fill(image, x, rampStart, x + 1, height, Rgb{level, level, level});
    }

    // A ring four pixels wide about the centre.
    const double radius = height * 0.42;
    // Drawn last so that it lies over the rest: at height 480 the radius is 201.6, which reaches
    // into the bars, the grid and the ramp.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0);
            if (std::fabs(d - radius) <= 2.0) image.Set(x, y, Rgb{255, 255, 255});
        }
    return image;
}

int RunDemo(const std::string& dir, Replace replace)
{
    // Every file is checked before any is written.
    std::vector<OutputPath> files{{"--demo", Path(dir, "source.png")}};
    // This nesting, algorithms outside and plans inside, must match the scaling loop below, or
    // results land under the wrong names. With the source and the sheet it makes twelve paths.
    for (const DemoAlgorithm& algorithm : kAlgorithms)
        for (const DemoPlan& plan : kPlans)
            files.push_back({"--demo", Path(dir, std::string(algorithm.name) + "-" + plan.file + ".png")});
    files.push_back({"--demo", Path(dir, "contact-sheet.png")});
    if (const std::string refused = CheckOutputs(nullptr, files, replace); !refused.empty()) return Fail(refused);

    // The folder is made only after the check, so a refused run does not create it. A folder that
    // exists already sets no error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Fail("cannot make the folder '" + dir + "': " + ec.message());

    const RgbImage picture = MakeDemoPicture(kSourceWidth, kSourceHeight);
    const std::vector<uint8_t> source = RgbToYuy2(picture);
    size_t written = 0;  // files[written] is the next
    auto write = [&](const RgbImage& image) {
        OutputFile file;
        std::string error = file.Open(files[written].path);
        if (error.empty()) error = WritePng(file.File(), file.Name(), image);
        if (error.empty()) error = file.Commit();
        if (!error.empty()) return Fail(error);
        ++written;
        return 0;
    };
    // What the sheet shows is the YUY2 source, after its chroma subsampling.
    if (write(Yuy2ToRgb(source.data(), kSourceWidth, kSourceHeight, 2 * kSourceWidth))) return 1;

    std::vector<std::vector<RgbImage>> results;
    for (const DemoAlgorithm& algorithm : kAlgorithms) {
        results.emplace_back();
        for (const DemoPlan& plan : kPlans) {
            ScaleSettings settings;
            settings.inputWidth = kSourceWidth;
            settings.inputHeight = kSourceHeight;
            settings.outputWidth = plan.width;
            settings.outputHeight = plan.height;
            settings.algorithm = algorithm.id;
            settings.stretchPercent = plan.stretch;
            settings.linearPercent = plan.linearPercent;
            settings.maxBorder = plan.maxBorder;
            Scaler scaler;
            const std::string refused = scaler.Configure(settings);
            if (!refused.empty()) return Fail(refused);
            std::vector<uint8_t> output(scaler.OutputFrameBytes());
            if (scaler.Scale(source.data(), output.data()) != S_OK)
                return Fail(std::string("the library did not scale the ") + plan.title + " frame");
            results.back().push_back(Yuy2ToRgb(output.data(), plan.width, plan.height, 2 * size_t(plan.width)));
            if (write(results.back().back())) return 1;
        }
    }

    // The cells point into results, so they are built only once it has stopped growing; adding
    // images later could move them and leave the pointers dangling.
    std::vector<std::vector<SheetCell>> rows;
    for (size_t a = 0; a < results.size(); ++a) {
        rows.emplace_back();
        for (size_t i = 0; i < results[a].size(); ++i)
            rows.back().push_back(SheetCell{&results[a][i], Caption(kAlgorithms[a].name, kPlans[i].title)});
    }
    if (write(ContactSheet(rows, 16))) return 1;

    std::printf("zant-scale demo: a %dx%d test picture (4:3, square pixels) scaled into 16:9 frames of 960x540\n"
                "and a square frame of 540x540, with both algorithms.\n\n",
                kSourceWidth, kSourceHeight);
    for (const OutputPath& file : files) std::printf("  %s\n", file.path.c_str());
    std::printf("\nThe contact sheet (%s) has a row per algorithm (linear, cubic) and a column per plan:",
                files.back().path.c_str());
    const char* separator = " ";
    for (const DemoPlan& plan : kPlans) {
        std::printf("%s%s", separator, plan.title);
        separator = ", ";
    }
    std::printf(".\nThe cubic scaler has no panorama mapping: in the panorama plan it fills the same borderless\n"
                "area uniformly, as full stretch does.\n");
    return 0;
}

}  // namespace zscale
