// Row kernels of the bilinear scaler: worked values, and every SIMD form
// (SSE2, and AVX2 where the CPU has it) against its scalar form on seeded
// random rows with guarded edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guarded_buffer.h"
#include "kernel_check.h"
#include "linear/linear_helpers.h"
#include "linear/linear_kernels.h"

namespace zant::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The row kernel forms this build has and this CPU runs, scalar first.
struct Forms {
    const char* name;
    LinearKernels kernels;
};
std::vector<Forms> AllForms()
{
    std::vector<Forms> forms;
    for (const KernelForm& f : KernelForms()) forms.push_back({f.name, SelectKernels(f.cpu).linear});
    return forms;
}

// A row of macropixels from (Y0, U, Y1, V) quadruples.
Bytes Row(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

// Tap rows in 16-byte blocks, aligned as the processor's block is, with
// `guard` canary blocks before and after the row.
constexpr uint16_t kTapCanary = 0xA5A5;
struct alignas(16) TapBlock {
    uint16_t e[8];
};
struct TapRow {
    size_t guard;
    std::vector<TapBlock> blocks;
    explicit TapRow(int32_t width, size_t guardBlocks = 0)
        : guard(guardBlocks), blocks(TapRowEntries(width) / 8 + 2 * guardBlocks)
    {
        for (TapBlock& b : blocks) std::fill(std::begin(b.e), std::end(b.e), kTapCanary);
    }
    uint16_t* data() { return reinterpret_cast<uint16_t*>(blocks.data() + guard); }
    size_t entries() const { return (blocks.size() - 2 * guard) * 8; }
    std::vector<uint16_t> All() const  // guards included
    {
        const uint16_t* first = reinterpret_cast<const uint16_t*>(blocks.data());
        return std::vector<uint16_t>(first, first + 8 * blocks.size());
    }
};

// One general-path row: both lines expanded, then combined.
void GeneralRow(const LinearKernels& k, uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint32_t* col,
                const uint16_t* records, int32_t width)
{
    TapRow a(width), b(width);
    k.expandLine(a.data(), upper, col, width);
    k.expandLine(b.data(), lower, col, width);
    k.combineLines(dst, a.data(), b.data(), records, width);
}

// --- worked values -------------------------------------------------------------

TEST(GeneralRow, WorkedValues)
{
    // Row r: luma 10, 11 and U 100 in macropixel 0; row r + 1: luma 20, 21 and U 103.
    const Bytes upper = Row({10, 100, 11, 50, 12, 104, 13, 54});
    const Bytes lower = Row({20, 103, 21, 60, 22, 107, 23, 64});
    struct Case {
        uint32_t col[2];
        uint16_t records[8];
        uint8_t out[4];
    };
    const Case cases[] = {
        // (a) c = 0 twice, all weights 64: Y = (672 + 1312) >> 7 = 15; T_U = 3200 + 3296, U = 12992 >> 7 = 101.
        //     V 50 and 60: T_V = 1600 + 1920 = 3520 twice, 7040 >> 7 = 55.
        {{0, 0}, {64, 64, 64, 64, 64, 64, 64, 64}, {15, 101, 15, 55}},
        // (b) second pixel at the odd c = 1 with (256, 0, 0, 0): Y = 11, T_U = 6400, U = 12896 >> 7 = 100.
        //     V: T_V(i + 1) = 50 * 256 / 4 = 3200, (3520 + 3200) >> 7 = 52.
        {{0, 1}, {64, 64, 64, 64, 256, 0, 0, 0}, {15, 100, 11, 52}},
        // The identity record over c = 0, 1 reproduces the source macropixel of row r.
        {{0, 1}, {256, 0, 0, 0, 256, 0, 0, 0}, {10, 100, 11, 50}},
        // The last column's record (0, 256, 0, 0) at c = 2 takes pixel 3.
        {{2, 2}, {0, 256, 0, 0, 0, 256, 0, 0}, {13, 104, 13, 54}},
    };
    for (const Forms& f : AllForms())
        for (const Case& c : cases) {
            uint8_t out[4] = {};
            GeneralRow(f.kernels, out, upper.data(), lower.data(), c.col, c.records, 2);
            EXPECT_EQ(Bytes(out, out + 4), Bytes(c.out, c.out + 4)) << f.name << " c = " << c.col[0] << "," << c.col[1];
        }
}

// The tap row layout: luma pairs, then U pairs, then V pairs of four columns;
// an even c takes its macropixel's chroma twice, an odd c the two it lies
// between; a last group of two columns repeats them.
TEST(ExpandLine, TapsOfEvenAndOddColumns)
{
    const Bytes line = Row({10, 100, 11, 50, 12, 104, 13, 54, 14, 108, 15, 58});
    const uint32_t col[6] = {0, 1, 2, 3, 4, 1};
    const uint16_t expected[48] = {
        10, 11, 11, 12, 12, 13, 13, 14,      100, 100, 100, 104, 104, 104, 104, 108,
        50, 50, 50, 54, 54, 54, 54, 58,      // columns 0 .. 3
        14, 15, 11, 12, 14, 15, 11, 12,      108, 108, 100, 104, 108, 108, 100, 104,
        58, 58, 50, 54, 58, 58, 50, 54,      // columns 4, 5, repeated
    };
    for (const Forms& f : AllForms()) {
        TapRow taps(6);
        ASSERT_EQ(taps.entries(), 48u);
        f.kernels.expandLine(taps.data(), line.data(), col, 6);
        EXPECT_EQ(std::vector<uint16_t>(taps.data(), taps.data() + 48), std::vector<uint16_t>(expected, expected + 48))
            << f.name;
    }
}

// A tap row gathered from the line's source tap table equals the one expanded
// from the line itself, in every form, for source widths of every residue of
// the eight-index block.
TEST(ExpandLine, GatheredFromSourceTapsEqualsExpanded)
{
    uint32_t state = 31337;
    for (const Forms& f : AllForms())
        for (int32_t inW = 4; inW <= 42; inW += 2)
            for (const int32_t width : {2, 4, 6, 30, 62}) {
                Bytes line(2 * size_t(inW));
                for (uint8_t& b : line) b = uint8_t(Lcg16(state) >> 8);
                std::vector<uint32_t> col(static_cast<size_t>(width));
                for (uint32_t& c : col) c = Lcg16(state) % uint32_t(inW - 1);
                col.back() = uint32_t(inW - 2);
                std::vector<TapBlock> table(static_cast<size_t>(inW));  // one block per entry
                TapRow expanded(width), gathered(width);
                f.kernels.sourceTaps(table.front().e, line.data(), inW);
                f.kernels.gatherTaps(gathered.data(), table.front().e, col.data(), width);
                f.kernels.expandLine(expanded.data(), line.data(), col.data(), width);
                ASSERT_EQ(gathered.All(), expanded.All()) << f.name << " in_w " << inW << ", width " << width;
            }
}

TEST(HorizontalRow, WorkedValues)
{
    const Bytes src = Row({7, 100, 10, 80, 11, 100, 9, 90, 40, 103, 41, 70});
    struct Case {
        uint32_t col[2];
        uint16_t pairs[4];
        uint8_t out[4];
    };
    const Case cases[] = {
        // Pixel i at c = 1 with (2048, 2048) over luma 10, 11: 11 (halves round up); its chroma
        // blends 100 and 100, and pixel i + 1 at c = 4 takes 103: U = (100 + 103 + 1) >> 1 = 102.
        // V: (80 * 2048 + 90 * 2048 + 2048) >> 12 = 85 and 70 give (85 + 70 + 1) >> 1 = 78.
        {{1, 4}, {2048, 2048, 4096, 0}, {11, 102, 40, 78}},
        // (4096, 0) at even indices of one macropixel gives its samples exactly.
        {{2, 2}, {4096, 0, 4096, 0}, {11, 100, 11, 90}},
    };
    for (const Forms& f : AllForms())
        for (const Case& c : cases) {
            uint8_t out[4] = {};
            f.kernels.horizontalRow(out, src.data(), c.col, c.pairs, 2);
            EXPECT_EQ(Bytes(out, out + 4), Bytes(c.out, c.out + 4)) << f.name;
        }
}

Bytes Source720(uint8_t (*y)(int), uint8_t (*u)(int), uint8_t (*v)(int))
{
    Bytes row(1440);
    for (int p = 0; p < 720; ++p) row[2 * size_t(p)] = y(p);
    for (int m = 0; m < 360; ++m) {
        row[4 * size_t(m) + 1] = u(m);
        row[4 * size_t(m) + 3] = v(m);
    }
    return row;
}

TEST(FixedRatioRows, ConstantColourStays)
{
    const Bytes src = Source720([](int) -> uint8_t { return 201; }, [](int) -> uint8_t { return 17; },
                                [](int) -> uint8_t { return 255; });
    for (const Forms& f : AllForms()) {
        Bytes out(1408);
        f.kernels.row720To640(out.data(), src.data());
        for (size_t k = 0; k < 1280; k += 4) ASSERT_EQ(Bytes(&out[k], &out[k] + 4), (Bytes{201, 17, 201, 255})) << k;
        f.kernels.row720To704(out.data(), src.data());
        for (size_t k = 0; k < 1408; k += 4) ASSERT_EQ(Bytes(&out[k], &out[k] + 4), (Bytes{201, 17, 201, 255})) << k;
    }
}

TEST(FixedRatioRows, WorkedValues)
{
    // Luma ramp Y(p) = p mod 256; U 100 in macropixels 4 and 22, 103 in 5 and 23.
    const Bytes src = Source720([](int p) -> uint8_t { return uint8_t(p); },
                                [](int m) -> uint8_t { return (m == 5 || m == 23) ? 103 : 100; },
                                [](int m) -> uint8_t { return uint8_t(3 * m); });
    for (const Forms& f : AllForms()) {
        Bytes out(1408);
        f.kernels.row720To640(out.data(), src.data());
        // Position 4.5 rounds up to 5; position 9 is source pixel 9.
        const uint8_t ramp[16] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17};
        for (int n = 0; n < 16; ++n) EXPECT_EQ(out[2 * size_t(n)], ramp[n]) << f.name << " n = " << n;
        EXPECT_EQ(out[4 * 4 + 1], 102) << f.name;  // (100 * 8 + 103 * 8 + 8) >> 4, the rounded mean

        f.kernels.row720To704(out.data(), src.data());
        EXPECT_EQ(out[2 * 44], 45) << f.name;      // i = 44: G = 1, g = 0, b = 45: Y(45) exactly
        EXPECT_EQ(out[2 * 45], 46) << f.name;      // (46 * 43 + 47 + 22) / 44
        EXPECT_EQ(out[2 * 44 + 1], 102) << f.name; // (100 * 44 + 103 * 44 + 44) / 88
        EXPECT_EQ(out[0], 0) << f.name;            // Y_out(0) = Y(0)
        EXPECT_EQ(out[3], (87 * 0 + 3 + 44) / 88) << f.name;
    }
}

