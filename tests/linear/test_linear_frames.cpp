// SPDX-License-Identifier: BSD-2-Clause
// Whole frames through ProcessFrame with SCALING_LINEAR: every plan and every
// path, the SSE2 forms against the scalar ones, sources against protected pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "guarded_buffer.h"
#include "kernel_check.h"
#include "linear/linear_helpers.h"
#include "linear/linear_kernels.h"

namespace zant::test {
namespace {

constexpr uint8_t kCanary = 0xA5;
constexpr int32_t kPadding = 8;  // bytes past the last pixel of each output row

// Pattern source: Y(r, p) = 5p + 3r, U(r, m) = 7m + r, V(r, m) = 255 - 3m - 2r, all mod 256.
void FillPattern(uint8_t* frame, int32_t width, int32_t height, int32_t stride)
{
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = frame + ptrdiff_t{r} * stride;
        for (int32_t p = 0; p < width; ++p) row[2 * p] = uint8_t(5 * p + 3 * r);
        for (int32_t m = 0; m < width / 2; ++m) {
            row[4 * m + 1] = uint8_t(7 * m + r);
            row[4 * m + 3] = uint8_t(255 - 3 * m - 2 * r);
        }
    }
}

void FillRandomBytes(uint8_t* bytes, size_t count, uint32_t seed)
{
    for (size_t k = 0; k < count; ++k) bytes[k] = uint8_t(Lcg16(seed) >> 8);
}

struct Placement {
    int32_t activeWidth, activeHeight, border, panorama;
};

struct Output {
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;
    Output(int32_t w, int32_t h)
        : width(w), height(h), stride(2 * w + kPadding), bytes(size_t(h) * size_t(2 * w + kPadding), kCanary)
    {
    }
    const uint8_t* Pixel(int32_t x, int32_t y) const { return bytes.data() + size_t(y) * size_t(stride) + 2 * size_t(x); }
};

// Scales one source frame (stride 2 * in_w, so the rows are dense) with the
// given CPU features; the source lies once against a protected page at its
// end and once at its start, and both runs must give the same output.
Output Scale(const LinearSetup& s, CpuFeatures cpu, void (*fill)(uint8_t*, int32_t, int32_t, int32_t), Placement* plan)
{
    const auto p = NewLinearProcessor(s, cpu);
    EXPECT_TRUE(p->TablesInPlace());
    if (plan) *plan = {p->m_nActiveWidth, p->m_nActiveHeight, p->m_nBorder, p->m_bPanorama};
    const int32_t stride = 2 * s.inW;
    const size_t bytes = size_t(s.inH) * size_t(stride);
    GuardedBuffer back(bytes);
    GuardedBuffer front(bytes, GuardedBuffer::kGuardStart);
    fill(back.data(), s.inW, s.inH, stride);
    std::memcpy(front.data(), back.data(), bytes);

    Output out(s.outW, s.outH), again(s.outW, s.outH);
    EXPECT_EQ(p->ProcessFrame(back.data(), out.bytes.data(), stride, out.stride), S_OK);
    EXPECT_EQ(p->ProcessFrame(front.data(), again.bytes.data(), stride, again.stride), S_OK);
    EXPECT_EQ(out.bytes, again.bytes);
    return out;
}

void RandomSource(uint8_t* frame, int32_t width, int32_t height, int32_t stride)
{
    FillRandomBytes(frame, size_t(height) * size_t(stride), uint32_t(width * 7919 + height));
}

// Outside the active area: black where the plan has a border, else untouched.
::testing::AssertionResult OutsideActiveArea(const Output& out, const Placement& plan)
{
    const bool sides = plan.activeWidth < out.width;
    const int32_t left = sides ? plan.border / 2 : 0;
    const int32_t top = sides ? 0 : plan.border / 2;
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* row = out.bytes.data() + size_t(y) * size_t(out.stride);
        for (int32_t x = 0; x < out.width + kPadding / 2; x += 2) {
            if (y >= top && y < top + plan.activeHeight && x >= left && x < left + plan.activeWidth) continue;
            const uint8_t* q = row + 2 * x;
            const bool ok = plan.border ? IsBlackPair(q) : std::all_of(q, q + 4, [](uint8_t b) { return b == kCanary; });
            if (!ok) return ::testing::AssertionFailure() << "pixel " << x << ", row " << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// --- every path and plan, with a pinned hash per path --------------------------

struct PathCase {
    const char* name;
    LinearSetup setup;
    Placement plan;
    uint8_t first[8];  // the first two macropixels of the active area's first row
    uint64_t hash;     // FNV-1a of the whole output frame (borders and row padding included)
};

// Worked first samples of the pattern source (Y = 5p, U = 7m, V = 255 - 3m on row 0):
//   fixed 640   Y_out(1) = (5 * 7 + 10 * 1 + 4) >> 3 = 6, U_out(0) = (0 * 15 + 7 * 1 + 8) >> 4 = 0,
//               V_out(0) = (255 * 15 + 252 + 8) >> 4 = 255
//   fixed 704   Y_out(1) = (5 * 43 + 10 * 1 + 22) / 44 = 5
//   horizontal  column 1: p = 719 * 4096 / 1279 = 2302, Y_out(1) = (5 * 2302 + 2048) >> 12 = 3
//   row copy    source row 0 itself
//   enlarging   column 1: fx = 41704 (63 * 65536 / 99), record (93, 163, 0, 0),
//               Y_out(1) = (5 * 163 / 2) >> 7 = 3

const PathCase kPaths[] = {
    // 720-to-640 with k = 2: rows 0, 2, 4, ... of the source.
    {"fixed 640", {720, 96, 640, 48, 1, 1, 1, 1}, {640, 48, 0, 0}, {0, 0, 6, 255, 11, 8, 17, 251}, 0xe38b80cabb5e7b25ull},
    {"fixed 704", {720, 96, 704, 96, 1, 1, 1, 1}, {704, 96, 0, 0}, {0, 0, 5, 255, 10, 7, 15, 252}, 0xe40e108b24141958ull},
    {"horizontal-only", {720, 48, 1280, 48, 1, 1, 1, 1}, {1280, 48, 0, 0}, {0, 0, 3, 255, 6, 3, 8, 254}, 0x2004e359d33c3ebbull},
    {"row-skipping copy", {720, 96, 720, 48, 1, 1, 1, 1}, {720, 48, 0, 0}, {0, 0, 5, 255, 10, 7, 15, 252}, 0x53f4aae7d54db9e5ull},
    {"general, enlarging", {64, 36, 100, 50, 1, 1, 1, 1}, {100, 50, 0, 0}, {0, 0, 3, 255, 6, 4, 9, 253}, 0xba9cf2c43996f818ull},
    // 180 x 120 at 4:3 into 480 x 270 at 16:9: natural width 360 (420 at stretch 50);
    // the side border is rounded to a multiple of 16.
    {"pillarbox", {180, 120, 480, 270, 4, 3, 16, 9}, {352, 270, 128, 0}, {0, 0, 2, 255, 5, 1, 7, 254}, 0x48d3537526dc0b21ull},
    {"stretch 50", {180, 120, 480, 270, 4, 3, 16, 9, 50}, {416, 270, 64, 0}, {0, 0, 2, 255, 4, 1, 6, 254}, 0xb61efa00ed11a0fbull},
    {"stretch 100", {180, 120, 480, 270, 4, 3, 16, 9, 100}, {480, 270, 0, 0}, {0, 0, 1, 255, 3, 0, 5, 254}, 0x2fcc6a21b742e7f6ull},
    {"panorama", {180, 120, 480, 270, 4, 3, 16, 9, 0, 50, 0}, {480, 270, 0, 1}, {0, 0, 1, 255, 2, 0, 3, 255}, 0xbd35684ab4ca505aull},
    // 16:9 into 4:3: picture height 90, 15 black lines above and below.
    {"letterbox", {180, 120, 180, 120, 16, 9, 4, 3}, {180, 90, 30, 0}, {0, 0, 5, 255, 10, 7, 15, 252}, 0x2f21501ed6484e2aull},
};

TEST(LinearFrames, EveryPathHasItsPinnedHash)
{
    for (const PathCase& c : kPaths) {
        Placement plan{};
        const Output out = Scale(c.setup, CpuFeatures{}, FillPattern, &plan);
        EXPECT_EQ(plan.activeWidth, c.plan.activeWidth) << c.name;
        EXPECT_EQ(plan.activeHeight, c.plan.activeHeight) << c.name;
        EXPECT_EQ(plan.border, c.plan.border) << c.name;
        EXPECT_EQ(plan.panorama, c.plan.panorama) << c.name;
        EXPECT_TRUE(OutsideActiveArea(out, plan)) << c.name;
        const bool sides = plan.activeWidth < out.width;
        const uint8_t* active = out.Pixel(sides ? plan.border / 2 : 0, sides ? 0 : plan.border / 2);
        EXPECT_EQ(std::vector<uint8_t>(active, active + 8), std::vector<uint8_t>(c.first, c.first + 8)) << c.name;
        EXPECT_EQ(Hash64(out.bytes.data(), out.bytes.size()), c.hash) << c.name << std::hex << " 0x"
                                                                      << Hash64(out.bytes.data(), out.bytes.size());
    }
}

// Equal sizes go to the general path and copy the source exactly.
TEST(LinearFrames, EqualSizesCopyExactly)
{
    for (const KernelForm& form : KernelForms()) {
        SCOPED_TRACE(form.name);
        const LinearSetup s{180, 120, 180, 120, 1, 1, 1, 1};
        const Output out = Scale(s, form.cpu, RandomSource, nullptr);
        std::vector<uint8_t> src(size_t(s.inH) * size_t(2 * s.inW));
        RandomSource(src.data(), s.inW, s.inH, 2 * s.inW);
        for (int32_t y = 0; y < s.inH; ++y)
            ASSERT_EQ(0, std::memcmp(out.Pixel(0, y), src.data() + size_t(y) * size_t(2 * s.inW), size_t(2 * s.inW))) << y;
    }
}

// Halving the height copies source rows 0, 2, 4, ... whole, including the last
// bytes of rows whose length is not a multiple of 16.
TEST(LinearFrames, RowSkippingCopiesEverySecondRow)
{
    for (const KernelForm& form : KernelForms()) {
        SCOPED_TRACE(form.name);
        const LinearSetup s{854, 480, 854, 240, 1, 1, 1, 1};
        const Output out = Scale(s, form.cpu, RandomSource, nullptr);
        std::vector<uint8_t> src(size_t(s.inH) * size_t(2 * s.inW));
        RandomSource(src.data(), s.inW, s.inH, 2 * s.inW);
        for (int32_t y = 0; y < 240; ++y)
            ASSERT_EQ(0, std::memcmp(out.Pixel(0, y), src.data() + size_t(2 * y) * size_t(2 * s.inW), 1708)) << y;
        EXPECT_TRUE(OutsideActiveArea(out, {854, 240, 0, 0}));
    }
}

// The fixed-ratio and row-skipping paths ignore the panorama flag: a panorama
// plan of their sizes gives the uniform picture.
TEST(LinearFrames, PanoramaPlansOfFixedSizesAreScaledUniformly)
{
    struct Case {
        LinearSetup panorama, uniform;
    };
    for (const Case& c : {Case{{720, 480, 640, 480, 4, 3, 16, 9, 0, 50, 0}, {720, 480, 640, 480, 1, 1, 1, 1}},
                          Case{{720, 576, 704, 576, 4, 3, 16, 9, 0, 50, 0}, {720, 576, 704, 576, 1, 1, 1, 1}},
                          Case{{720, 480, 720, 240, 4, 3, 16, 9, 0, 50, 0}, {720, 480, 720, 240, 1, 1, 1, 1}}}) {
        Placement plan{};
        const Output a = Scale(c.panorama, DetectCpu(), RandomSource, &plan);
        ASSERT_EQ(plan.panorama, 1) << c.panorama.outW;
        ASSERT_EQ(plan.activeWidth, c.panorama.outW);
        const Output b = Scale(c.uniform, DetectCpu(), RandomSource, nullptr);
        EXPECT_EQ(a.bytes, b.bytes) << c.panorama.outW << "x" << c.panorama.outH;
    }
}


// Every SIMD form this CPU runs against the scalar ones
// on whole frames, over plans that reach every path, active widths of every
// residue of the vector widths, the widths 854 and 718, odd column indices
// from c = 1 on, the last columns and rows, and panorama plans whose sizes
// send them to the fixed-ratio or copy paths.
TEST(LinearFrames, SimdMatchesScalar)
{
    std::vector<LinearSetup> setups = {
        {720, 480, 1440, 1080, 1, 1, 1, 1},        // general, enlarging
        {720, 480, 640, 480, 1, 1, 1, 1},          // 720 to 640, k = 1
        {720, 576, 704, 576, 1, 1, 1, 1},          // 720 to 704, k = 1
        {720, 576, 704, 288, 1, 1, 1, 1},          // 720 to 704, k = 2
        {720, 480, 640, 120, 1, 1, 1, 1},          // 720 to 640, k = 4
        {720, 480, 640, 360, 1, 1, 1, 1},          // general: 480 is no multiple of 360; c = 1
        {720, 576, 640, 480, 1, 1, 1, 1},          // general
        {720, 480, 720, 240, 1, 1, 1, 1},          // row-skipping copy
        {854, 480, 854, 240, 1, 1, 1, 1},          // copy, 1708-byte rows
        {720, 480, 1280, 480, 1, 1, 1, 1},         // horizontal-only
        {720, 480, 854, 480, 1, 1, 1, 1},          // horizontal-only, 854
        {1920, 1080, 1280, 720, 1, 1, 1, 1},       // general, reducing
        {3840, 64, 960, 16, 1, 1, 1, 1},           // general, reducing by 4
        {1920, 1080, 3840, 2160, 1, 1, 1, 1},      // general, streaming output, rows of every line offset
        {718, 333, 718, 500, 1, 1, 1, 1},          // general, unchanged width
        {720, 480, 1920, 1080, 4, 3, 16, 9},       // pillarbox
        {720, 480, 1920, 1080, 4, 3, 16, 9, 50},   // stretch 50
        {720, 480, 1920, 1080, 4, 3, 16, 9, 100},  // stretch 100
        {720, 480, 1920, 1080, 4, 3, 16, 9, 0, 50, 0},  // panorama
        {720, 480, 1920, 1080, 4, 3, 16, 9, 0, 99, 0},  // panorama, turning back
        {720, 480, 854, 480, 4, 3, 16, 9, 0, 50, 0},    // panorama, unchanged height
        {720, 480, 640, 480, 4, 3, 16, 9, 0, 50, 0},    // panorama sizes, 720 to 640
        {720, 480, 720, 240, 4, 3, 16, 9, 0, 50, 0},    // panorama sizes, row copy
        {720, 480, 720, 480, 16, 9, 4, 3},              // letterbox
        {1920, 1080, 1440, 1080, 16, 9, 4, 3},          // letterbox, streaming output and bars
        {4, 4, 16, 16, 1, 1, 1, 1},                     // the smallest source
        {32768, 4, 16, 16, 1, 1, 1, 1},                 // the widest source
    };
    for (int32_t w = 16; w <= 50; w += 2) setups.push_back({10, 5, w, 17, 1, 1, 1, 1});  // every residue, enlarging
    for (int32_t w = 16; w <= 50; w += 2) setups.push_back({64, 40, w, 16, 1, 1, 1, 1});  // and reducing
    for (int32_t w = 16; w <= 50; w += 2) setups.push_back({w, 9, 2 * w, 20, 1, 1, 1, 1});  // source widths, doubled
    if (KernelForms().size() < 2) GTEST_SKIP() << "this build or this CPU has no instruction set beside scalar";
    for (const LinearSetup& s : setups) {
        Placement plan{};
        const Output scalar = Scale(s, CpuFeatures{}, RandomSource, &plan);
        for (const KernelForm& f : KernelForms()) {
            if (f.IsScalar()) continue;
            const Output simd = Scale(s, f.cpu, RandomSource, nullptr);
            const auto d = std::mismatch(scalar.bytes.begin(), scalar.bytes.end(), simd.bytes.begin());
            ASSERT_TRUE(d.first == scalar.bytes.end())
                << f.name << ", " << s.inW << "x" << s.inH << " to " << s.outW << "x" << s.outH << ": byte "
                << (d.first - scalar.bytes.begin()) << " scalar " << int(*d.first) << " simd " << int(*d.second);
            EXPECT_TRUE(OutsideActiveArea(simd, plan)) << s.inW << "x" << s.inH << " to " << s.outW << "x" << s.outH;
        }
    }
}

}  // namespace
}  // namespace zant::test
