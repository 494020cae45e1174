// SPDX-License-Identifier: BSD-2-Clause

#include "options.h"

#include <cctype>
#include <limits>

#include "number.h"

namespace zscale {
namespace {

// Turns the command-line arguments into an Options value or an error message, without touching a
// file. ParseOptions walks the arguments once from left to right, checks the form of each value
// and stores it, and looks at combinations of options only after the last one, so their order does
// not matter there. Limits that depend on the scaling itself, such as an even output width, are
// not tested here. UsageText holds the help, and Y4mOutput derives the stream format from the flag
// and the file name.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Case aside: "clip.Y4M" is YUV4MPEG2 as well.
bool EndsWith(const std::string& text, const std::string& tail)
{
    // Must come first: the subtraction in the loop is unsigned and would wrap for a text shorter
    // than the tail.
    if (text.size() < tail.size()) return false;
    // Only the text is lowered, so the tail has to be passed in lower case.
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

}  // namespace

// Standard output is kept as an empty name, which cannot match the suffix, so there only --y4m
// selects YUV4MPEG2.
bool Options::Y4mOutput() const { return y4mFlag || EndsWith(output, ".y4m"); }

// The text repeats option names, ranges and defaults that live in ParseOptions and in the members
// of Options. Nothing ties the two together, so a change there needs the same change here.
std::string UsageText()
{
    return "usage: zant-scale [options] [INPUT]\n"
           "       zant-scale --demo DIR\n"
           "\n"
           "Scales video frames with the zantvideoscaling library. INPUT (standard input when it is - or\n"
           "missing) is a YUV4MPEG2 stream of 4:2:2 planar frames (ffmpeg: -f yuv4mpegpipe -pix_fmt yuv422p),\n"
           "which gives its own size, frame rate and pixel aspect, or raw packed YUY2 frames (bytes Y0 U Y1 V\n"
           "per pixel pair, rows packed), whose size --input-size gives. The scaled frames go to -o FILE or\n"
           "standard output: YUV4MPEG2 4:2:2 planar to a FILE named *.y4m or with --y4m, raw YUY2 otherwise.\n"
           "\n"
           "How the picture fills the output frame, from the two display aspects:\n"
           "  letterbox  the picture is as wide as the output display or wider: it takes the full width,\n"
           "             with equal black bars above and below (together an even number of lines).\n"
           "  pillarbox  it is narrower: it keeps its aspect, with equal black bars left and right (together\n"
           "             a multiple of 16 pixels, rounded to the nearest).\n"
           "  stretch    narrower, with --stretch P: the picture is widened P% of the way from its own\n"
           "             aspect to the full width (100: no bars, the picture distorted).\n"
           "  panorama   narrower, with --linear-percent below 100 and side bars that would be wider than\n"
           "             --max-border: the picture is widened until only --max-border is left, its middle\n"
           "             at its own scale and its sides more and more towards the edges (the cubic\n"
           "             algorithm fills the same area uniformly).\n"
           "\n"
           "Interlaced frames (YUV4MPEG2 It or Ib, raw input with --interlace) are scaled field by field:\n"
           "each field as a picture of half the frame's height, at the frame's display aspects, into every\n"
           "other output row. This needs an even input height and an even output height of at least 32.\n"
           "In letterbox each bar is then twice a field's bar, an even number of rows (a multiple of 4 in\n"
           "all), up to 2 rows from the whole frame's: 16:9 into 720x480 of square pixels has bars of 37\n"
           "rows around 406 progressive, of 38 around 404 by fields. Im (interlacing frame by frame) is\n"
           "refused; I? and no I tag are progressive.\n"
           "\n"
           "  --input-size WxH        size of raw input frames (required for them; a YUV4MPEG2 input's own\n"
           "                          size must match it when it is given)\n"
           "  --output-size WxH       size of the output frames, width even, 16..4000 (default: the input size)\n"
           "  --source-aspect X:Y     display aspect of the input picture, X:Y, X/Y or a decimal (taken as\n"
           "                          the nearest fraction of terms up to 255, as ffmpeg's -aspect; default:\n"
           "                          from the YUV4MPEG2 pixel aspect, square pixels when unknown or raw)\n"
           "  --source-par N:D        or its pixel aspect (ffmpeg's SAR): the display aspect is W*N:H*D\n"
           "  --output-aspect X:Y     display aspect of the output frame, as above (default: square pixels)\n"
           "  --output-par N:D        or its pixel aspect\n"
           "  --algorithm NAME        linear (default, two-tap) or cubic (four-tap B-spline)\n"
           "  --stretch PERCENT       0..100 (default 0), see stretch above; only matters when the picture is\n"
           "                          narrower than the frame\n"
           "  --linear-percent PERCENT  0..100: the middle of a panorama kept at the picture's own scale,\n"
           "                          as a share of the width it would take; 100 (default): no panorama\n"
           "  --max-border PIXELS     the total of both side bars allowed (default 0): wider ones make a\n"
           "                          panorama that leaves this much, rounded to the nearest multiple of 16\n"
           "                          (a remainder of 8 rounds up); only matters with --linear-percent below 100\n"
           "  --rate N/D              frame rate of raw input, written into a YUV4MPEG2 output (default 25)\n"
           "  --interlace tff|bff     raw input is interlaced, top or bottom field first: scaled by fields,\n"
           "                          written into a YUV4MPEG2 output as It or Ib (default: progressive, Ip)\n"
           "  --frames N              scale at most N frames\n"
           "  -o FILE                 write the frames to FILE (default: standard output, unless --png\n"
           "                          without --y4m)\n"
           "  --y4m                   write YUV4MPEG2 whatever the output's name\n"
           "  -y                      replace an existing output file, also by the whole frames of a run\n"
           "                          cut short\n"
           "  -n                      never replace one: an existing output file is an error\n"
           "  --png FILE              write one scaled frame as a PNG (BT.601, limited range unless the\n"
           "                          YUV4MPEG2 input says XCOLORRANGE=FULL)\n"
           "  --png-frame N           the frame --png writes, counted from 0 (default 0)\n"
           "  --demo DIR              scale a built-in picture through every plan with both algorithms\n"
           "                          and write PNGs and a contact sheet into DIR (-y, -n as above)\n"
           "  -h, --help              this text\n"
           "  --version               the version\n"
           "\n"
           "A YUV4MPEG2 output has the output size and the pixel aspect of the output aspect; it copies\n"
           "a YUV4MPEG2 input's rate, its I tag and every X tag (XCOLORRANGE among them) as they are.\n"
           "\n"
           "An existing output file (-o or --png) is replaced only with -y, and never when it is the input;\n"
           "paths are compared after the links of their last part (a link to a missing file is refused).\n"
           "A file is written under a temporary name beside it and takes its name when the run ends.\n"
           "An input that fails after whole frames (a cut frame, a bad FRAME line, a read error) keeps\n"
           "them, with status 1. SIGINT, SIGTERM or SIGHUP stop the run: the whole frames so far are kept\n"
           "(with -y they replace an earlier file), then the signal ends the process; a second signal, or\n"
           "SIGPIPE or SIGQUIT, ends it at once and leaves no part of a file. A run without a whole frame\n"
           "writes no file (an empty input: the warning \"no frames\", status 0), and a failed write leaves\n"
           "any earlier file as it was.\n"
           "\n"
           "Exit status: 0 done; 1 a failure of the input or an output (the library refuses what the\n"
           "input's header says, a file cannot be read or written, an output is refused); 2 a job refused\n"
           "before any frame is read because of the command line (a bad option or value, or sizes, aspects\n"
           "or settings given there that the library refuses).\n";
}

// On failure the options parsed up to that point come back along with the message, so callers have
// to look at the error before using them. An option given twice keeps its last value, except that
// a second input and a mix of -y and -n are refused.
ParsedOptions ParseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    Options& o = parsed.options;
    // The input needs a flag of its own because its default is already "-": without it an explicit
    // "-" followed by a file name would go unnoticed. The other flag records anything that --demo
    // does not accept beside it.
    bool haveInput = false, otherThanDemo = false;
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    // Counted by index because an option with a separate value also takes the next argument.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Only long options take the "--name=value" form; "-o=file" is not split and ends as an
        // unknown option. The cut is at the first '=', so a value may contain further ones:
        // "--png=a=b.png" names the file "a=b.png".
        if (name.size() > 2 && name.compare(0, 2, "--") == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                // Tells an empty value from a missing one: "--png=" has an empty value and is
                // refused below, while "--png" takes the next argument.
                inlineValue = true;
            }
        }
        // Parsing goes on after --help and --version, so a bad argument later in the line is still
        // reported as an error.
        if (name == "--help" || name == "-h") { o.help = true; continue; }
        if (name == "--version") { o.version = true; continue; }
        if (name == "-y" || name == "-n" || name == "--y4m") {
            if (name == "--y4m") {
                o.y4mFlag = true;
            } else {
                const Replace replace = name == "-y" ? Replace::Always : Replace::Never;
                // Replace::Ask stands for neither given yet. Repeating the same flag is accepted;
                // only the opposite one is refused.
                if (o.replace != Replace::Ask && o.replace != replace) return fail("give -y or -n, not both");
                o.replace = replace;
            }
            // -y and -n leave the flag alone, because the demo accepts them too.
            otherThanDemo = otherThanDemo || name == "--y4m";
            continue;
        }
        // A lone "-" is an input name, not an option, so it has to be let through before the test
        // for a leading dash.
        if (name == "-" || name.empty() || name[0] != '-') {
            if (haveInput) return fail("more than one input: '" + o.input + "' and '" + name + "'");
            o.input = name;
            haveInput = true;
            otherThanDemo = true;
            continue;
        }

