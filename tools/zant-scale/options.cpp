#include "options.h"

#include <charconv>
#include <limits>

namespace zscale {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// A decimal number without sign or anything after it, within lo..hi.
bool ParseNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && stop == end && *value >= lo && *value <= hi;
}

// "AxB" for sizes, "A:B" for aspect ratios: two positive numbers.
bool ParsePair(const std::string& text, char separator, int64_t* a, int64_t* b)
{
    const size_t at = text.find(separator);
    return at != std::string::npos && ParseNumber(text.substr(0, at), 1, kInt32Max, a) &&
           ParseNumber(text.substr(at + 1), 1, kInt32Max, b);
}

}  // namespace

std::string UsageText()
{
    return "usage: zant-scale --input-size WxH [options] [INPUT]\n"
           "       zant-scale --demo DIR\n"
           "\n"
           "Scales raw packed YUY2 frames (bytes Y0 U Y1 V per pixel pair, rows packed) from INPUT,\n"
           "or standard input when INPUT is - or missing, and writes raw YUY2 frames.\n"
           "\n"
           "  --input-size WxH        size of the input frames (required)\n"
           "  --output-size WxH       size of the output frames (default: the input size)\n"
           "  --source-aspect X:Y     display aspect of the input (default: W:H, square pixels)\n"
           "  --output-aspect X:Y     display aspect of the output (default: W:H, square pixels)\n"
           "  --algorithm NAME        linear (default) or cubic\n"
           "  --stretch PERCENT       0..100: how far a narrower picture is stretched to the width (default 0)\n"
           "  --linear-percent PERCENT  0..100: the undistorted middle of a panorama widening;\n"
           "                          100 (default) turns the panorama off\n"
           "  --max-border PIXELS     the widest side border left before a panorama widening (default 0)\n"
           "  --frames N              scale at most N frames\n"
           "  -o FILE                 write the frames to FILE (default: standard output, unless --png)\n"
           "  --png FILE              write one scaled frame as a PNG (BT.601, limited range)\n"
           "  --png-frame N           the frame --png writes, counted from 0 (default 0)\n"
           "  --demo DIR              scale a built-in picture through every plan with both algorithms\n"
           "                          and write PNGs and a contact sheet into DIR\n"
           "  --help                  this text\n"
           "  --version               the version\n"
           "\n"
           "Exit status: 0 done, 1 a frame could not be read, scaled or written, or the library\n"
           "refused the configuration, 2 a bad command line.\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    Options& o = parsed.options;
    bool haveInput = false, haveInputSize = false, otherThanDemo = false;
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (name.size() > 2 && name.compare(0, 2, "--") == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                inlineValue = true;
            }
        }
        if (name == "--help") { o.help = true; continue; }
        if (name == "--version") { o.version = true; continue; }
        if (name == "-" || name.empty() || name[0] != '-') {
            if (haveInput) return fail("more than one input: '" + o.input + "' and '" + name + "'");
            o.input = name;
            haveInput = true;
            otherThanDemo = true;
            continue;
        }

        static const char* const kWithValue[] = {"--input-size", "--output-size", "--source-aspect",
                                                 "--output-aspect", "--algorithm", "--stretch",
                                                 "--linear-percent", "--max-border", "--frames", "-o",
                                                 "--png", "--png-frame", "--demo"};
        bool known = false;
        for (const char* option : kWithValue) known = known || name == option;
        if (!known) return fail("unknown option '" + name + "'");
        if (!inlineValue) {
            if (i + 1 == args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        if (name != "--demo") otherThanDemo = true;

        int64_t a = 0, b = 0;
        ScaleSettings& s = o.settings;
        if (name == "--input-size" || name == "--output-size") {
            if (!ParsePair(value, 'x', &a, &b)) return fail(name + " wants WIDTHxHEIGHT, got '" + value + "'");
            (name == "--input-size" ? s.inputWidth : s.outputWidth) = int32_t(a);
            (name == "--input-size" ? s.inputHeight : s.outputHeight) = int32_t(b);
            haveInputSize = haveInputSize || name == "--input-size";
        } else if (name == "--source-aspect" || name == "--output-aspect") {
            if (!ParsePair(value, ':', &a, &b) || a > UINT32_MAX || b > UINT32_MAX)
                return fail(name + " wants X:Y, two positive numbers, got '" + value + "'");
            (name == "--source-aspect" ? s.sourceAspectX : s.outputAspectX) = uint32_t(a);
            (name == "--source-aspect" ? s.sourceAspectY : s.outputAspectY) = uint32_t(b);
        } else if (name == "--algorithm") {
            if (value == "linear") s.algorithm = SCALING_LINEAR;
            else if (value == "cubic") s.algorithm = SCALING_CUBIC;
            else return fail("--algorithm wants linear or cubic, got '" + value + "'");
        } else if (name == "--stretch" || name == "--linear-percent") {
            if (!ParseNumber(value, 0, 100, &a))
                return fail(name + " wants a percentage 0..100, got '" + value + "'");
            (name == "--stretch" ? s.stretchPercent : s.linearPercent) = uint32_t(a);
        } else if (name == "--max-border") {
            if (!ParseNumber(value, 0, kInt32Max, &a))
                return fail("--max-border wants a pixel count, got '" + value + "'");
            s.maxBorder = uint32_t(a);
        } else if (name == "--frames" || name == "--png-frame") {
            if (!ParseNumber(value, 0, std::numeric_limits<int64_t>::max(), &a))
                return fail(name + " wants a frame count, got '" + value + "'");
            (name == "--frames" ? o.frames : o.pngFrame) = a;
        } else if (name == "-o" || name == "--png" || name == "--demo") {
            if (value.empty()) return fail(name + " needs a file name");
            if (name == "-o") {
                o.output = value == "-" ? std::string() : value;
                o.outputGiven = true;
            } else {
                (name == "--png" ? o.png : o.demoDir) = value;
            }
        }
    }

    if (o.help || o.version) return parsed;
    if (!o.demoDir.empty()) {
        if (otherThanDemo) return fail("--demo takes no other options");
        return parsed;
    }
    if (!haveInputSize) return fail("--input-size WxH is required (the input is raw frames)");
    if (o.png.empty() && o.pngFrame != 0) return fail("--png-frame needs --png FILE");
    return parsed;
}

}  // namespace zscale
