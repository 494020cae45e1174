// SPDX-License-Identifier: BSD-2-Clause
// The plan of the output frame: worked examples, the tables each plan builds,
// and the geometries that are refused or fall back from panorama to pillarbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fixtures.h"
#include "common/panorama.h"
#include "common/geometry.h"
#include "processor/planner.h"

namespace zant::test {
namespace {

struct PlanCase {
    const char* name;
    PlanInput input;
    Plan expected;
};

// The arguments run input size, output size, source aspect, destination aspect, then the mode. The
// defaults mean no stretch, a linear percentage of 100, which rules out panorama, and the linear
// scaler.
PlanInput Input(int32_t w, int32_t h, uint32_t ow, uint32_t oh, uint32_t sx, uint32_t sy, uint32_t dx, uint32_t dy,
                uint32_t stretch = 0, uint32_t linear = 100, uint32_t maxBorder = 0, bool cubic = false)
{
    return PlanInput{w, h, ow, oh, sx, sy, dx, dy, stretch, linear, maxBorder, cubic};
}

// Also the expectation for a processor that has never had both sizes, whose plan fields are still
// zero.
constexpr Plan kRefused{false, 0, 0, 0, 0};

void ExpectPlan(const PlanCase& c)
{
    // Each field is checked without stopping, so one failing case shows everything that differs.
    const Plan p = PlanOutput(c.input);
    EXPECT_EQ(p.served, c.expected.served) << c.name;
    EXPECT_EQ(p.activeWidth, c.expected.activeWidth) << c.name;
    EXPECT_EQ(p.activeHeight, c.expected.activeHeight) << c.name;
    EXPECT_EQ(p.border, c.expected.border) << c.name;
    EXPECT_EQ(p.panorama, c.expected.panorama) << c.name;
}

// Expected values are served, active width, active height, border, panorama. The natural width of
// 4:3 in a 16:9 frame is 1920 * 36 / 48 = 1440, leaving a border of 480; stretch 50 halves that to
// 240. Horizontal borders go to the nearest multiple of 16, so a maximum of 100 gives 96. Panorama
// needs a natural border above the maximum: 480 against 480 stays pillarbox, while 479 turns it on
// although the border rounds back to 480. Letterbox borders are not held to 16, as 206 shows.
const PlanCase kWorked[] = {
    {"pillarbox", Input(720, 480, 1920, 1080, 4, 3, 16, 9), {true, 1440, 1080, 480, 0}},
    {"stretch 100", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 100), {true, 1920, 1080, 0, 0}},
    {"stretch 50", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 50), {true, 1680, 1080, 240, 0}},
    {"panorama, border 100", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 0, 50, 100), {true, 1824, 1080, 96, 1}},
    {"max border = natural", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 0, 50, 480), {true, 1440, 1080, 480, 0}},
    {"max border 479", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 0, 50, 479), {true, 1440, 1080, 480, 1}},
    {"linear 100 never panorama", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 0, 100, 0), {true, 1440, 1080, 480, 0}},
    {"panorama full width", Input(720, 480, 1920, 1080, 4, 3, 16, 9, 0, 99, 0), {true, 1920, 1080, 0, 1}},
    {"1366 x 768", Input(720, 480, 1366, 768, 4, 3, 16, 9), {true, 1030, 768, 336, 0}},
    {"letterbox", Input(720, 480, 720, 480, 16, 9, 4, 3), {true, 720, 360, 120, 0}},
    {"letterbox, odd height", Input(720, 480, 720, 481, 21, 9, 4, 3), {true, 720, 275, 206, 0}},
    {"equal aspects", Input(720, 480, 720, 480, 4, 3, 4, 3), {true, 720, 480, 0, 0}},
    {"letterbox ignores the mode", Input(720, 480, 720, 480, 16, 9, 4, 3, 100, 0, 0), {true, 720, 360, 120, 0}},
};

TEST(Planner, WorkedExamples)
{
    for (const PlanCase& c : kWorked) ExpectPlan(c);
}

TEST(Planner, NaturalWidthOf1366Frame)
{
    int64_t w = 0;
    // The exact width is 1366 * 0.75 = 1024.5, cut to 1024. The plan's active width is 1030
    // instead, because it is the frame less the rounded border: 1366 - 336.
    ASSERT_TRUE(NaturalWidth(720, 4, 3, 16, 9, 0, 1366, &w));
    EXPECT_EQ(w, 1024);  // natural border 342, rounded to 336
}