// --- SIMD against scalar ---------------------------------------------------------

#if defined(ZANT_AVX2)  // the cases name the SSE2 and the AVX2 forms

constexpr uint8_t kCanary = 0xA5;
constexpr size_t kGuard = 32;  // canary bytes each side of an output row

// An output row with canary bands; Check reports where two differ.
struct OutputRow {
    Bytes bytes;
    explicit OutputRow(size_t rowBytes) : bytes(rowBytes + 2 * kGuard, kCanary) {}
    uint8_t* data() { return bytes.data() + kGuard; }
    bool GuardsIntact() const
    {
        const auto canary = [](uint8_t b) { return b == kCanary; };
        return std::all_of(bytes.begin(), bytes.begin() + kGuard, canary) &&
               std::all_of(bytes.end() - kGuard, bytes.end(), canary);
    }
};

::testing::AssertionResult SameRow(const OutputRow& a, const OutputRow& b)
{
    if (!a.GuardsIntact()) return ::testing::AssertionFailure() << "scalar wrote outside its row";
    if (!b.GuardsIntact()) return ::testing::AssertionFailure() << "simd wrote outside its row";
    const auto d = std::mismatch(a.bytes.begin(), a.bytes.end(), b.bytes.begin());
    if (d.first == a.bytes.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference at row byte " << (d.first - a.bytes.begin()) - ptrdiff_t(kGuard)
                                         << ": scalar " << int(*d.first) << ", simd " << int(*d.second);
}

// Two source lines of in_w pixels, placed once flush against a protected page
// at the end (the lower line ends the frame) and once flush against one at the
// front (the upper line starts it), so a read outside either crashes.
struct GuardedLines {
    size_t lineBytes;
    GuardedBuffer back;
    GuardedBuffer front;
    GuardedLines(int32_t inW, uint32_t seed) : lineBytes(2 * size_t(inW)), back(2 * lineBytes), front(2 * lineBytes, GuardedBuffer::kGuardStart)
    {
        uint32_t state = seed;
        for (size_t k = 0; k < 2 * lineBytes; ++k) back.data()[k] = uint8_t(Lcg16(state) >> 8);
        std::memcpy(front.data(), back.data(), 2 * lineBytes);
    }
};

// One SIMD form per case: the CPU features that choose it and the kernels
// they must choose. The AVX2 case is skipped where the CPU or its OS lacks
// AVX2, since its kernels cannot run there.
struct SimdCase {
    const char* name;
    CpuFeatures cpu;
    LinearKernels expected;
};

const SimdCase kSimdCases[] = {
    {"sse2",
     {true, false},
     {ExpandLineSse2, SourceTapsSse2, GatherTapsSse2, CombineLinesSse2, HorizontalRowSse2, Row720To640Sse2,
      Row720To704Sse2, CopyRowsSse2}},
    {"avx2",
     {true, true},
     {ExpandLineSse2, SourceTapsAvx2, GatherTapsAvx2, CombineLinesAvx2, HorizontalRowSse2, Row720To640Sse2,
      Row720To704Sse2, CopyRowsSse2}},
};

class LinearSimd : public ::testing::TestWithParam<SimdCase> {
protected:
    void SetUp() override
    {
        if (GetParam().cpu.avx2 && !DetectCpu().avx2) GTEST_SKIP() << "this CPU or its OS does not support AVX2";
        simd = SelectKernels(GetParam().cpu).linear;
    }
    LinearKernels simd{};
};

INSTANTIATE_TEST_SUITE_P(Forms, LinearSimd, ::testing::ValuesIn(kSimdCases),
                         [](const ::testing::TestParamInfo<SimdCase>& c) { return std::string(c.param.name); });

TEST_P(LinearSimd, SelectedWhenTheCpuHasIt)
{
    const LinearKernels& e = GetParam().expected;
    EXPECT_EQ(simd.expandLine, e.expandLine);
    EXPECT_EQ(simd.sourceTaps, e.sourceTaps);
    EXPECT_EQ(simd.gatherTaps, e.gatherTaps);
    EXPECT_EQ(simd.combineLines, e.combineLines);
    EXPECT_EQ(simd.horizontalRow, e.horizontalRow);
    EXPECT_EQ(simd.row720To640, e.row720To640);
    EXPECT_EQ(simd.row720To704, e.row720To704);
    EXPECT_EQ(simd.copyRows, e.copyRows);
    // A processor scales with the forms its CPU features chose; the detected
    // features choose AVX2 wherever this case runs.
    EXPECT_EQ(NewProcessor(GetParam().cpu)->m_kernels.linear.combineLines, e.combineLines);
    if (GetParam().cpu.avx2) {
        EXPECT_EQ(NewProcessor()->m_kernels.linear.combineLines, &CombineLinesAvx2);
    }
}

// The detection agrees with the compiler runtime's own CPUID and XGETBV
// reading, so the AVX2 case above is skipped only where AVX2 is really absent.
TEST(LinearSimdDetection, Avx2AsTheCompilerRuntimeSeesIt)
{
#if defined(__GNUC__)
    __builtin_cpu_init();
    EXPECT_EQ(DetectCpu().avx2, __builtin_cpu_supports("avx2") != 0);
#else
    GTEST_SKIP() << "no compiler runtime CPU check to compare with";
#endif
}

TEST(LinearScalar, SelectedWithoutSimd)
{
    const LinearKernels s = SelectKernels(CpuFeatures{false}).linear;
    EXPECT_EQ(s.expandLine, &ExpandLineScalar);
    EXPECT_EQ(s.sourceTaps, &SourceTapsScalar);
    EXPECT_EQ(s.gatherTaps, &GatherTapsScalar);
    EXPECT_EQ(s.combineLines, &CombineLinesScalar);
    EXPECT_EQ(s.horizontalRow, &HorizontalRowScalar);
    EXPECT_EQ(s.copyRows, &CopyRowsScalar);
    EXPECT_EQ(NewProcessor(CpuFeatures{false})->m_kernels.linear.combineLines, &CombineLinesScalar);
    // AVX2 alone, without SSE2, chooses nothing.
    EXPECT_EQ(SelectKernels(CpuFeatures{false, true}).linear.combineLines, &CombineLinesScalar);
}

const LinearKernels scalarForms = SelectKernels(CpuFeatures{false}).linear;

// Widths of every residue of the sixteen-column (AVX2) and eight-column
// (SSE2) stores and of the four-column tap group, each after at least one
// whole block, and two large ones.
const int32_t kSourceWidths[] = {4, 6, 18, 64, 720};
const int32_t kWidths[] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 718, 854};

