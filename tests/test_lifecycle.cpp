// SPDX-License-Identifier: BSD-2-Clause
// Re-initialisation: when it happens, what an allocation failure leaves, and
// that repeated set-ups lose no memory.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "processor/kernel_set.h"

namespace zant::test {
namespace {

// A re-initialisation allocates the tables afresh; counting allocations tells
// whether one happened.
int64_t AllocationsDuring(const std::function<void()>& action)
{
    // The spy starts counting here, so whatever the caller allocated to prepare its processor
    // stays out of the result.
    ScopedAllocSpy spy;
    action();
    return spy.Count();
}

// The mode and the input size come first, so the tables are built by the last call, the first
// moment both sizes are known. Checking them here means each test starts from a complete table
// set.
std::unique_ptr<CZantVideoScaling> Configured(int32_t algorithm = SCALING_LINEAR)
{
    auto p = NewProcessor();
    SetScalingMode(*p, algorithm);
    p->SetInputSize(720, 480);
    EXPECT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
    EXPECT_TRUE(p->TablesInPlace());
    return p;
}

TEST(Lifecycle, WhichSettingsReinitialise)
{
    struct Case {
        const char* name;
        std::function<void(CZantVideoScaling&)> change;
        bool reinitialises;
    };
    // Setting an unchanged input size or mode does nothing, while an output frame that is accepted
    // re-initialises even with the same values. The refused frame has a source aspect of 0 and
    // leaves the earlier tables alone.
    const Case cases[] = {
        {"same input size", [](CZantVideoScaling& p) { p.SetInputSize(720, 480); }, false},
        {"new input size", [](CZantVideoScaling& p) { p.SetInputSize(720, 576); }, true},
        {"same output frame", [](CZantVideoScaling& p) { SetOutputFrame(p, 1920, 1080, 4, 3, 16, 9); }, true},
        {"refused output frame", [](CZantVideoScaling& p) { SetOutputFrame(p, 1920, 1080, 0, 3, 16, 9); }, false},
        {"same mode words 0 to 3", [](CZantVideoScaling& p) { SetScalingMode(p, SCALING_LINEAR, 0, 100, 0); }, false},
        {"mode words 4 and 5 only", [](CZantVideoScaling& p) { SetScalingMode(p, SCALING_LINEAR, 0, 100, 0, 7, 9); },
         false},
        {"stretch clamps to its value",
         [](CZantVideoScaling& p) {
             // The count covers both calls. The first one moves the stretch from 0 to 100 and so
             // allocates.
             SetScalingMode(p, SCALING_LINEAR, 100);
             SetScalingMode(p, SCALING_LINEAR, 250);
         },
         true},
        {"algorithm", [](CZantVideoScaling& p) { SetScalingMode(p, SCALING_CUBIC); }, true},
        {"stretch", [](CZantVideoScaling& p) { SetScalingMode(p, SCALING_LINEAR, 1); }, true},
        {"linear percent", [](CZantVideoScaling& p) { SetScalingMode(p, SCALING_LINEAR, 0, 99); }, true},
        {"maximum border", [](CZantVideoScaling& p) { SetScalingMode(p, SCALING_LINEAR, 0, 100, 8); }, true},
        {"corner quad", [](CZantVideoScaling& p) {
             // The frame's four corners as x, y pairs: the last pixel of 1920x1080 is 1919, 1079.
             const int32_t quad[8] = {0, 0, 1919, 0, 0, 1079, 1919, 1079};
             p.SetProperty(PROPERTY_CORNER_QUAD, quad);
         }, false},
        {"format", [](CZantVideoScaling& p) { p.SetFormat(7); }, false},
    };
    for (const Case& c : cases) {
        auto p = Configured();
        // Only whether anything was allocated matters here, since the number of blocks differs
        // with the algorithm and the plan.
        EXPECT_EQ(AllocationsDuring([&] { c.change(*p); }) > 0, c.reinitialises) << c.name;
        EXPECT_TRUE(p->TablesInPlace()) << c.name;
    }
}

TEST(Lifecycle, AllocationFailureLeavesNoTables)
{
    for (int32_t algorithm : {SCALING_LINEAR, SCALING_CUBIC}) {
        // Each block of the set in turn, as many as a successful Initialize allocates.
        const int64_t blocks = [&] {
            // The measuring processor is set up outside the count, and Uninitialize comes first so
            // that Initialize has to allocate the whole set.
            auto p = Configured(algorithm);
            return AllocationsDuring([&] {
                p->Uninitialize();
                p->Initialize();
            });
        }();
        // Keeps the loop below from passing without having tried a reasonable number of failures.
        ASSERT_GE(blocks, 4);
        // The index counts from 0: failAt 0 refuses the first allocation, blocks - 1 the last,
        // when all the other tables already exist and must be given back.
        for (int64_t failAt = 0; failAt < blocks; ++failAt) {
            auto p = Configured(algorithm);
            // Taken while the full set is alive, so a failed set-up has to end below it.
            const int64_t blocksBefore = LiveBlockCount();
            int32_t result;
            {
                // The inner scope ends the spy before the checks, because the frames and the later
                // re-initialisation need allocations that work.
                ScopedAllocSpy spy(failAt);
                p->Uninitialize();
                result = p->Initialize();
            }
            EXPECT_EQ(result, S_FALSE) << failAt;
            EXPECT_FALSE(p->TablesInPlace());
            EXPECT_EQ(p->Linear(), nullptr) << "no scaler is held";
            EXPECT_EQ(p->Cubic(), nullptr);
            EXPECT_LT(LiveBlockCount(), blocksBefore) << "every table of the set is released";
            // 1440 is 1920 * (4 * 9) / (3 * 16). Losing the tables does not clear the plan fields,
            // so they alone don't show that a frame can be scaled.
            EXPECT_EQ(p->m_nActiveWidth, 1440) << "the plan is kept";

            // Frames fail and write nothing, not even the border of the kept plan.
            Frame src(720, 480, 1440, 0x40), dst(1920, 1080, 3840, 0x11);
            EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_FALSE);
            for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);

            // The next re-initialisation succeeds again.
            p->SetInputSize(720, 576);
            // The height went from 480 to 576 because an unchanged size would not have started a
            // re-initialisation.
            EXPECT_TRUE(p->TablesInPlace());
        }
    }
}

