// SPDX-License-Identifier: BSD-2-Clause

#include "cli.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "demo.h"
#include "options.h"
#include "report.h"
#include "stream.h"

#ifndef ZANT_SCALE_VERSION
// Used only when the build defines no version; a replacement must also be a C string, since it is
// printed through %s.
#  define ZANT_SCALE_VERSION "unknown"
#endif

namespace zscale {

// Returns exit status 1, so a caller can report and return in one statement.
int Fail(const std::string& message)
{
    // The message is an argument, not the format, so a percent sign in it prints literally.
    std::fprintf(stderr, "zant-scale: %s\n", message.c_str());
    return 1;
}

// Status 2 tells a bad command line from the failures that return 1.
int FailCommandLine(const std::string& message)
{
    std::fprintf(stderr, "zant-scale: %s\n(zant-scale --help lists the options)\n", message.c_str());
    return 2;
}

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// Only exactly 1 stays singular: 0 gives "0 frames". The noun must form its plural with a plain s.
std::string Count(int64_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

namespace {

int Run(int argc, char** argv)
{
    // Skips the program name, so argc must be at least 1.
    const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return FailCommandLine(parsed.error);
    const Options& options = parsed.options;
    // Help wins over version, and both over any work.
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("zant-scale %s\n", ZANT_SCALE_VERSION);
        return 0;
    }
    if (!options.demoDir.empty()) return RunDemo(options.demoDir, options.replace);
    return RunStream(options);
}

}  // namespace

int Main(int argc, char** argv)
{
    // The frame buffers report their own allocation failures; this catches
    // the small allocations, after the outputs' temporaries are gone.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
}

}  // namespace zscale
