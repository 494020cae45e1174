// SPDX-License-Identifier: BSD-2-Clause
// Tables of the bilinear scaler: the uniform mappings and the panorama mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kernel_check.h"
#include "linear/linear_helpers.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels.h"
#include "common/panorama.h"
#include "common/geometry.h"
#include "common/line_prefetch.h"

namespace zant::test {
namespace {

using Record = std::array<int, 4>;  // a four-weight record, as the tests compare it

// The records of row j as the scalar kernels derive them from the tables.
std::vector<Record> RecordsOfRow(const CLinearScaler& p, int32_t j)
{
    const LinearFrame& f = p.Frame();
    const size_t n = size_t(f.padded);
    std::vector<uint16_t> planes(size_t(kRecordRuns) * n);
    (f.panorama ? DerivePanoramaScalar : DeriveRecordsScalar)(planes.data(), f.colTerms, f.rowTerms[j], f.padded);
    std::vector<Record> row(size_t(f.width));
    for (size_t i = 0; i < row.size(); ++i)
        for (size_t t = 0; t < size_t(kRecordRuns); ++t) row[i][t] = planes[t * n + i];
    return row;
}

Record RecordAt(const CLinearScaler& p, int32_t i, int32_t j) { return RecordsOfRow(p, j)[size_t(i)]; }

LinearSetup Equal(int32_t inW, int32_t inH, int32_t outW, int32_t outH) { return {inW, inH, outW, outH, 1, 1, 1, 1}; }

// 720 x 480 at 4:3 into 1920 x 1080 at 16:9, panorama by default.
LinearSetup Wide(int32_t stretch, int32_t linear)
{
    return {720, 480, 1920, 1080, 4, 3, 16, 9, stretch, linear, 0};
}

TEST(LinearTables, EqualSizesAreTheIdentityWithForcedLastColumnAndRow)
{
    const auto p = NewLinearScaler(Equal(18, 16, 18, 16), CpuFeatures{});
    const LinearFrame& f = p->Frame();
    for (int32_t j = 0; j < 16; ++j) {
        EXPECT_EQ(f.rowIndex[j], uint32_t(j < 15 ? j : 14));
        for (int32_t i = 0; i < 18; ++i) {
            const bool lastI = i == 17, lastJ = j == 15;
            const Record expected = lastI && lastJ ? Record{0, 0, 0, 256}
                                    : lastI        ? Record{0, 256, 0, 0}
                                    : lastJ        ? Record{0, 0, 256, 0}
                                                   : Record{256, 0, 0, 0};
            EXPECT_EQ(RecordAt(*p, i, j), expected) << i << "," << j;
        }
    }
    for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(f.colIndex[i], uint32_t(i < 17 ? i : 16));
}

// 720 to 640 pixels: the pairs of the horizontal-only mapping (a frame of these
// sizes takes the 720-to-640 path, so the builder is called directly).
TEST(LinearTables, HorizontalOnlyPairs)
{
    std::vector<uint32_t> index(640);
    std::vector<uint16_t> pairs(2 * 640);
    BuildHorizontalPairs(720, 640, index.data(), pairs.data());
    struct Case {
        int32_t column;
        uint32_t index;
        int a0, a1;
    };
    for (const Case c : {Case{1, 1, 3584, 512}, Case{8, 9, 4090, 6}, Case{320, 360, 3840, 256},
                         Case{639, 718, 0, 4096}, Case{0, 0, 4096, 0}}) {
        EXPECT_EQ(index[size_t(c.column)], c.index) << c.column;
        EXPECT_EQ(pairs[2 * size_t(c.column)], c.a0) << c.column;
        EXPECT_EQ(pairs[2 * size_t(c.column) + 1], c.a1) << c.column;
    }
    for (size_t i = 0; i < 640; ++i) EXPECT_EQ(pairs[2 * i] + pairs[2 * i + 1], 4096);
    // Through a scaler whose sizes take the horizontal-only path.
    const auto p = NewLinearScaler(Equal(720, 480, 1280, 480), CpuFeatures{});
    const LinearFrame& f = p->Frame();
    ASSERT_EQ(f.path, LinearPath::kHorizontal);
    EXPECT_EQ(f.colIndex[1279], 718u);
    EXPECT_EQ(f.pixelWeight[2 * 1279 + 1], 4096);
}

// The blocks of a frame as (bytes asked of the allocator, the block in the
// view): those LinearTableSizesFor gives the frame's layout.
struct Block {
    uint64_t bytes;
    const void* data;
    bool scratch;
};
std::vector<Block> BlocksOf(const LinearFrame& f)
{
    const LinearTableSizes n = LinearTableSizesFor(f.path, f.inW, f.width, f.height, f.layout);
    const Block all[] = {{n.colIndex * sizeof(uint32_t), f.colIndex, false},
                         {n.rowIndex * sizeof(uint32_t), f.rowIndex, false},
                         {n.pixelWeight * sizeof(uint16_t), f.pixelWeight, false},
                         {n.rightWeights * sizeof(uint16_t), f.rightWeights, false},
                         {n.colTerms * sizeof(uint16_t), f.colTerms, false},
                         {n.rowTerms * sizeof(uint16_t), f.rowTerms, false},
                         {n.lineTaps ? n.lineTaps + kCacheLineSlack + kAlignedBlockExtra : 0, f.lineTaps, true},
                         {n.windows * sizeof(ColumnWindow), f.windows, false},
                         {n.packedWindows * sizeof(PackedWindow), f.packedWindows, false},
                         {n.pairWindows * sizeof(PairWindow), f.pairWindows, false},
                         {n.quadWindows * sizeof(QuadWindows), f.quadWindows, false},
                         {n.signedWindows * sizeof(SignedWindow), f.signedWindows, false}};
    std::vector<Block> blocks;
    for (const Block& b : all) {
        EXPECT_EQ(b.data != nullptr, b.bytes != 0) << "block " << blocks.size() << " of the view";
        if (b.bytes != 0) blocks.push_back(b);
    }
    return blocks;
}

// A configuration allocates exactly the blocks its frames read, for every set
// this CPU runs, on each path and each way of reading lines: the build asks
// for the blocks LinearTableSizesFor gives its layout and for nothing else,
// every table among them is read (a frame over it cleared to zeros differs),
// and a build that cannot have any one of them fails and holds nothing.
TEST(LinearTables, EachConfigurationAllocatesExactlyWhatItsFramesRead)
{
    const LinearSetup setups[] = {
        Equal(720, 48, 640, 48),   Equal(720, 48, 704, 24),  Equal(720, 48, 720, 24),   // fixed-ratio, row copy
        Equal(360, 8, 1000, 8),    Equal(1920, 8, 960, 8),   Equal(1920, 8, 400, 8),    // horizontal-only
        Equal(100, 20, 250, 50),   Equal(400, 40, 200, 20),  Equal(1000, 40, 300, 20),  // general
        Equal(1000, 40, 200, 20),
        {720, 480, 854, 480, 4, 3, 16, 9, 0, 50, 0},                                    // panorama
    };
    for (const KernelForm& form : KernelForms())
        for (const LinearSetup& s : setups) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << s.inW << "x" << s.inH << " to " << s.outW << "x"
                                            << s.outH);
            std::unique_ptr<CLinearScaler> p;
            std::vector<uint64_t> asked;
            {
                ScopedAllocSpy spy;
                p = NewLinearScaler(s, form.cpu);
                asked = spy.Sizes();
            }
            const LinearFrame& f = p->Frame();
            const std::vector<Block> blocks = BlocksOf(f);
            std::vector<uint64_t> expected;
            for (const Block& b : blocks) expected.push_back(b.bytes);
            std::sort(asked.begin(), asked.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(asked, expected);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(f.lineTaps) % kCacheLineBytes, 0u) << "the scratch starts on a line";