TEST(Lifecycle, SetPropertyReportsSuccessWhenTablesCannotBeAllocated)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    // Placed after the first two calls, so the refused allocation falls in SetOutputFrame, which
    // supplies the second size and therefore tries to build the tables.
    ScopedAllocSpy spy(0);
    // The setter's result says that the values were accepted, not that the tables exist.
    EXPECT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
    EXPECT_FALSE(p->TablesInPlace());
}

// A frame without tables fails only where the last Initialize that had both
// sizes failed; where no tables is an ordinary state (the host's own
// Uninitialize, an input size of 0) it succeeds as before. The plan (720x480
// 4:3 into 1920x1080 16:9) has a border, so a succeeding frame paints it.
TEST(Lifecycle, FramesAfterAFailedInitialize)
{
    // kPicture is border and picture, kBlackOnly a successful frame that paints black without a
    // picture, and kFails S_FALSE with the destination untouched.
    enum Outcome { kPicture, kBlackOnly, kFails };
    struct Case {
        const char* name;
        std::function<void(CZantVideoScaling&)> steps;
        Outcome outcome;
    };
    // Refuses the first allocation within the step only; steps that follow it allocate normally
    // again.
    auto failingAllocation = [](const std::function<void()>& step) {
        ScopedAllocSpy spy(0);
        step();
    };
    // In the refused plan the destination aspect 0x40000000 times 100 is a multiple of 2^32, so it
    // wraps to 0 in 32 bits.
    const Case cases[] = {
        {"setting change cannot allocate",
         [&](CZantVideoScaling& p) { failingAllocation([&] { SetScalingMode(p, SCALING_CUBIC); }); }, kFails},
        {"explicit Initialize cannot allocate",
         [&](CZantVideoScaling& p) { failingAllocation([&] { p.Initialize(); }); }, kFails},
        {"plan refused", [](CZantVideoScaling& p) { SetOutputFrame(p, 1920, 1080, 4, 3, 0x40000000, 9); }, kFails},
        {"host's Uninitialize after the failure",
         [&](CZantVideoScaling& p) {
             // Uninitialize after the failure replaces the failed state with the ordinary one of
             // having no tables.
             failingAllocation([&] { p.Initialize(); });
             p.Uninitialize();
         },
         kBlackOnly},
        {"input size 0 after the failure",
         [&](CZantVideoScaling& p) {
             // With one size missing, Initialize has nothing to build and reports no failure, so
             // the remembered one is dropped while the plan and its border stay.
             failingAllocation([&] { p.Initialize(); });
             p.SetInputSize(0, 480);
         },
         kBlackOnly},
        {"unchanged setting after the failure",
         [&](CZantVideoScaling& p) {
             // Both calls repeat values already held, so no Initialize runs and the failure stays
             // in force.
             failingAllocation([&] { p.Initialize(); });
             SetScalingMode(p, SCALING_LINEAR);
             p.SetInputSize(720, 480);
         },
         kFails},
        {"Initialize succeeds again",
         [&](CZantVideoScaling& p) {
             failingAllocation([&] { p.Initialize(); });
             EXPECT_EQ(p.Initialize(), S_OK);
         },
         kPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Configured();
        c.steps(*p);
        Frame src(720, 480, 1440, 0x40), dst(1920, 1080, 3840, 0x11);
        const int32_t result = p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride);
        EXPECT_EQ(result, c.outcome == kFails ? S_FALSE : S_OK);
        // Byte 1920 is pixel 960 at two bytes per pixel. The active area covers bytes 480 to 3359
        // of each row, so this lies well within it.
        const uint8_t* middle = dst.Row(540) + 1920;  // inside the active area
        switch (c.outcome) {
        case kFails:
            for (uint8_t b : dst.bytes) ASSERT_EQ(b, 0x11);
            break;
        case kBlackOnly:
            // The first pair of the frame belongs to the left border.
            EXPECT_TRUE(IsBlackPair(dst.bytes.data()));
            EXPECT_TRUE(IsBlackPair(middle)) << "no picture";
            break;
        case kPicture:
            EXPECT_TRUE(IsBlackPair(dst.bytes.data()));
            EXPECT_EQ(middle[0], 0x40) << "the picture";
            break;
        }
    }
}