// Random column indices anywhere in 0 .. in_w - 2, with c = 1, the last odd
// index and the last index forced in.
std::vector<uint32_t> RandomColumns(int32_t inW, int32_t width, uint32_t& state)
{
    std::vector<uint32_t> col(static_cast<size_t>(width));
    for (uint32_t& c : col) c = Lcg16(state) % uint32_t(inW - 1);
    col[0] = 1;
    col[size_t(width) - 1] = uint32_t(inW - 2);
    if (width > 2) col[size_t(width) - 2] = uint32_t(inW - 3);
    return col;
}

// Random four-weight records summing to 254 .. 256, as the tables have, placed
// flush against a protected page so that a read past the row's last record
// crashes.
struct GuardedRecords {
    GuardedBuffer buffer;
    GuardedRecords(int32_t width, uint32_t& state) : buffer(8 * size_t(width))
    {
        for (int32_t i = 0; i < width; ++i) {
            uint16_t w[4];
            const uint32_t total = 254 + Lcg16(state) % 3;
            w[1] = uint16_t(Lcg16(state) % (total + 1));
            w[2] = uint16_t(Lcg16(state) % (total - w[1] + 1));
            w[3] = uint16_t(Lcg16(state) % (total - w[1] - w[2] + 1));
            w[0] = uint16_t(total - w[1] - w[2] - w[3]);
            std::memcpy(buffer.data() + 8 * size_t(i), w, sizeof w);
        }
    }
    const uint16_t* data() const { return reinterpret_cast<const uint16_t*>(buffer.data()); }
};

