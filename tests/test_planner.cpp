// The plan of the output frame: worked examples, the tables each plan builds,
// and the geometries that are refused or fall back from panorama to pillarbox.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "linear/panorama.h"
#include "processor/geometry.h"
#include "processor/planner.h"

namespace zant::test {
namespace {

struct PlanCase {
    const char* name;
    PlanInput input;
    Plan expected;
};

PlanInput Input(int32_t w, int32_t h, uint32_t ow, uint32_t oh, uint32_t sx, uint32_t sy, uint32_t dx, uint32_t dy,
                uint32_t stretch = 0, uint32_t linear = 100, uint32_t maxBorder = 0, bool cubic = false)
{
    return PlanInput{w, h, ow, oh, sx, sy, dx, dy, stretch, linear, maxBorder, cubic};
}

constexpr Plan kRefused{false, 0, 0, 0, 0};

void ExpectPlan(const PlanCase& c)
{
    const Plan p = PlanOutput(c.input);
    EXPECT_EQ(p.served, c.expected.served) << c.name;
    EXPECT_EQ(p.activeWidth, c.expected.activeWidth) << c.name;
    EXPECT_EQ(p.activeHeight, c.expected.activeHeight) << c.name;
    EXPECT_EQ(p.border, c.expected.border) << c.name;
    EXPECT_EQ(p.panorama, c.expected.panorama) << c.name;
}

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
    ASSERT_TRUE(NaturalWidth(720, 4, 3, 16, 9, 0, 1366, &w));
    EXPECT_EQ(w, 1024);  // natural border 342, rounded to 336
}

const PlanCase kDomain[] = {
    // Source sizes the scalers cannot serve.
    {"odd width", Input(721, 480, 1920, 1080, 4, 3, 16, 9), kRefused},
    {"width 2", Input(2, 480, 1920, 1080, 4, 3, 16, 9), kRefused},
    {"negative width", Input(-720, 480, 1920, 1080, 4, 3, 16, 9), kRefused},
    {"width 32770", Input(32770, 480, 1920, 1080, 4, 3, 16, 9), kRefused},
    {"height 3", Input(720, 3, 1920, 1080, 4, 3, 16, 9), kRefused},
    {"height 32769", Input(720, 32769, 1920, 1080, 4, 3, 16, 9), kRefused},
    {"smallest source", Input(4, 4, 16, 16, 1, 1, 1, 1), {true, 16, 16, 0, 0}},
    {"largest source", Input(32768, 32768, 4000, 4000, 1, 1, 1, 1), {true, 4000, 4000, 0, 0}},
    // Divisors that reach 0.
    {"R = 0", Input(720, 480, 1920, 1080, 1000, 1, 100000, 1), kRefused},
    {"P1 wraps to 0", Input(720, 480, 1920, 1080, 65536, 3, 16, 65536), kRefused},
    {"dx * 100 wraps to 0", Input(720, 480, 1920, 1080, 4, 1, 0x40000000, 3), kRefused},
    // Products that cannot be exact in 64 bits.
    {"huge aspect terms", Input(32768, 480, 4000, 1080, 1, 0xfffffff0, 3, 1, 50), kRefused},
    // Active areas outside the frame or too small.
    {"natural width above the frame", Input(4, 480, 1920, 1080, 3, 2, 16, 10), kRefused},
    {"active width 0", Input(720, 480, 16, 480, 1, 1000, 16, 9), kRefused},
    {"active height 0", Input(720, 480, 720, 16, 64, 1, 1, 1), kRefused},
    {"active height 1, linear", Input(720, 480, 720, 17, 17, 1, 1, 1), kRefused},
    {"active height 1, cubic", Input(720, 480, 720, 17, 17, 1, 1, 1, 0, 100, 0, true), {true, 720, 1, 16, 0}},
    // Panorama undefined: the ordinary pillarbox is planned instead.
    {"natural width 2", Input(720, 480, 18, 480, 1, 5, 16, 9, 0, 50, 0), {true, 2, 480, 16, 0}},
    {"D = 0 with outer columns", Input(720, 480, 34, 480, 4, 3, 16, 9, 0, 64, 8), {true, 18, 480, 16, 0}},
};

TEST(Planner, Domain)
{
    for (const PlanCase& c : kDomain) ExpectPlan(c);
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
        EXPECT_EQ(IsBlackPair(dst.Row(400)), c.expected.border != 0);
    }
}