            Frame src(s.inW, s.inH, 2 * s.inW, 0), reference(f.width, f.height, 2 * f.width, 0), out = reference;
            FillRandom(src, uint32_t(s.inW + s.outW));
            ScaleLinearFrame(f, reference.bytes.data(), src.bytes.data(), src.stride, reference.stride);
            for (const Block& b : blocks) {
                if (b.scratch) continue;  // written by each frame before it is read
                auto* bytes = static_cast<uint8_t*>(const_cast<void*>(b.data));
                const size_t size = size_t(b.bytes);
                const std::vector<uint8_t> kept(bytes, bytes + size);
                std::memset(bytes, 0, size);
                ScaleLinearFrame(f, out.bytes.data(), src.bytes.data(), src.stride, out.stride);
                std::memcpy(bytes, kept.data(), size);
                EXPECT_NE(out.bytes, reference.bytes) << "a block of " << size << " bytes that no frame reads";
            }

            for (int64_t failAt = 0; failAt < int64_t(blocks.size()); ++failAt) {
                const Plan plan = LinearPlanOf(s);
                const KernelSet kernels = SelectKernels(form.cpu);
                CLinearScaler q;
                const int64_t before = LiveBlockCount();
                {
                    ScopedAllocSpy spy(failAt);
                    EXPECT_FALSE(q.Build(plan, kernels.linear, kernels.fillBlack, kernels.fillBlackStreaming))
                        << "block " << failAt;
                }
                EXPECT_FALSE(q.Built());
                EXPECT_EQ(LiveBlockCount(), before) << "block " << failAt;
            }
        }
}