// Tap rows of every width, expanded from guarded lines, padding lanes
// included; the canary blocks around each row stay.
TEST_P(LinearSimd, ExpandLineMatchesScalar)
{
    uint32_t state = 4242;
    for (const int32_t inW : kSourceWidths)
        for (const int32_t width : kWidths) {
            const std::vector<uint32_t> col = RandomColumns(inW, width, state);
            GuardedLines lines(inW, state);
            for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                TapRow scalar(width, 2), vec(width, 2);
                ExpandLineScalar(scalar.data(), line, col.data(), width);
                simd.expandLine(vec.data(), line, col.data(), width);
                const std::vector<uint16_t> a = scalar.All(), b = vec.All();
                const auto d = std::mismatch(a.begin(), a.end(), b.begin());
                ASSERT_TRUE(d.first == a.end()) << "in_w " << inW << ", width " << width << ": entry "
                                                << (d.first - a.begin()) - ptrdiff_t(16) << " scalar " << *d.first
                                                << ", simd " << *d.second;
                ASSERT_TRUE(std::all_of(a.begin(), a.begin() + 16, [](uint16_t e) { return e == kTapCanary; }));
                ASSERT_TRUE(std::all_of(a.end() - 16, a.end(), [](uint16_t e) { return e == kTapCanary; }));
            }
        }
}