// The domain table of docs/design.md, row by row, through the processor:
// what Initialize returns, the plan, and what a frame then returns and writes.
enum class Outcome { kNotYet, kRefuses, kServed };

// The plan is read only for kServed rows; the others leave it empty and are compared with
// kRefused.
struct DomainCase {
    const char* row;
    PlanInput input;  // an output width of 0 leaves the output frame unset; cubic picks SCALING_CUBIC
    Outcome outcome;
    Plan plan;  // when served
};

// The rows sit on both sides of each limit: source widths are even and run from 4 to 32768,
// heights from 4 to 32768. Wrapping rows use products that are multiples of 2^32, such as 65536 *
// 65536. In the row that rounds past the frame, a maximum border of 25 becomes 32, more than the
// 26 pixels available. An active height of 1 is enough for the cubic scaler, but the linear one
// needs 2.
const DomainCase kDomainRows[] = {
    {"input width 0", Input(0, 480, 1920, 1080, 4, 3, 16, 9), Outcome::kNotYet, {}},
    {"input height 0", Input(720, 0, 1920, 1080, 4, 3, 16, 9), Outcome::kNotYet, {}},
    {"no output frame yet", Input(720, 480, 0, 0, 4, 3, 16, 9), Outcome::kNotYet, {}},
    {"odd width", Input(721, 480, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"width 2", Input(2, 480, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"negative width", Input(-720, 480, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"width 32770", Input(32770, 480, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"smallest source", Input(4, 4, 16, 16, 1, 1, 1, 1), Outcome::kServed, {true, 16, 16, 0, 0}},
    {"largest source", Input(32768, 32768, 4000, 4000, 1, 1, 1, 1, 0, 100, 0, true), Outcome::kServed,
     {true, 4000, 4000, 0, 0}},
    {"height 3", Input(720, 3, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"height 32769", Input(720, 32769, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"negative height", Input(720, -480, 1920, 1080, 4, 3, 16, 9), Outcome::kRefuses, {}},
    {"dy * sx wraps to 0", Input(720, 480, 1920, 1080, 65536, 3, 16, 65536), Outcome::kRefuses, {}},
    {"pillarbox, R = 0", Input(720, 480, 1920, 1080, 1000, 1, 100000, 1), Outcome::kRefuses, {}},
    {"pillarbox, dx * 100 wraps to 0", Input(720, 480, 1920, 1080, 4, 1, 0x40000000, 3), Outcome::kRefuses, {}},
    {"letterbox, R = 0", Input(4, 4, 16, 16, 5, 1, 1, 1), Outcome::kServed, {true, 16, 4, 12, 0}},
    {"64-bit product overflows", Input(32768, 480, 4000, 1080, 1, 0xfffffff0, 3, 1, 50), Outcome::kRefuses, {}},
    {"natural width above INT32_MAX", Input(720, 480, 1920, 1080, 1, 1, 42949673, 40000000), Outcome::kRefuses,
     {}},
    {"natural width far above the frame", Input(4, 480, 1920, 1080, 3, 2, 16, 10), Outcome::kRefuses, {}},
    {"natural width 2 above the frame", Input(4, 4, 16, 16, 3, 1, 7, 2), Outcome::kServed, {true, 16, 16, 0, 0}},
    {"linear panorama, natural width 2", Input(720, 480, 18, 480, 1, 5, 16, 9, 0, 50, 0), Outcome::kServed,
     {true, 2, 480, 16, 0}},
    {"linear panorama, D = 0 with outer columns", Input(720, 480, 34, 480, 4, 3, 16, 9, 0, 64, 8), Outcome::kServed,
     {true, 18, 480, 16, 0}},
    {"cubic keeps panorama, natural width 2", Input(720, 480, 18, 480, 1, 5, 16, 9, 0, 50, 0, true),
     Outcome::kServed, {true, 18, 480, 0, 1}},
    {"active width 0", Input(720, 480, 16, 480, 1, 1000, 16, 9), Outcome::kRefuses, {}},
    {"cubic panorama border rounds past the frame", Input(720, 480, 26, 480, 1, 100, 16, 9, 0, 50, 25, true),
     Outcome::kRefuses, {}},
    {"active height 0", Input(720, 480, 720, 16, 64, 1, 1, 1), Outcome::kRefuses, {}},
    {"active height 1, linear", Input(720, 480, 720, 17, 17, 1, 1, 1), Outcome::kRefuses, {}},
    {"active height 1, cubic", Input(720, 480, 720, 17, 17, 1, 1, 1, 0, 100, 0, true), Outcome::kServed,
     {true, 720, 1, 16, 0}},
    {"anything else", Input(720, 480, 1920, 1080, 4, 3, 16, 9), Outcome::kServed, {true, 1440, 1080, 480, 0}},
};

TEST(Planner, DomainTableRows)
{
    for (const DomainCase& c : kDomainRows) {
        SCOPED_TRACE(c.row);
        const PlanInput& in = c.input;
        // A new processor for each row, since plan fields can outlive a later set-up that returns
        // early.
        auto p = NewProcessor();
        ASSERT_EQ(SetScalingMode(*p, in.cubic ? SCALING_CUBIC : SCALING_LINEAR, int32_t(in.stretchPercent),
                                 int32_t(in.linearPercent), int32_t(in.maxBorder)),
                  S_OK);
        p->SetInputSize(in.inWidth, in.inHeight);
        if (in.outWidth != 0) {
            // The casts keep all 32 bits, so an aspect such as 0xfffffff0 reaches the planner
            // unchanged. The setter answers S_OK even when the geometry is refused; only
            // Initialize tells them apart.
            ASSERT_EQ(SetOutputFrame(*p, int32_t(in.outWidth), int32_t(in.outHeight), int32_t(in.srcAspectX),
                                     int32_t(in.srcAspectY), int32_t(in.dstAspectX), int32_t(in.dstAspectY)),
                      S_OK);
        }
        // The setters have already initialised; this repeats it to see the result. Missing sizes
        // are no failure, so kNotYet rows give S_OK too.
        EXPECT_EQ(p->Initialize(), c.outcome == Outcome::kRefuses ? S_FALSE : S_OK);
        const Plan plan = c.outcome == Outcome::kServed ? c.plan : kRefused;
        ASSERT_EQ(p->m_nActiveWidth, plan.activeWidth);
        ASSERT_EQ(p->m_nActiveHeight, plan.activeHeight);
        ASSERT_EQ(p->m_nBorder, plan.border);
        ASSERT_EQ(p->m_bPanorama, plan.panorama);
        ASSERT_EQ(p->TablesInPlace(), c.outcome == Outcome::kServed);
        if (c.outcome == Outcome::kServed) {
            // The planner alone gives the same plan.
            const Plan alone = PlanOutput(in);
            // Unserved rows are left out here because the planner has no separate answer for sizes
            // not yet set.
            EXPECT_TRUE(alone.served && alone.activeWidth == plan.activeWidth &&
                        alone.activeHeight == plan.activeHeight && alone.border == plan.border &&
                        alone.panorama == plan.panorama);
        }

        // A frame: the picture when served, otherwise nothing written. Only a
        // served plan reads the source, so the others get a token one.
        const int64_t srcBytes = c.outcome == Outcome::kServed ? 2 * int64_t{in.inWidth} * in.inHeight : 64;
        // The largest source would take 2 * 32768 * 32768 bytes, 2 GiB, against the limit of 16
        // MiB; 720x480 needs only 691,200 bytes.
        if (srcBytes > (int64_t{16} << 20)) continue;  // the largest source: plan and tables only
        // An unset output frame has size 0, so the minimum of 16 gives it a real buffer in which a
        // stray write would show.
        const int32_t outW = std::max(int32_t(in.outWidth), 16), outH = std::max(int32_t(in.outHeight), 16);
        std::vector<uint8_t> src(size_t(srcBytes), 0x40);
        Frame dst(outW, outH, 2 * outW, 0x11);
        // Input widths of 0 or below would make the stride 0 or negative, hence the minimum of 2.
        const int32_t result =
            p->ProcessFrame(src.data(), dst.bytes.data(), std::max(2 * in.inWidth, 2), dst.stride);
        // A kNotYet frame succeeds without writing: the processor has no plan, so there is no
        // border to paint either.
        EXPECT_EQ(result, c.outcome == Outcome::kRefuses ? S_FALSE : S_OK);
        if (c.outcome == Outcome::kServed) {
            // The border is the total of both sides. In a pillarbox half of it lies on the left,
            // and at two bytes per pixel that half is as many bytes as the whole border has
            // pixels: 480 pixels put the picture at byte 480. In a letterbox the picture starts
            // half the border's rows down, row 103 for a border of 206.
            const uint8_t* first = plan.activeWidth < outW ? dst.Row(0) + plan.border : dst.Row(plan.border / 2);
            EXPECT_EQ(first[0], 0x40) << "the picture's first byte";
        } else {
            for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
        }
    }
}

// The pillarbox fallback exists for the linear scaler's panorama mapping; the
// cubic scaler reads no mapping and keeps the panorama plan. Here the mapping
// is undefined (its outer columns have no positive scale).
TEST(Planner, OnlyTheLinearScalerFallsBackFromPanorama)
{
    struct Case {
        int32_t algorithm;
        Plan expected;
    };
    // The natural width is 34 * 12 / (7 * 22), about 2.6, cut to 2. Its border of 32 exceeds the
    // maximum of 2, so panorama is chosen, and 2 rounds to a border of 0 and the full 34 pixels.
    // Falling back, the linear scaler returns to the natural border of 32 and an active width of
    // 2.
    const Case cases[] = {
        {SCALING_LINEAR, {true, 2, 824, 32, 0}},
        {SCALING_CUBIC, {true, 34, 824, 0, 1}},
        {SCALING_CUBIC_EX, {true, 34, 824, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        auto p = NewProcessor();
        ASSERT_EQ(SetScalingMode(*p, c.algorithm, 0, 83, 2), S_OK);
        p->SetInputSize(2176, 294);
        ASSERT_EQ(SetOutputFrame(*p, 34, 824, 1, 7, 22, 12), S_OK);
        EXPECT_EQ(p->Initialize(), S_OK);
        EXPECT_EQ(p->m_nActiveWidth, c.expected.activeWidth);
        EXPECT_EQ(p->m_nActiveHeight, c.expected.activeHeight);
        EXPECT_EQ(p->m_nBorder, c.expected.border);
        EXPECT_EQ(p->m_bPanorama, c.expected.panorama);

        // Without a border the picture fills the frame and nothing is painted.
        Frame src(2176, 294, 4352, 0x40), dst(34, 824, 68, 0x11);
        ASSERT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
        // With a border of 32 pixels the first 16 of each row are black; without one the row
        // begins with the picture.
        EXPECT_EQ(IsBlackPair(dst.Row(400)), c.expected.border != 0);
    }
}

// Whatever the configuration, a served plan lies inside the frame, and a
// linear panorama plan's mapping keeps every tap inside the source row.
TEST(Planner, ServedPlansStayInsideOverRandomConfigurations)
{
    // A fixed seed gives the same configurations on every run of a build. The unsigned state wraps
    // by design, and the shift drops its lowest bits, which repeat soonest in a generator of this
    // kind.
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    int panoramas = 0;
    for (int k = 0; k < 20000; ++k) {
        // Source sizes run from 4x4 to 802x603 and frames from 16x16 to 814x815, with even widths
        // throughout. The destination's horizontal aspect reaches 40 against 20 for the others,
        // which favours pillarbox and with it panorama.
        PlanInput in = Input(int32_t(4 + 2 * next(400)), int32_t(4 + next(600)), 16 + 2 * next(400), 16 + next(800),
                             1 + next(20), 1 + next(20), 1 + next(40), 1 + next(20), next(101), next(101),
                             next(300), next(2) == 1);
        const Plan p = PlanOutput(in);
        // A refusal is a valid answer here; only plans that are served make promises about their
        // geometry.
        if (!p.served) continue;
        ASSERT_GE(p.border, 0);
        ASSERT_GE(p.activeWidth, 2);
        ASSERT_EQ(p.activeWidth % 2, 0);
        ASSERT_LE(uint32_t(p.activeWidth), in.outWidth);
        ASSERT_GE(p.activeHeight, in.cubic ? 1 : 2);
        ASSERT_LE(uint32_t(p.activeHeight), in.outHeight);
        // Cubic plans are left out because that scaler reads no mapping, so its panorama may stand
        // where none can be made.
        if (p.panorama && !in.cubic) {
            ++panoramas;
            int64_t natural;
            // The plan doesn't carry the natural width, so it is computed again from the same
            // input. A mapping that cannot be made at this point would mean the planner had kept
            // panorama where it should have fallen back.
            ASSERT_TRUE(NaturalWidth(uint32_t(in.inWidth), in.srcAspectX, in.srcAspectY, in.dstAspectX,
                                     in.dstAspectY, in.stretchPercent, in.outWidth, &natural));
            PanoramaMap map;
            ASSERT_TRUE(MakePanoramaMap(uint32_t(in.inWidth), natural, in.linearPercent, p.activeWidth, &map));
            ASSERT_TRUE(PanoramaIndicesInRange(map));
        }
    }
    // Without enough panorama plans the mapping checks above would pass having tested almost
    // nothing.
    EXPECT_GT(panoramas, 100);
}

// Through the processor: the plan fields and which tables exist.
TEST(Planner, ProcessorHoldsTheTablesOfItsAlgorithm)
{
    for (int32_t algorithm : {SCALING_LINEAR, SCALING_CUBIC, SCALING_CUBIC_EX}) {
        auto p = NewProcessor();
        SetScalingMode(*p, algorithm);
        p->SetInputSize(720, 480);
        ASSERT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
        EXPECT_EQ(p->m_nActiveWidth, 1440);
        EXPECT_EQ(p->m_nActiveHeight, 1080);
        EXPECT_EQ(p->m_nBorder, 480);
        EXPECT_EQ(p->m_bPanorama, 0);
        const bool cubic = algorithm != SCALING_LINEAR;
        // Exactly one scaler exists at a time, the one belonging to the algorithm.
        ASSERT_EQ(p->Linear() != nullptr, !cubic);
        if (!cubic) {  // the general path's row tables and column terms
            // Doubling the width and taking 480 rows to 1080 selects the general path, which is
            // why its tables must be present.
            const LinearFrame& f = p->Linear()->Frame();
            EXPECT_EQ(f.path, LinearPath::kGeneral);
            EXPECT_NE(f.rowIndex, nullptr);
            EXPECT_NE(f.colTerms, nullptr);
            EXPECT_NE(f.rowTerms, nullptr);
        }
        ASSERT_EQ(p->Cubic() != nullptr, cubic);
        if (cubic) {
            ASSERT_TRUE(p->Cubic()->Built());
            const CubicFrameView& v = p->Cubic()->View();
            EXPECT_NE(v.columns.index, nullptr);
            EXPECT_NE(v.rowIndex, nullptr);
            EXPECT_NE(v.scratch, nullptr) << "the cubic scratch comes with the tables";
            // Both weight tables must start at an address divisible by 16.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(v.columns.weights) % 16, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(v.rowCubic) % 16, 0u);
        }
    }
}

TEST(Planner, RefusedGeometryLeavesNoPlanAndNoTables)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    ASSERT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
    // Shows that there was a scaler to lose, so the null checks below prove a release.
    ASSERT_NE(p->Linear(), nullptr);
    p->SetInputSize(721, 480);  // odd width
    // A refused geometry clears the earlier plan, unlike a failed allocation or a missing size,
    // which both keep it.
    EXPECT_EQ(p->m_nActiveWidth, 0);
    EXPECT_EQ(p->m_nActiveHeight, 0);
    EXPECT_EQ(p->m_nBorder, 0);
    EXPECT_EQ(p->m_bPanorama, 0);
    EXPECT_EQ(p->Linear(), nullptr);
    EXPECT_FALSE(p->TablesInPlace());
    EXPECT_EQ(p->Initialize(), S_FALSE);

    // Frames fail and nothing is written.
    Frame src(721, 480, 1442, 0x40), dst(1920, 1080, 3840, 0x11);
    // The stride of 1442 is a full row of 721 pixels, so the failure comes from the refused
    // geometry and not from a short stride.
    EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_FALSE);
    for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
}

TEST(Planner, NothingToPlanUntilBothSizesAreSet)
{
    auto p = NewProcessor();
    // The setter succeeds although nothing can be planned yet; the values are kept until the input
    // size arrives.
    EXPECT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);  // no input size yet
    EXPECT_EQ(p->Linear(), nullptr);
    EXPECT_EQ(p->m_nActiveWidth, 0);
    EXPECT_EQ(p->Initialize(), S_OK);

    p->SetInputSize(720, 480);
    // Supplying the second size built the tables without an explicit call to Initialize.
    EXPECT_NE(p->Linear(), nullptr);
    p->SetInputSize(0, 480);
    // Setting a size to 0 releases the tables, while the plan fields below stay as they were.
    EXPECT_EQ(p->Linear(), nullptr);
    EXPECT_EQ(p->m_nActiveWidth, 1440) << "an early return keeps the earlier plan";
}

}  // namespace
}  // namespace zant::test
