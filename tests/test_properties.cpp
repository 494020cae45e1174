// SPDX-License-Identifier: BSD-2-Clause
// The property records: acceptance, clamps, substitution, result codes, read-backs.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "fixtures.h"

namespace zant::test {
namespace {

using Mode = std::array<int32_t, 7>;

// The record starts as 0x5a5a5a5a in each word, so a word that the get fails to write shows up
// when a test compares all seven.
Mode ReadMode(CZantVideoScaling& p)
{
    Mode m;
    m.fill(0x5a5a5a5a);
    EXPECT_EQ(p.GetProperty(PROPERTY_SCALING_MODE, m.data()), S_OK);
    return m;
}

// Same pattern as in ReadMode, but here part of it is expected to survive: the get writes words 0
// to 3 only, and StartValues checks that words 4 and 5 still hold the pattern.
std::array<int32_t, 6> ReadFrame(CZantVideoScaling& p)
{
    std::array<int32_t, 6> f;
    f.fill(0x5a5a5a5a);
    EXPECT_EQ(p.GetProperty(PROPERTY_OUTPUT_FRAME, f.data()), S_OK);
    return f;
}

TEST(Properties, StartValues)
{
    auto p = NewProcessor();
    EXPECT_EQ(ReadMode(*p), (Mode{SCALING_LINEAR, 0, 100, 0, 0, 0, 0}));
    // Words 4 and 5 of the caller's record are left as they were.
    EXPECT_EQ(ReadFrame(*p), (std::array<int32_t, 6>{0, 0, 0, 0, 0x5a5a5a5a, 0x5a5a5a5a}));
    int32_t capability = 0;
    EXPECT_EQ(p->GetProperty(PROPERTY_CAPABILITY, &capability), S_OK);
    EXPECT_EQ(capability, kCapability);
    EXPECT_NE(kCapability & kCapabilityCubicExMask, 0) << "this library serves both cubic ids";
}

// The null check comes before the look at the id: an unknown id gives E_POINTER with a null record
// and S_FALSE with a real one. S_FALSE also answers an operation that a known id does not offer,
// here setting the capability or getting the corner quad.
TEST(Properties, ResultCodesByIdAndOperation)
{
    auto p = NewProcessor();
    // Eight words hold the longest record used here, the corner quad. The cases share it, so a
    // write by any refused get is still there for the check after the loop.
    int32_t record[8] = {};
    struct Case {
        bool set;
        int32_t id;
        bool nullRecord;
        int32_t expected;
    };
    const Case cases[] = {
        {false, PROPERTY_OUTPUT_FRAME, true, E_POINTER}, {true, PROPERTY_OUTPUT_FRAME, true, E_POINTER},
        {false, 0x12345678, true, E_POINTER},            {true, 0x12345678, true, E_POINTER},
        {false, 0x12345678, false, S_FALSE},             {true, 0x12345678, false, S_FALSE},
        {true, PROPERTY_CAPABILITY, false, S_FALSE},     {false, PROPERTY_CORNER_QUAD, false, S_FALSE},
    };
    for (const Case& c : cases) {
        int32_t* r = c.nullRecord ? nullptr : record;
        const int32_t got = c.set ? p->SetProperty(c.id, r) : p->GetProperty(c.id, r);
        EXPECT_EQ(got, c.expected) << (c.set ? "set " : "get ") << std::hex << c.id;
    }
    for (int32_t w : record) EXPECT_EQ(w, 0) << "a refused get writes nothing";
}

TEST(Properties, OutputFrameAcceptance)
{
    struct Case {
        std::array<int32_t, 6> record;
        int32_t expected;
        int32_t widthRead;  // after the set
    };
    // Both dimensions accept 16 to 4000, and the cases sit on each side of those ends. As an
    // unsigned number -720 is 4294966576, so it fails the upper limit. A zero in any of the four
    // aspect terms refuses the whole record.
    const Case cases[] = {
        {{17, 480, 4, 3, 16, 9}, S_OK, 16},   // stored rounded down to even
        {{4000, 4000, 4, 3, 16, 9}, S_OK, 4000},
        {{16, 16, 1, 1, 1, 1}, S_OK, 16},
        {{4001, 480, 4, 3, 16, 9}, S_FALSE, 0},
        {{15, 480, 4, 3, 16, 9}, S_FALSE, 0},
        {{720, 4001, 4, 3, 16, 9}, S_FALSE, 0},
        {{720, 15, 4, 3, 16, 9}, S_FALSE, 0},
        {{-720, 480, 4, 3, 16, 9}, S_FALSE, 0},  // compared unsigned
        {{720, 480, 0, 3, 16, 9}, S_FALSE, 0},
        {{720, 480, 4, 0, 16, 9}, S_FALSE, 0},
        {{720, 480, 4, 3, 0, 9}, S_FALSE, 0},
        {{720, 480, 4, 3, 16, 0}, S_FALSE, 0},
    };
    for (const Case& c : cases) {
        // With a new processor for each case, a refused record has to leave the width at its start
        // value of 0, not at a width accepted earlier.
        auto p = NewProcessor();
        EXPECT_EQ(p->SetProperty(PROPERTY_OUTPUT_FRAME, c.record.data()), c.expected) << c.record[0];
        const auto f = ReadFrame(*p);
        EXPECT_EQ(f[0], c.widthRead);
        if (c.expected == S_OK) {
            EXPECT_EQ(f[1], c.record[1]);
            EXPECT_EQ(f[2], c.record[2]);
            EXPECT_EQ(f[3], c.record[3]);
            // The get does not return the output aspect, so the two members are read directly.
            EXPECT_EQ(p->m_nDstAspectX, uint32_t(c.record[4]));
            EXPECT_EQ(p->m_nDstAspectY, uint32_t(c.record[5]));
        }
    }
}

TEST(Properties, RefusedOutputFrameKeepsThePlan)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    ASSERT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
    ASSERT_TRUE(p->TablesInPlace());
    {
        // The spy is created after the accepted frame has built its tables, so its count covers
        // the refused set alone.
        ScopedAllocSpy spy;
        EXPECT_EQ(SetOutputFrame(*p, 4001, 1080, 4, 3, 16, 9), S_FALSE);
        EXPECT_EQ(spy.Count(), 0) << "no re-initialisation";
    }
    EXPECT_TRUE(p->TablesInPlace());
    // 1440 is 1080 * 4 / 3, the width of a 4:3 picture in the accepted 1920x1080 frame, so the
    // plan still belongs to that frame.
    EXPECT_EQ(p->m_nActiveWidth, 1440);
    EXPECT_EQ(ReadFrame(*p)[0], 1920);
}

TEST(Properties, ScalingModeClampsAndStores)
{
    struct Case {
        Mode set;
        Mode read;
    };
    // Words 1, 2 and 4 are limited to 100 and compared unsigned, so -1 reads back as 100 and not
    // as 0. Words 3 and 5 come back as given, even when negative, and word 6 reads 0 whatever was
    // set.
    const Case cases[] = {
        {{SCALING_LINEAR, 250, 250, 7, 250, -7, 55}, {SCALING_LINEAR, 100, 100, 7, 100, -7, 0}},
        {{SCALING_LINEAR, -1, -1, -1, -1, 0, -1}, {SCALING_LINEAR, 100, 100, -1, 100, 0, 0}},
        {{SCALING_LINEAR, 100, 0, 0, 101, 0, 0}, {SCALING_LINEAR, 100, 0, 0, 100, 0, 0}},
        {{SCALING_CUBIC, 37, 99, 480, 5, 9, 9}, {SCALING_CUBIC, 37, 99, 480, 5, 9, 0}},
    };
    for (const Case& c : cases) {
        auto p = NewProcessor();
        EXPECT_EQ(p->SetProperty(PROPERTY_SCALING_MODE, c.set.data()), S_OK);
        EXPECT_EQ(ReadMode(*p), c.read);
    }
}

TEST(Properties, AlgorithmSubstitution)
{
    struct Case {
        int32_t requested;
        bool capable;
        int32_t used;
    };
    // Linear and cubic are used as requested on either kind of processor. SCALING_CUBIC_EX and ids
    // that are none of the three, such as 0 or -1, end as SCALING_CUBIC_EX where the capability
    // allows it and as linear where it does not.
    const Case cases[] = {
        {SCALING_LINEAR, true, SCALING_LINEAR},     {SCALING_LINEAR, false, SCALING_LINEAR},
        {SCALING_CUBIC, true, SCALING_CUBIC},       {SCALING_CUBIC, false, SCALING_CUBIC},
        {SCALING_CUBIC_EX, true, SCALING_CUBIC_EX}, {SCALING_CUBIC_EX, false, SCALING_LINEAR},
        {0, true, SCALING_CUBIC_EX},                {0, false, SCALING_LINEAR},
        {-1, true, SCALING_CUBIC_EX},               {0x20000003, false, SCALING_LINEAR},
    };
    for (const Case& c : cases) {
        // 0x000100 passes the test of mask 0xffff00; 0x0000ff and 0x01000000 lie outside it.
        for (int32_t capability : c.capable ? std::array<int32_t, 2>{0x100, 0x00800000}
                                            : std::array<int32_t, 2>{0xff, 0x01000000}) {
            auto p = NewProcessor(DetectCpu(), capability);
            SetScalingMode(*p, c.requested);
            // The get reports the algorithm in use, not the one requested, which is what makes the
            // substitution visible here.
            EXPECT_EQ(ReadMode(*p)[0], c.used) << std::hex << c.requested << " capability " << capability;
        }
    }
}

TEST(Properties, CornerQuadFixedXTerms)
{
    auto p = NewProcessor();
    const int32_t beforeFrame[8] = {0, 5, -1, 6, 0, 7, -1, 8};  // W - 1 is -1 while no frame is set
    EXPECT_EQ(p->SetProperty(PROPERTY_CORNER_QUAD, beforeFrame), S_OK);
    // Getting this property is refused with S_FALSE, so the stored quad is checked through the
    // member.
    EXPECT_EQ(p->m_nCornerQuad[7], 8);

    ASSERT_EQ(SetOutputFrame(*p, 1921, 1080, 4, 3, 16, 9), S_OK);  // stored as 1920
    // Words 0 and 4 must be 0 and words 2 and 6 must be W - 1, here 1919. The odd words are free:
    // -50 and 2000 lie outside the 1080 rows and are still stored.
    const int32_t good[8] = {0, -3, 1919, 100, 0, 2000, 1919, -50};
    EXPECT_EQ(p->SetProperty(PROPERTY_CORNER_QUAD, good), S_OK);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(p->m_nCornerQuad[k], good[k]);

    // The first four records each break one of the four fixed words. The last was accepted before
    // the frame was set, and now fails because W - 1 has moved from -1 to 1919.
    const int32_t bad[][8] = {
        {1, 0, 1919, 0, 0, 0, 1919, 0},
        {0, 0, 1920, 0, 0, 0, 1919, 0},
        {0, 0, 1919, 0, 2, 0, 1919, 0},
        {0, 0, 1919, 0, 0, 0, 1918, 0},
        {0, 5, -1, 6, 0, 7, -1, 8},
    };
    for (const auto& r : bad) EXPECT_EQ(p->SetProperty(PROPERTY_CORNER_QUAD, r), E_FAIL);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(p->m_nCornerQuad[k], good[k]) << "a rejected record stores nothing";
}

// SetFormat takes no lock; from two host threads at once it must still not
// race (ThreadSanitizer watches), and the last value stored is one of theirs.
TEST(Properties, SetFormatFromTwoThreads)
{
    auto p = NewProcessor();
    EXPECT_EQ(p->Format(), FORMAT_DEFAULT);
    CZantBaseVideoProcessor& host = *p;  // through the host's table, as a host calls it
    auto setMany = [&host](int32_t format) {
        for (int k = 0; k < 2000; ++k) host.SetFormat(format);
    };
    std::thread a(setMany, 7), b(setMany, 9);
    a.join();
    b.join();
    // Either thread may store last, so both values are right; the joins above make sure that no
    // store is still running when the format is read.
    EXPECT_TRUE(p->Format() == 7 || p->Format() == 9) << p->Format();
}

}  // namespace
}  // namespace zant::test