// Source tap tables of guarded lines of every residue of the eight-index
// block; the canary blocks after the table's last entry stay.
TEST_P(LinearSimd, SourceTapsMatchScalar)
{
    for (int32_t inW = 4; inW <= 48; inW += 2)
        for (const int32_t extra : {0, 672, 1872}) {
            const int32_t w = inW + extra;
            GuardedLines lines(w, uint32_t(w));
            for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                // A table of in_w - 1 entries, 16 canary entries after it.
                std::vector<TapBlock> scalar(size_t(w) + 1), vec(size_t(w) + 1);
                for (auto* t : {&scalar, &vec})
                    for (TapBlock& b : *t) std::fill(std::begin(b.e), std::end(b.e), kTapCanary);
                SourceTapsScalar(scalar.front().e, line, w);
                simd.sourceTaps(vec.front().e, line, w);
                for (size_t k = 0; k < scalar.size(); ++k) {
                    const bool same = std::equal(std::begin(scalar[k].e), std::end(scalar[k].e), std::begin(vec[k].e));
                    ASSERT_TRUE(same) << "in_w " << w << ", entry " << k;
                    if (k + 1 >= size_t(w)) {
                        ASSERT_TRUE(std::all_of(std::begin(vec[k].e), std::end(vec[k].e),
                                                [](uint16_t e) { return e == kTapCanary; }))
                            << "in_w " << w << ": written past the table";
                    }
                }
            }
        }
}