        // An option that takes a value has to be listed here and also have a branch below. Without
        // the entry it is refused as unknown; without the branch its value would be read and
        // dropped with no message.
        static const char* const kWithValue[] = {"--input-size", "--output-size", "--source-aspect",
                                                 "--output-aspect", "--source-par", "--output-par",
                                                 "--algorithm", "--stretch", "--linear-percent",
                                                 "--max-border", "--rate", "--interlace", "--frames", "-o",
                                                 "--png", "--png-frame", "--demo"};
        bool known = false;
        for (const char* option : kWithValue) known = known || name == option;
        if (!known) return fail("unknown option '" + name + "'");
        if (!inlineValue) {
            if (i + 1 == args.size()) return fail(name + " needs a value");
            // The next argument is taken whatever it looks like, which lets "-o -" work; it also
            // means that "-o -y" names a file "-y".
            value = args[++i];
        }
        if (name != "--demo") otherThanDemo = true;

        // Parsed as 64-bit numbers. ParsePair allows at most 2^31-1, so the narrowing casts below
        // lose nothing.
        int64_t a = 0, b = 0;
        ScaleSettings& s = o.settings;
        if (name == "--input-size" || name == "--output-size") {
            // Only the form and a minimum of 1 are tested: "961x540" passes here although the
            // output width has to be even.
            if (!ParsePair(value, 'x', 1, &a, &b)) return fail(name + " wants WIDTHxHEIGHT, got '" + value + "'");
            (name == "--input-size" ? s.inputWidth : s.outputWidth) = int32_t(a);
            (name == "--input-size" ? s.inputHeight : s.outputHeight) = int32_t(b);
            // Remembered apart from the numbers so that a size given for an input can be told from
            // the default. A later --output-size leaves it set.
            o.inputSizeGiven = o.inputSizeGiven || name == "--input-size";
        } else if (name == "--source-aspect" || name == "--output-aspect") {
            Ratio aspect;
            if (!ParseDisplayAspect(value, &aspect))
                return fail(name + " wants X:Y or X/Y (two positive numbers) or a decimal within 1/255..255, got '" +
                            value + "'");
            (name == "--source-aspect" ? s.sourceAspectX : s.outputAspectX) = aspect.num;
            (name == "--source-aspect" ? s.sourceAspectY : s.outputAspectY) = aspect.den;
        } else if (name == "--source-par" || name == "--output-par") {
            // The minimum of 1 keeps 0:0 free to mean that no pixel aspect was given, and rules
            // out a zero denominator.
            if (!ParsePair(value, ':', 1, &a, &b))
                return fail(name + " wants N:D, two positive numbers, got '" + value + "'");
            (name == "--source-par" ? o.sourcePar : o.outputPar) = Ratio{uint32_t(a), uint32_t(b)};
        } else if (name == "--rate") {
            // A plain number gets a denominator of 1, so "25" is parsed as "25/1", while
            // "30000/1001" goes through as it is.
            if (!ParsePair(value.find('/') == std::string::npos ? value + "/1" : value, '/', 1, &a, &b))
                return fail("--rate wants N/D or N, positive numbers, got '" + value + "'");
            o.rate = Ratio{uint32_t(a), uint32_t(b)};
        } else if (name == "--interlace") {
            if (value == "tff") o.interlace = 't';
            else if (value == "bff") o.interlace = 'b';
            else return fail("--interlace wants tff or bff (top or bottom field first), got '" + value + "'");
        } else if (name == "--algorithm") {
            if (value == "linear") s.algorithm = SCALING_LINEAR;
            else if (value == "cubic") s.algorithm = SCALING_CUBIC;
            else return fail("--algorithm wants linear or cubic, got '" + value + "'");
        } else if (name == "--stretch" || name == "--linear-percent") {
            if (!ParseNumber(value, 0, 100, &a))
                return fail(name + " wants a percentage 0..100, got '" + value + "'");
            (name == "--stretch" ? s.stretchPercent : s.linearPercent) = uint32_t(a);
        } else if (name == "--max-border") {
            // The upper limit is that of int32_t, so the value fits the unsigned 32-bit setting
            // with room to spare.
            if (!ParseNumber(value, 0, kInt32Max, &a))
                return fail("--max-border wants a pixel count, got '" + value + "'");
            s.maxBorder = uint32_t(a);
        } else if (name == "--frames" || name == "--png-frame") {
            // Zero is accepted for both. The default of -1 for --frames, meaning no limit, cannot
            // be typed, since ParseNumber takes no sign.
            if (!ParseNumber(value, 0, std::numeric_limits<int64_t>::max(), &a))
                return fail(name + " wants a frame count, got '" + value + "'");
            (name == "--frames" ? o.frames : o.pngFrame) = a;
        } else if (name == "-o" || name == "--png" || name == "--demo") {
            // An empty string already has a meaning in these members: standard output, no snapshot
            // or no demo. Storing one would silently turn the option off.
            if (value.empty()) return fail(name + " needs a file name");
            if (name == "-o") {
                // "-" becomes the empty name that stands for standard output. outputGiven keeps
                // the request itself, so "-o - --png a.png" writes the stream as well as the
                // picture, where --png alone writes only the picture.
                o.output = value == "-" ? std::string() : value;
                o.outputGiven = true;
            } else {
                (name == "--png" ? o.png : o.demoDir) = value;
            }
        }
    }

    // Help and version come before the checks on combinations, so "--help --demo DIR --y4m" is not
    // an error.
    if (o.help || o.version) return parsed;
    if (!o.demoDir.empty()) {
        // Tested after the loop, so an option is refused whether it stands before or after --demo.
        if (otherThanDemo) return fail("--demo takes no other options but -y or -n");
        return parsed;
    }
    // A display aspect and a pixel aspect describe the same thing in two ways, so one would have
    // to override the other. A zero aspect term means that the option was not given.
    if (o.settings.sourceAspectX != 0 && o.sourcePar.Given())
        return fail("give --source-aspect or --source-par, not both");
    if (o.settings.outputAspectX != 0 && o.outputPar.Given())
        return fail("give --output-aspect or --output-par, not both");
    // Compared with the default, so an explicit "--png-frame 0" without --png passes.
    if (o.png.empty() && o.pngFrame != 0) return fail("--png-frame needs --png FILE");
    return parsed;
}

}  // namespace zscale