TEST(Lifecycle, RepeatedSetupsLoseNoMemory)
{
    for (int32_t algorithm : {SCALING_LINEAR, SCALING_CUBIC}) {
        auto p = Configured(algorithm);
        // The baseline includes one complete table set, which every later Initialize must match
        // exactly.
        const int64_t blocks = LiveBlockCount();
        EXPECT_EQ(p->Initialize(), S_OK);
        EXPECT_EQ(p->Initialize(), S_OK);
        EXPECT_EQ(LiveBlockCount(), blocks) << "Initialize twice keeps one table set";
        p->Uninitialize();
        // A second Uninitialize finds nothing to release and must not free anything twice.
        p->Uninitialize();
        EXPECT_FALSE(p->TablesInPlace());
        EXPECT_EQ(p->Initialize(), S_OK);
        EXPECT_EQ(LiveBlockCount(), blocks);
    }
    const int64_t before = LiveBlockCount();
    {
        // The inner scope destroys the processor before the final count, and the frame also covers
        // blocks that processing itself might allocate.
        auto p = Configured(SCALING_CUBIC);
        Frame src(720, 480, 1440, 0x40), dst(1920, 1080, 3840, 0x11);
        p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride);
    }
    EXPECT_EQ(LiveBlockCount(), before) << "destruction releases every block";
}

TEST(Lifecycle, FactoryAndDelete)
{
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Reserved1(), S_OK);
    EXPECT_EQ(p->Reserved2(), S_OK);
    auto* p2 = static_cast<CZantBaseVideoProcessor2*>(p);
    uint8_t byte = 0;
    // One byte is enough as both source and destination because the call touches neither, which
    // the later check for 0 confirms.
    EXPECT_EQ(p2->ProcessFrame2(nullptr, &byte), S_FALSE);
    EXPECT_EQ(p2->ProcessFrame2(&byte, nullptr), S_FALSE);
    EXPECT_EQ(p2->ProcessFrame2(&byte, &byte), S_FALSE) << "nothing is processed, so no success";
    EXPECT_EQ(byte, 0);
    ZantDeleteVideoScalingProcessor(p);
    ZantDeleteVideoScalingProcessor(nullptr);
}

// Slot 0 on every platform: bit 0 of the flags decides whether the memory is
// freed as well (a leak or a double free shows under the sanitizers).
TEST(Lifecycle, SlotZeroDestroysAndFreesByItsFlags)
{
    // Both baselines are read before the first processor exists; each round must return to them.
    const int threads = LiveThreadCount();
    const int64_t blocks = LiveBlockCount();
    for (const uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        // Plain new instead of a smart pointer, since the call below destroys the object itself.
        auto* p = new CZantVideoScaling();
        SetScalingMode(*p, SCALING_CUBIC);
        p->SetInputSize(720, 480);
        ASSERT_EQ(SetOutputFrame(*p, 1920, 1080, 4, 3, 16, 9), S_OK);
        EXPECT_EQ(LiveThreadCount(), threads + 1);
        CZantBaseVideoProcessor* base = p;
        EXPECT_EQ(base->ScalarDeletingDestructor(flags), static_cast<void*>(p));
        EXPECT_EQ(LiveThreadCount(), threads) << "the worker ends";
        // With flags 0 the object's own memory is still held at this point, so this count covers
        // the table blocks and not the object.
        EXPECT_EQ(LiveBlockCount(), blocks) << "every table is released";
        // The destructor has already run, so a delete expression would run it twice; only the raw
        // storage is returned.
        if (flags == 0) ::operator delete(p);  // destroyed, not freed: the caller frees
    }
}

}  // namespace
}  // namespace zant::test