// Tap rows gathered from a random table lying against a protected page.
TEST_P(LinearSimd, GatherTapsMatchesScalar)
{
    uint32_t state = 5150;
    for (const int32_t inW : kSourceWidths)
        for (const int32_t width : kWidths) {
            const std::vector<uint32_t> col = RandomColumns(inW, width, state);
            const size_t entries = size_t(inW - 1) * kSourceTapEntries;
            GuardedBuffer tableBytes(entries * sizeof(uint16_t));  // ends on a page, so 16-byte aligned
            uint16_t* table = reinterpret_cast<uint16_t*>(tableBytes.data());
            for (size_t k = 0; k < entries; ++k) table[k] = uint16_t(Lcg16(state) >> 8);
            TapRow scalar(width, 2), vec(width, 2);
            GatherTapsScalar(scalar.data(), table, col.data(), width);
            simd.gatherTaps(vec.data(), table, col.data(), width);
            ASSERT_EQ(scalar.All(), vec.All()) << "in_w " << inW << ", width " << width;
            const std::vector<uint16_t> a = vec.All();
            ASSERT_TRUE(std::all_of(a.begin(), a.begin() + 16, [](uint16_t e) { return e == kTapCanary; }));
            ASSERT_TRUE(std::all_of(a.end() - 16, a.end(), [](uint16_t e) { return e == kTapCanary; }));
        }
}