// Whatever the configuration, a served plan lies inside the frame, and a
// linear panorama plan's mapping keeps every tap inside the source row.
TEST(Planner, ServedPlansStayInsideOverRandomConfigurations)
{
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    int panoramas = 0;
    for (int k = 0; k < 20000; ++k) {
        PlanInput in = Input(int32_t(4 + 2 * next(400)), int32_t(4 + next(600)), 16 + 2 * next(400), 16 + next(800),
                             1 + next(20), 1 + next(20), 1 + next(40), 1 + next(20), next(101), next(101),
                             next(300), next(2) == 1);
        const Plan p = PlanOutput(in);
        if (!p.served) continue;
        ASSERT_GE(p.border, 0);
        ASSERT_GE(p.activeWidth, 2);
        ASSERT_EQ(p.activeWidth % 2, 0);
        ASSERT_LE(uint32_t(p.activeWidth), in.outWidth);
        ASSERT_GE(p.activeHeight, in.cubic ? 1 : 2);
        ASSERT_LE(uint32_t(p.activeHeight), in.outHeight);
        if (p.panorama && !in.cubic) {
            ++panoramas;
            int64_t natural;
            ASSERT_TRUE(NaturalWidth(uint32_t(in.inWidth), in.srcAspectX, in.srcAspectY, in.dstAspectX,
                                     in.dstAspectY, in.stretchPercent, in.outWidth, &natural));
            PanoramaMap map;
            ASSERT_TRUE(MakePanoramaMap(uint32_t(in.inWidth), natural, in.linearPercent, p.activeWidth, &map));
            ASSERT_TRUE(PanoramaIndicesInRange(map));
        }
    }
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
        EXPECT_NE(p->m_pColIndex, nullptr);
        EXPECT_NE(p->m_pRowIndex, nullptr);
        const bool cubic = algorithm != SCALING_LINEAR;
        EXPECT_EQ(p->m_pColTerms != nullptr, !cubic);  // the general path's tables
        EXPECT_EQ(p->m_pRowTerms != nullptr, !cubic);
        EXPECT_EQ(p->m_pColCubic != nullptr, cubic);
        EXPECT_EQ(p->m_pRowCubic != nullptr, cubic);
        EXPECT_EQ(p->m_pPlanar, nullptr) << "the staging buffer comes with the first cubic frame";
        if (cubic) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p->m_pColCubic) % 16, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p->m_pRowCubic) % 16, 0u);
        }
    }
}

TEST(Planner, RefusedGeometryLeavesNoPlanAndNoTables)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    ASSERT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
    ASSERT_NE(p->m_pColIndex, nullptr);
    p->SetInputSize(721, 480);  // odd width
    EXPECT_EQ(p->m_nActiveWidth, 0);
    EXPECT_EQ(p->m_nActiveHeight, 0);
    EXPECT_EQ(p->m_nBorder, 0);
    EXPECT_EQ(p->m_bPanorama, 0);
    EXPECT_EQ(p->m_pColIndex, nullptr);
    EXPECT_EQ(p->m_pColTerms, nullptr);
    EXPECT_EQ(p->Initialize(), S_FALSE);

    // Frames fail and nothing is written.
    Frame src(721, 480, 1442, 0x40), dst(1920, 1080, 3840, 0x11);
    EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_FALSE);
    for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
}

TEST(Planner, NothingToPlanUntilBothSizesAreSet)
{
    auto p = NewProcessor();
    EXPECT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);  // no input size yet
    EXPECT_EQ(p->m_pColIndex, nullptr);
    EXPECT_EQ(p->m_nActiveWidth, 0);
    EXPECT_EQ(p->Initialize(), S_OK);

    p->SetInputSize(720, 480);
    EXPECT_NE(p->m_pColIndex, nullptr);
    p->SetInputSize(0, 480);
    EXPECT_EQ(p->m_pColIndex, nullptr);
    EXPECT_EQ(p->m_nActiveWidth, 1440) << "an early return keeps the earlier plan";
}

}  // namespace
}  // namespace zant::test