#if defined(ZANT_AVX512VBMI)
// Where the kernels have the packed-line expansion, lines are expanded
// through the fewest groups of packed windows that hold the taps: one group of
// 64 columns for every enlargement, groups of 32 for equal widths and
// reductions up to about 2, of 16 up to about 4; beyond that, or without
// the form, the split line's windows or none. Tables only: these features need
// not be this CPU's.
TEST(LinearTables, PackedWindowsOfTheFewestGroupsThatFit)
{
    struct Case {
        LinearSetup setup;
        int32_t groups;
        int32_t windowColumns;  // where groups is 0
    };
    for (const Case& c : {Case{Equal(720, 480, 1280, 480), 1, 0}, Case{Equal(1920, 1080, 3840, 2160), 1, 0},
                          Case{Equal(64, 36, 100, 50), 1, 0}, Case{Equal(4, 4, 16, 16), 1, 0},
                          Case{Equal(718, 333, 718, 500), 2, 0}, Case{Equal(1920, 1080, 1280, 720), 2, 0},
                          Case{Equal(1920, 1080, 960, 540), 2, 0}, Case{Equal(1920, 1080, 900, 540), 4, 0},
                          Case{Equal(1920, 1080, 480, 270), 4, 0}, Case{Equal(1920, 1080, 400, 270), 0, 0},
                          Case{Wide(0, 50), 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.setup.inW << " to " << c.setup.outW);
        const auto p = NewLinearScaler(c.setup, CpuThrough("avx512vbmi"));
        const LinearFrame& f = p->Frame();
        EXPECT_EQ(f.layout.packedGroups, c.groups);
        EXPECT_EQ(f.layout.windowColumns, c.windowColumns);
        // Outputs of 1 MiB or more stream, the horizontal-only rows (1.2 MB here) among them.
        EXPECT_EQ(f.streamOutput, f.path == LinearPath::kHorizontal || c.setup.outW * c.setup.outH >= 1 << 19);
        // Without the form, the split line's windows serve where they fit.
        EXPECT_EQ(NewLinearScaler(c.setup, CpuBefore("avx512vbmi"))->Frame().layout.packedGroups, 0);
    }
}
#endif

#if defined(ZANT_SSE41) || defined(ZANT_AVX2)
// The SSE4.1, AVX2 and AVX-512 steps lay out pair windows for horizontal-only
// enlargements, and the column windows elsewhere: narrow ones for a
// horizontal reduction, the general path's as before, with the reordered
// terms for the SSE4.1 and AVX-512 combinations and the plain ones for
// AVX2's; AVX2's general enlargements take signed windows and signed pair
// rows instead. Tables only.
TEST(LinearTables, PairWindowsServeHorizontalEnlargements)
{
    struct Set {
        const char* name;
        bool splitTerms;
        bool signedTaps;  // on the general path's enlargements
    };
    std::vector<Set> sets;
#if defined(ZANT_SSE41)
    sets.push_back({"sse41", true, false});
#endif
#if defined(ZANT_AVX2)
    sets.push_back({"avx2", false, true});
#endif
#if defined(ZANT_AVX512)
    sets.push_back({"avx512", true, false});
#endif
    struct Case {
        LinearSetup setup;
        bool pairWindows;
        int32_t windowColumns;
    };
    for (const Set& set : sets)
        for (const Case& c : {Case{Equal(720, 480, 1280, 480), true, 0}, Case{Equal(4, 4, 16, 4), true, 0},
                              Case{Equal(1920, 8, 1280, 8), false, kNarrowColumns},
                              Case{Equal(720, 480, 1440, 1080), false, kWindowColumns}}) {
            SCOPED_TRACE(testing::Message() << set.name << ", " << c.setup.inW << "x" << c.setup.inH << " to "
                                            << c.setup.outW << "x" << c.setup.outH);
            const auto p = NewLinearScaler(c.setup, CpuThrough(set.name));
            const LinearFrame& f = p->Frame();
            const bool signedTaps = set.signedTaps && f.path == LinearPath::kGeneral;
            EXPECT_EQ(f.layout.pairWindows, c.pairWindows);
            EXPECT_EQ(f.layout.signedTaps, signedTaps);
            EXPECT_EQ(f.layout.windowColumns, c.windowColumns);
            EXPECT_EQ(f.layout.splitTerms, set.splitTerms && f.path == LinearPath::kGeneral);
            if (signedTaps) {
                EXPECT_NE(f.signedWindows, nullptr);
                EXPECT_EQ(f.windows, nullptr);
            }
        }
}
#endif

#if defined(ZANT_SSE41) || defined(ZANT_AVX2)
// With the SSE4.1, AVX2 and AVX-512 forms, the general path's reductions
// beyond the column windows (about 2.3) up to about 4.3 read lines through
// quad windows, with the reordered terms for the SSE4.1 and AVX-512
// combinations and the plain ones for AVX2's; the horizontal-only path and
// the sets before SSE4.1 never do. Tables only.
TEST(LinearTables, QuadWindowsServeTheReductionsBeyondTheColumnWindows)
{
    struct Set {
        const char* name;
        bool splitTerms;
    };
    std::vector<Set> sets;
#if defined(ZANT_SSE41)
    sets.push_back({"sse41", true});
#endif
#if defined(ZANT_AVX2)
    sets.push_back({"avx2", false});
#endif
#if defined(ZANT_AVX512)
    sets.push_back({"avx512", true});
#endif
    struct Case {
        LinearSetup setup;
        bool quads;
        int32_t windowColumns;
    };
    for (const Set& set : sets)
        for (const Case& c : {Case{Equal(1920, 1080, 1280, 720), false, kNarrowColumns},
                              Case{Equal(1920, 1080, 800, 540), true, 0}, Case{Equal(7680, 4320, 1920, 1080), true, 0},
                              Case{Equal(1920, 1080, 448, 270), true, 0}, Case{Equal(1920, 1080, 400, 270), false, 0},
                              Case{Equal(1920, 8, 640, 8), false, 0}}) {
            SCOPED_TRACE(testing::Message() << set.name << ", " << c.setup.inW << "x" << c.setup.inH << " to "
                                            << c.setup.outW << "x" << c.setup.outH);
            const auto p = NewLinearScaler(c.setup, CpuThrough(set.name));
            const LinearFrame& f = p->Frame();
            EXPECT_EQ(f.layout.quadWindows, c.quads);
            EXPECT_EQ(f.layout.windowColumns, c.windowColumns);
            EXPECT_EQ(f.layout.splitTerms, set.splitTerms && f.path == LinearPath::kGeneral);
            EXPECT_FALSE(NewLinearScaler(c.setup, CpuBefore("sse41"))->Frame().layout.quadWindows);
        }
}
#endif

TEST(LinearTables, TwoDimensionalRecordsWithTheSumCorrection)
{
    const auto p = NewLinearScaler(Equal(720, 480, 1440, 1080), CpuFeatures{});
    ASSERT_EQ(p->Frame().width, 1440);
    ASSERT_EQ(p->Frame().height, 1080);
    EXPECT_EQ(p->Frame().colIndex[1], 0u);
    EXPECT_EQ(p->Frame().rowIndex[1], 0u);
    EXPECT_EQ(RecordAt(*p, 1, 1), (Record{71, 71, 57, 57}));
    EXPECT_EQ(p->Frame().colIndex[2], 0u);
    EXPECT_EQ(RecordAt(*p, 2, 0), (Record{0, 256, 0, 0}));
    // fx = 65352, fy = 58186 round to w1 = 29, w2 = 1, w3 = 227 (257 in all): w1 gives one.
    EXPECT_EQ(RecordAt(*p, 8, 2), (Record{0, 28, 1, 227}));
    EXPECT_EQ(p->Frame().colIndex[1439], 718u);
    EXPECT_EQ(p->Frame().rowIndex[1079], 478u);
    EXPECT_EQ(RecordAt(*p, 1439, 1079), (Record{0, 0, 0, 256}));
}

TEST(LinearTables, OnlyEqualHeightsSelectWeightPairs)
{
    // 720 x 480 to 720 x 479 changes the height: records, although the width is unchanged.
    const auto p = NewLinearScaler(Equal(720, 480, 720, 479), CpuFeatures{});
    ASSERT_EQ(p->Frame().height, 479);
    EXPECT_EQ(RecordAt(*p, 0, 0), (Record{256, 0, 0, 0}));
    EXPECT_EQ(RecordAt(*p, 719, 0), (Record{0, 256, 0, 0}));
}

// Properties every uniform table has: indices in range and non-decreasing, the
// last ones forced, record sums exactly 256.
TEST(LinearTables, UniformTablesStayInRange)
{
    for (const LinearSetup s : {Equal(720, 480, 1440, 1080), Equal(1920, 1080, 1280, 720), Equal(4, 4, 16, 16),
                                Equal(6, 4, 18, 17), Equal(32768, 4, 16, 16), Equal(4, 32768, 22, 17),
                                Equal(720, 576, 640, 480), Equal(854, 480, 718, 333)}) {
        const auto p = NewLinearScaler(s, CpuFeatures{});
        ASSERT_TRUE(p->Built()) << s.inW << "x" << s.inH;
        const int32_t a = p->Frame().width, h = p->Frame().height;
        for (int32_t i = 0; i < a; ++i) {
            ASSERT_LE(p->Frame().colIndex[i], uint32_t(s.inW - 2));
            if (i) {
                ASSERT_GE(p->Frame().colIndex[i], p->Frame().colIndex[i - 1]);
            }
        }
        for (int32_t j = 0; j < h; ++j) {
            ASSERT_LE(p->Frame().rowIndex[j], uint32_t(s.inH - 2));
            if (j) {
                ASSERT_GE(p->Frame().rowIndex[j], p->Frame().rowIndex[j - 1]);
            }
        }
        EXPECT_EQ(p->Frame().colIndex[a - 1], uint32_t(s.inW - 2));
        EXPECT_EQ(p->Frame().rowIndex[h - 1], uint32_t(s.inH - 2));
        for (int32_t j = 0; j < h; ++j)
            for (const Record& w : RecordsOfRow(*p, j)) ASSERT_EQ(w[0] + w[1] + w[2] + w[3], 256) << j;
    }
}

// --- panorama ----------------------------------------------------------------

PanoramaMap MapOf(const LinearSetup& s)
{
    int64_t natural = 0;
    EXPECT_TRUE(NaturalWidth(uint32_t(s.inW), uint32_t(s.srcAspectX), uint32_t(s.srcAspectY), uint32_t(s.dstAspectX),
                             uint32_t(s.dstAspectY), uint32_t(s.stretch), uint32_t(s.outW), &natural));
    PanoramaMap map{};
    EXPECT_TRUE(MakePanoramaMap(uint32_t(s.inW), natural, uint32_t(s.linear), s.outW, &map));
    return map;
}

// The lines the rows read, in order and each once, which the frame drivers
// prefetch by: the bilinear rows' two lines, the cubic rows' four, over an
// enlargement (shared lines), a reduction (skipped lines) and part of a frame.
TEST(UsedLines, LinesOfTheRowsInOrder)
{
    struct Case {
        std::vector<uint32_t> rows;
        int32_t firstRow, endRow, first, last;
        std::vector<int64_t> lines;
    } const cases[] = {
        {{0, 0, 1, 1, 2}, 0, 5, 0, 1, {0, 1, 2, 3}},
        {{0, 4, 8, 13}, 0, 4, 0, 1, {0, 1, 4, 5, 8, 9, 13, 14}},
        {{1, 1, 2, 6, 11}, 0, 5, -1, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
        {{1, 3, 10, 18}, 1, 3, -1, 2, {2, 3, 4, 5, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        UsedLines used(c.rows.data(), c.firstRow, c.endRow, c.first, c.last);
        std::vector<int64_t> lines;
        for (int64_t l = used.Next(); l >= 0; l = used.Next()) lines.push_back(l);
        EXPECT_EQ(lines, c.lines) << "rows from " << c.rows[size_t(c.firstRow)];
        UsedLines skipped(c.rows.data(), c.firstRow, c.endRow, c.first, c.last);
        skipped.Skip(2);
        EXPECT_EQ(skipped.Next(), c.lines[2]);
    }
}

TEST(PanoramaMapping, DerivedQuantities)
{
    struct Case {
        LinearSetup setup;
        int64_t natural, centre, scale, q;
    };
    for (const Case& c : {Case{Wide(0, 50), 1440, 720, 599, 1148882}, Case{Wide(50, 50), 1680, 840, 539, 1033802},
                          Case{Wide(0, 0), 1440, 0, 959, 1839362}, Case{Wide(0, 99), 1440, 1424, 247, 473746},
                          Case{{1280, 720, 2560, 1440, 4, 3, 16, 9, 0, 0, 0}, 1920, 0, 1279, 3271682}}) {
        const PanoramaMap m = MapOf(c.setup);
        EXPECT_EQ(m.natural, c.natural);
        EXPECT_EQ(m.centre, c.centre);
        EXPECT_EQ(m.half, c.setup.outW / 2);
        EXPECT_EQ(m.halfCentre, c.centre / 2);
        EXPECT_EQ(m.scale, c.scale);
        EXPECT_EQ(m.q, c.q);
    }
}

// Column positions in sixteenths: index = position >> 4, pair (16 - f, f).
TEST(PanoramaMapping, WorkedColumns)
{
    struct Column {
        int32_t column;
        int64_t index;
        uint16_t c0, c1;
    };
    struct Case {
        LinearSetup setup;
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {Wide(0, 50),
         {{960, 359, 5, 11},    // 5755, the first column right of the middle
          {959, 359, 12, 4},    // 5748
          {1319, 539, 14, 2},   // 8626, the last centre column
          {1320, 539, 8, 8},    // 8632, the first outer column
          {0, 0, 13, 3}}},      // 3
        {Wide(50, 50), {{0, 0, 15, 1}}},
        {Wide(0, 0), {{0, 0, 14, 2}}},
        {Wide(0, 99), {{0, 0, 9, 7}}},
        {{1280, 720, 2560, 1440, 4, 3, 16, 9, 0, 0, 0}, {{0, 0, 14, 2}}},
    };
    for (const Case& c : cases) {
        const PanoramaMap m = MapOf(c.setup);
        for (const Column& e : c.columns) {
            const PanoramaColumn got = PanoramaColumnAt(m, e.column);
            EXPECT_EQ(got.index, e.index) << e.column;
            EXPECT_EQ(got.c0, e.c0) << e.column;
            EXPECT_EQ(got.c1, e.c1) << e.column;
        }
    }
}

bool Pinned(const PanoramaColumn& c, int64_t inW) { return c.index == inW - 4 && c.c0 == 1 && c.c1 == 15; }
bool ClampedLeft(const PanoramaColumn& c) { return c.index == 0 && c.c0 == 16 && c.c1 == 0; }

// The right-hand clamp pins the last columns at in_w - 4, pair (1, 15); where
// the parabola turns back, the left-hand clamp puts a band at index 0, (16, 0).
TEST(PanoramaMapping, PinnedAndClampedColumns)
{
    struct Case {
        LinearSetup setup;
        int32_t firstPinned;             // every column from here to A - 1
        int32_t clampedFrom, clampedTo;  // left clamp, inclusive; none when from > to
    };
    for (const Case& c : {Case{Wide(0, 50), 1909, 1, 0}, Case{Wide(50, 50), 1913, 1, 0}, Case{Wide(0, 0), 1912, 1, 0},
                          Case{Wide(0, 99), 1687, 6, 214},
                          Case{{1280, 720, 2560, 1440, 4, 3, 16, 9, 0, 0, 0}, 2554, 1, 0}}) {
        const PanoramaMap m = MapOf(c.setup);
        for (int32_t i = c.firstPinned; i < c.setup.outW; ++i) EXPECT_TRUE(Pinned(PanoramaColumnAt(m, i), c.setup.inW)) << i;
        for (int32_t i = c.clampedFrom; i <= c.clampedTo; ++i) EXPECT_TRUE(ClampedLeft(PanoramaColumnAt(m, i))) << i;
    }
}

// Column 1919 of the worked example would lie at 11500, beyond 16 * 720 - 49.
// Without a turning parabola the mapping is monotonic over the whole width.
TEST(PanoramaMapping, MonotonicWithoutTurningBack)
{
    for (const LinearSetup s : {Wide(0, 50), Wide(50, 50), Wide(0, 0), LinearSetup{1280, 720, 2560, 1440, 4, 3, 16, 9, 0, 0, 0}}) {
        const PanoramaMap m = MapOf(s);
        int64_t previous = -1;
        for (int32_t i = 0; i < s.outW; ++i) {
            const PanoramaColumn col = PanoramaColumnAt(m, i);
            const int64_t position = 16 * col.index + col.c1;
            ASSERT_GE(position, previous) << i;
            previous = position;
        }
    }
}

// The range check looks at a few columns only; over random mappings it agrees
// with every column's index. The mappings the planner can make keep their taps
// in the row, so half of them get a smaller Q, whose parabola turns back and
// takes outer columns out of it.
TEST(PanoramaMapping, RangeCheckAgreesWithEveryColumn)
{
    uint32_t state = 2024;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    int outside = 0, inside = 0;
    for (int k = 0; k < 20000; ++k) {
        const uint32_t inWidth = 4 + 2 * next(k % 4 < 2 ? 8 : 400);
        const int64_t natural = 3 + int64_t(next(1200));
        const int32_t activeWidth = int32_t(2 + 2 * next(600));
        PanoramaMap m;
        if (!MakePanoramaMap(inWidth, natural, next(101), activeWidth, &m)) continue;
        if (k % 2 == 1 && m.q > 0) m.q = 1 + int64_t(next(uint32_t(std::min<int64_t>(m.q, 1 << 20))));
        bool every = true;
        for (int32_t i = 0; i < activeWidth; ++i) {
            const int64_t index = PanoramaColumnAt(m, i).index;
            every = every && index >= 0 && index <= int64_t(inWidth) - 2;
        }
        ASSERT_EQ(PanoramaIndicesInRange(m), every) << inWidth << " " << natural << " " << activeWidth << " " << m.centre;
        ++(every ? inside : outside);
    }
    EXPECT_GT(outside, 100);
    EXPECT_GT(inside, 100);
}

TEST(PanoramaTables, BuiltFromTheMappingWithTruncatedRecords)
{
    const auto p = NewLinearScaler(Wide(0, 50), CpuFeatures{});
    ASSERT_TRUE(p->Frame().panorama);
    ASSERT_EQ(p->Frame().width, 1920);
    ASSERT_EQ(p->Frame().height, 1080);
    const PanoramaMap m = MapOf(Wide(0, 50));
    for (int32_t i = 0; i < 1920; ++i) {
        const PanoramaColumn col = PanoramaColumnAt(m, i);
        ASSERT_EQ(p->Frame().colIndex[i], uint32_t(col.index));
        const size_t n = size_t(p->Frame().padded);
        ASSERT_EQ(p->Frame().colTerms[kTermLeft * n + size_t(i)], 16 * col.c0);
        ASSERT_EQ(p->Frame().colTerms[kTermRight * n + size_t(i)], 16 * col.c1);
    }
    EXPECT_EQ(p->Frame().colIndex[960], 359u);
    EXPECT_EQ(p->Frame().colIndex[1919], 716u);
    // Column 0, pair (13, 3): fy = 0, 29093 and, on the last row, 0xFFFF.
    EXPECT_EQ(RecordAt(*p, 0, 0), (Record{208, 48, 0, 0}));
    EXPECT_EQ(RecordAt(*p, 0, 1), (Record{115, 26, 92, 21}));
    EXPECT_EQ(RecordAt(*p, 0, 1079), (Record{0, 0, 207, 47}));
    EXPECT_EQ(p->Frame().rowIndex[1079], 478u);
    for (int32_t j = 0; j < 1080; ++j)
        for (const Record& w : RecordsOfRow(*p, j)) {
            const int sum = w[0] + w[1] + w[2] + w[3];
            ASSERT_TRUE(sum >= 254 && sum <= 256) << j;
        }
}

// Unchanged height with a changed width: still four-weight records, never pairs.
TEST(PanoramaTables, UnchangedHeightKeepsRecords)
{
    const auto p = NewLinearScaler({720, 480, 854, 480, 4, 3, 16, 9, 0, 50, 0}, CpuFeatures{});
    ASSERT_TRUE(p->Frame().panorama);
    ASSERT_EQ(p->Frame().width, 854);
    ASSERT_EQ(p->Frame().height, 480);
    const PanoramaMap m = MapOf({720, 480, 854, 480, 4, 3, 16, 9, 0, 50, 0});
    EXPECT_EQ(m.natural, 640);
    EXPECT_EQ(m.centre, 320);
    for (int32_t i = 0; i < 854; ++i) {
        const PanoramaColumn col = PanoramaColumnAt(m, i);
        // Row 0 has fy = 0: the record is the pair scaled to 256ths.
        EXPECT_EQ(RecordAt(*p, i, 0), (Record{16 * col.c0, 16 * col.c1, 0, 0})) << i;
    }
}

}  // namespace
}  // namespace zant::test