// Rows combined from random tap rows (any byte in any entry) lying against a
// protected page, with guarded records, into canary-banded output rows.
TEST_P(LinearSimd, CombineLinesMatchesScalar)
{
    uint32_t state = 999;
    for (const int32_t width : kWidths) {
        const size_t entries = TapRowEntries(width);
        GuardedBuffer tapBytes(2 * entries * sizeof(uint16_t));  // ends on a page, so 16-byte aligned
        uint16_t* upper = reinterpret_cast<uint16_t*>(tapBytes.data());
        uint16_t* lower = upper + entries;
        for (size_t k = 0; k < 2 * entries; ++k) upper[k] = uint16_t(Lcg16(state) >> 8);
        const GuardedRecords records(width, state);
        OutputRow scalar(2 * size_t(width)), vec(2 * size_t(width));
        CombineLinesScalar(scalar.data(), upper, lower, records.data(), width);
        simd.combineLines(vec.data(), upper, lower, records.data(), width);
        ASSERT_TRUE(SameRow(scalar, vec)) << "width " << width;
    }
}

// Both kernels together on whole rows of random tables over guarded lines.
TEST_P(LinearSimd, GeneralRowMatchesScalar)
{
    uint32_t state = 12345;
    for (const int32_t inW : kSourceWidths)
        for (const int32_t width : kWidths) {
            const std::vector<uint32_t> col = RandomColumns(inW, width, state);
            const GuardedRecords records(width, state);
            GuardedLines lines(inW, state);
            for (uint8_t* base : {lines.back.data(), lines.front.data()}) {
                OutputRow scalar(2 * size_t(width)), vec(2 * size_t(width));
                GeneralRow(scalarForms, scalar.data(), base, base + lines.lineBytes, col.data(), records.data(), width);
                GeneralRow(simd, vec.data(), base, base + lines.lineBytes, col.data(), records.data(), width);
                ASSERT_TRUE(SameRow(scalar, vec)) << "in_w " << inW << ", width " << width;
            }
        }
}

// As above for the horizontal-only kernel, with pairs in 4096ths (the extreme
// pairs (4096, 0) and (0, 4096) among them) and one source line.
TEST_P(LinearSimd, HorizontalRowMatchesScalar)
{
    uint32_t state = 777;
    for (const int32_t inW : kSourceWidths)
        for (const int32_t width : kWidths) {
            std::vector<uint32_t> col(static_cast<size_t>(width));
            std::vector<uint16_t> pairs(2 * static_cast<size_t>(width));
            for (int32_t i = 0; i < width; ++i) {
                col[size_t(i)] = Lcg16(state) % uint32_t(inW - 1);
                const uint16_t f = (i % 5 == 0) ? uint16_t(4096 * (i % 2)) : uint16_t(Lcg16(state) % 4097);
                pairs[2 * size_t(i)] = uint16_t(4096 - f);
                pairs[2 * size_t(i) + 1] = f;
            }
            col[0] = 1;
            col[size_t(width) - 1] = uint32_t(inW - 2);
            if (width > 2) col[size_t(width) - 2] = uint32_t(inW - 3);

            GuardedLines lines(inW, state);
            for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                OutputRow scalar(2 * size_t(width)), vec(2 * size_t(width));
                HorizontalRowScalar(scalar.data(), line, col.data(), pairs.data(), width);
                simd.horizontalRow(vec.data(), line, col.data(), pairs.data(), width);
                ASSERT_TRUE(SameRow(scalar, vec)) << "in_w " << inW << ", width " << width;
            }
        }
}

// Extreme samples exercise the saturation limits of every lane.
TEST_P(LinearSimd, GeneralRowMatchesScalarOnExtremes)
{
    for (const uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{254}, uint8_t{255}}) {
        const Bytes upper(64, value), lower(64, 255);
        std::vector<uint32_t> col = {0, 1, 2, 3, 5, 30, 30, 29};
        const std::vector<uint16_t> records = {256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256, 0, 0, 0, 0, 256,
                                               64,  64, 64, 64, 128, 0, 128, 0, 1, 2, 3, 250, 85, 85, 85, 1};
        OutputRow scalar(16), vec(16);
        GeneralRow(scalarForms, scalar.data(), upper.data(), lower.data(), col.data(), records.data(), 8);
        GeneralRow(simd, vec.data(), upper.data(), lower.data(), col.data(), records.data(), 8);
        ASSERT_TRUE(SameRow(scalar, vec)) << int(value);
    }
}

TEST_P(LinearSimd, FixedRatioRowsMatchScalar)
{
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        GuardedLines lines(720, seed);
        for (const uint8_t* row : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
            OutputRow s640(1280), v640(1280), s704(1408), v704(1408);
            Row720To640Scalar(s640.data(), row);
            simd.row720To640(v640.data(), row);
            ASSERT_TRUE(SameRow(s640, v640)) << "720 to 640, seed " << seed;
            Row720To704Scalar(s704.data(), row);
            simd.row720To704(v704.data(), row);
            ASSERT_TRUE(SameRow(s704, v704)) << "720 to 704, seed " << seed;
        }
    }
}

// Row lengths of every residue of 16 and the tails of 854- and 718-pixel rows.
TEST_P(LinearSimd, CopyRowsMatchesScalar)
{
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 48; ++n) lengths.push_back(n);
    lengths.push_back(1708);
    lengths.push_back(1436);
    for (const int32_t rowBytes : lengths) {
        constexpr int32_t rows = 3;
        const size_t srcStep = 2 * size_t(rowBytes) + 5;  // every second row of an odd stride
        const size_t bytes = srcStep * (rows - 1) + size_t(rowBytes);
        GuardedBuffer src(bytes == 0 ? 1 : bytes);
        uint32_t state = uint32_t(rowBytes) + 1;
        for (size_t k = 0; k < src.size(); ++k) src.data()[k] = uint8_t(Lcg16(state) >> 8);
        const size_t dstStep = size_t(rowBytes) + 2 * kGuard;
        OutputRow scalar(dstStep * rows - 2 * kGuard), vec(dstStep * rows - 2 * kGuard);
        CopyRowsScalar(src.data(), scalar.data(), rowBytes, rows, ptrdiff_t(srcStep), ptrdiff_t(dstStep));
        simd.copyRows(src.data(), vec.data(), rowBytes, rows, ptrdiff_t(srcStep), ptrdiff_t(dstStep));
        ASSERT_TRUE(SameRow(scalar, vec)) << rowBytes;
        for (int32_t k = 0; k < rows; ++k) {
            ASSERT_EQ(0, std::memcmp(vec.data() + k * dstStep, src.data() + k * srcStep, size_t(rowBytes)));
            // Between rows the destination keeps its canaries.
            if (k + 1 < rows) {
                ASSERT_TRUE(std::all_of(vec.data() + k * dstStep + rowBytes, vec.data() + (k + 1) * dstStep,
                                        [](uint8_t b) { return b == kCanary; }));
            }
        }
    }
    // No rows, or a negative count: nothing is touched.
    OutputRow untouched(16);
    const uint8_t one[16] = {};
    simd.copyRows(one, untouched.data(), 16, 0, 16, 16);
    simd.copyRows(one, untouched.data(), 16, -1, 16, 16);
    EXPECT_TRUE(std::all_of(untouched.bytes.begin(), untouched.bytes.end(), [](uint8_t b) { return b == kCanary; }));
}

#endif  // ZANT_AVX2

}  // namespace
}  // namespace zant::test
