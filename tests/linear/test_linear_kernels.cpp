// SPDX-License-Identifier: BSD-2-Clause
// Row kernels of the bilinear scaler: worked values, the derived records
// against their rule, and every SIMD form against its scalar form through the
// kernel harness, on seeded random rows with guarded edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "guarded_buffer.h"
#include "kernel_check.h"
#include "linear/linear_helpers.h"
#include "linear/linear_format.h"
#include "linear/linear_frame.h"
#include "linear/linear_kernels.h"
#include "linear/linear_prepare.h"

namespace zant::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A row of macropixels from (Y0, U, Y1, V) quadruples.
Bytes Row(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

// Column terms of `count` columns by the builder's formats: the
// two-dimensional fractions fx(i), or the panorama pairs (c0, c1) = pair(i).
template <class Fraction>
std::vector<uint16_t> TwoDimensionalTerms(int32_t count, Fraction fx)
{
    std::vector<uint16_t> terms(size_t(kColumnTermRuns) * size_t(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t f = fx(i);
        terms[size_t(kTermFraction * count + i)] = uint16_t(f);
        terms[size_t(kTermComplement * count + i)] = ComplementTerm(f);
    }
    SplitColumnTerms(terms.data(), count);
    return terms;
}

std::vector<uint16_t> PanoramaTerms(int32_t count, uint32_t c0, uint32_t c1)
{
    std::vector<uint16_t> terms(size_t(kColumnTermRuns) * size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        terms[size_t(kTermLeft * count + i)] = uint16_t(c0 << kPanoramaBits);
        terms[size_t(kTermRight * count + i)] = uint16_t(c1 << kPanoramaBits);
    }
    SplitColumnTerms(terms.data(), count);
    return terms;
}

// Panorama column terms of `count` columns with random pairs (16 - c1, c1),
// c1 in 0 .. 15, both planes reordered too.
std::vector<uint16_t> RandomPanoramaTerms(int32_t count, uint32_t& state)
{
    std::vector<uint16_t> terms(size_t(kColumnTermRuns) * size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c1 = Lcg16(state) % 16;
        terms[size_t(kTermLeft * count + i)] = uint16_t((16 - c1) << kPanoramaBits);
        terms[size_t(kTermRight * count + i)] = uint16_t(c1 << kPanoramaBits);
    }
    SplitColumnTerms(terms.data(), count);
    return terms;
}

// One general-path row: both lines' source taps and tap rows (byte rows, or
// word rows), then the combination with the records of the row's terms.
void GeneralRow(const LinearKernels& k, bool words, uint8_t* dst, const uint8_t* upper, const uint8_t* lower, int32_t inW,
                std::vector<uint32_t> col, const std::vector<uint16_t>& terms, uint32_t fy, bool panorama = false)
{
    const int32_t width = int32_t(col.size());
    const int32_t padded = PaddedColumns(width);
    col.resize(size_t(padded), col.back());
    std::vector<uint8_t> table(size_t(inW) * kSourceTapBytes), a(size_t(kTapRuns * padded)), b(a.size());
    std::vector<uint16_t> wa(a.size()), wb(a.size());
    k.sourceTaps(table.data(), upper, inW);
    k.gatherTaps(a.data(), table.data(), col.data(), padded);
    k.gatherWords(wa.data(), table.data(), col.data(), padded);
    k.sourceTaps(table.data(), lower, inW);
    k.gatherTaps(b.data(), table.data(), col.data(), padded);
    k.gatherWords(wb.data(), table.data(), col.data(), padded);
    if (words)
        (panorama ? k.combinePanoramaWords : k.combineWords)(dst, wa.data(), wb.data(), terms.data(), fy, padded, width);
    else
        (panorama ? k.combinePanorama : k.combineLines)(dst, a.data(), b.data(), terms.data(), fy, padded, width);
}

// A byte tap row of `padded` columns in the word format (WordTapIndex).
std::vector<uint16_t> Widened(const uint8_t* taps, int32_t padded)
{
    const size_t n = size_t(padded);
    std::vector<uint16_t> words(size_t(kTapRuns) * n);
    for (size_t t = 0; t < size_t(kTapRuns); ++t)
        for (size_t i = 0; i < n; ++i) words[t * n + WordTapIndex(i)] = taps[t * n + i];
    return words;
}

// Byte tap planes rewritten as signed pair rows (SignedTapIndex).
std::vector<uint8_t> SignedPairs(const uint8_t* taps, int32_t padded)
{
    const size_t n = size_t(padded);
    std::vector<uint8_t> pairs(size_t(kTapRuns) * n);
    for (int32_t t = 0; t < kTapRuns; ++t)
        for (size_t i = 0; i < n; ++i) pairs[SignedTapIndex(t, i, n)] = uint8_t(taps[size_t(t) * n + i] ^ kSignedTapBias);
    return pairs;
}

// --- worked values -------------------------------------------------------------

TEST(GeneralRow, WorkedValues)
{
    // Row r: luma 10, 11 and U 100 in macropixel 0; row r + 1: luma 20, 21 and U 103.
    const Bytes upper = Row({10, 100, 11, 50, 12, 104, 13, 54});
    const Bytes lower = Row({20, 103, 21, 60, 22, 107, 23, 64});
    struct Case {
        std::vector<uint32_t> col;
        uint32_t fx, fy;
        uint8_t out[4];
    };
    const Case cases[] = {
        // c = 0 twice, fx = fy = 1/2, all weights 64: Y = (672 + 1312) >> 7 = 15 (the exact mean 15.5
        // truncates); T_U = 3200 + 3296, U = 12992 >> 7 = 101. V 50 and 60: 7040 >> 7 = 55.
        {{0, 0}, 0x8000, 0x8000, {15, 101, 15, 55}},
        // The identity record (256, 0, 0, 0) over c = 0, 1 reproduces the source macropixel of row r.
        {{0, 1}, 0, 0, {10, 100, 11, 50}},
        // The last column's record (0, 256, 0, 0) at c = 2 takes pixel 3.
        {{2, 2}, 0xFFFF, 0, {13, 104, 13, 54}},
    };
    for (const KernelForm& f : KernelForms())
        for (const Case& c : cases)
            for (const bool words : {false, true}) {
                uint8_t out[4] = {};
                const auto terms = TwoDimensionalTerms(kColumnBlock, [&](int32_t) { return c.fx; });
                GeneralRow(SelectKernels(f.cpu).linear, words, out, upper.data(), lower.data(), 4, c.col, terms, c.fy);
                EXPECT_EQ(Bytes(out, out + 4), Bytes(c.out, c.out + 4))
                    << f.name << (words ? " word rows" : "") << " c = " << c.col[0] << "," << c.col[1];
            }
}

// The tap planes: an even c takes its macropixel's chroma twice, an odd c the
// two it lies between; the padding columns repeat the last one.
TEST(GatherTaps, PlanesOfEvenAndOddColumns)
{
    const Bytes line = Row({10, 100, 11, 50, 12, 104, 13, 54, 14, 108, 15, 58});
    std::vector<uint32_t> col = {0, 1, 2, 3, 4, 1};
    col.resize(kColumnBlock, 1);
    const uint8_t expected[kTapRuns][6] = {
        {10, 11, 12, 13, 14, 11}, {11, 12, 13, 14, 15, 12},     {100, 100, 104, 104, 108, 100},
        {100, 104, 104, 108, 108, 104}, {50, 50, 54, 54, 58, 50}, {50, 54, 54, 58, 58, 54},
    };
    for (const KernelForm& f : KernelForms()) {
        const LinearKernels k = SelectKernels(f.cpu).linear;
        std::vector<uint8_t> table(6 * kSourceTapBytes), taps(kTapRuns * kColumnBlock);
        k.sourceTaps(table.data(), line.data(), 6);
        k.gatherTaps(taps.data(), table.data(), col.data(), kColumnBlock);
        for (int32_t t = 0; t < kTapRuns; ++t)
            for (int32_t i = 0; i < kColumnBlock; ++i)
                EXPECT_EQ(taps[size_t(t * kColumnBlock + i)], expected[t][std::min(i, 5)])
                    << f.name << " plane " << t << " column " << i;
    }
}

// The records of the worked examples of both rules, from the derive kernels.
TEST(DeriveRecords, WorkedValues)
{
    struct Case {
        bool panorama;
        uint32_t a, b, fy;  // fx (and 0), or the pair (c0, c1)
        Record expected;
    };
    const Case cases[] = {
        {false, 0x7FE9 /* 32745 */, 0, 29093, {{71, 71, 57, 57}}},
        {false, 0, 0, 0, {{256, 0, 0, 0}}},
        {false, 65352, 0, 58186, {{0, 28, 1, 227}}},  // 29 + 1 + 227 = 257: w1 gives one
        {false, 0xFFFF, 0, 0, {{0, 256, 0, 0}}},
        {false, 0, 0, 0xFFFF, {{0, 0, 256, 0}}},
        {false, 0xFFFF, 0, 0xFFFF, {{0, 0, 0, 256}}},
        {true, 13, 3, 0, {{208, 48, 0, 0}}},
        {true, 13, 3, 29093, {{115, 26, 92, 21}}},  // 254 in all
        {true, 13, 3, 0xFFFF, {{0, 0, 207, 47}}},
    };
    for (const KernelForm& f : KernelForms()) {
        const LinearKernels k = SelectKernels(f.cpu).linear;
        for (const Case& c : cases) {
            const std::vector<uint16_t> terms =
                c.panorama ? PanoramaTerms(kColumnBlock, c.a, c.b) : TwoDimensionalTerms(kColumnBlock, [&](int32_t) { return c.a; });
            std::vector<uint16_t> records(kRecordRuns * kColumnBlock);
            (c.panorama ? k.derivePanorama : k.deriveRecords)(records.data(), terms.data(), c.fy, kColumnBlock);
            for (int32_t i = 0; i < kColumnBlock; ++i)
                for (int32_t t = 0; t < kRecordRuns; ++t)
                    ASSERT_EQ(records[size_t(t * kColumnBlock + i)], c.expected.w[t])
                        << f.name << " " << c.a << "," << c.b << " fy " << c.fy << " weight " << t;
        }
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
    for (const KernelForm& f : KernelForms())
        for (const Case& c : cases) {
            uint8_t out[4] = {};
            SelectKernels(f.cpu).linear.horizontalRow(out, src.data(), c.col, c.pairs, 2);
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
    for (const KernelForm& f : KernelForms()) {
        const LinearKernels k = SelectKernels(f.cpu).linear;
        Bytes out(1408);
        k.row720To640(out.data(), src.data());
        for (size_t b = 0; b < 1280; b += 4) ASSERT_EQ(Bytes(&out[b], &out[b] + 4), (Bytes{201, 17, 201, 255})) << b;
        k.row720To704(out.data(), src.data());
        for (size_t b = 0; b < 1408; b += 4) ASSERT_EQ(Bytes(&out[b], &out[b] + 4), (Bytes{201, 17, 201, 255})) << b;
    }
}

TEST(FixedRatioRows, WorkedValues)
{
    // Luma ramp Y(p) = p mod 256; U 100 in macropixels 4 and 22, 103 in 5 and 23.
    const Bytes src = Source720([](int p) -> uint8_t { return uint8_t(p); },
                                [](int m) -> uint8_t { return (m == 5 || m == 23) ? 103 : 100; },
                                [](int m) -> uint8_t { return uint8_t(3 * m); });
    for (const KernelForm& f : KernelForms()) {
        const LinearKernels k = SelectKernels(f.cpu).linear;
        Bytes out(1408);
        k.row720To640(out.data(), src.data());
        // Position 4.5 rounds up to 5; position 9 is source pixel 9.
        const uint8_t ramp[16] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17};
        for (int n = 0; n < 16; ++n) EXPECT_EQ(out[2 * size_t(n)], ramp[n]) << f.name << " n = " << n;
        EXPECT_EQ(out[4 * 4 + 1], 102) << f.name;  // (100 * 8 + 103 * 8 + 8) >> 4, the rounded mean

        k.row720To704(out.data(), src.data());
        EXPECT_EQ(out[2 * 44], 45) << f.name;      // i = 44: G = 1, g = 0, b = 45: Y(45) exactly
        EXPECT_EQ(out[2 * 45], 46) << f.name;      // (46 * 43 + 47 + 22) / 44
        EXPECT_EQ(out[2 * 44 + 1], 102) << f.name; // (100 * 44 + 103 * 44 + 44) / 88
        EXPECT_EQ(out[0], 0) << f.name;            // Y_out(0) = Y(0)
        EXPECT_EQ(out[3], (87 * 0 + 3 + 44) / 88) << f.name;
    }
}

// --- every form against the scalar one, through the kernel harness -------------

constexpr uint8_t kCanary = 0xA5;
constexpr uint16_t kCanary16 = 0xA5A5;
constexpr ptrdiff_t kBand = 32;  // canary elements around an output

// Two source lines of in_w pixels, placed once flush against a protected page
// at the end (the lower line ends the frame) and once flush against one at the
// front (the upper line starts it), so a read outside either crashes.
struct GuardedLines {
    size_t lineBytes;
    GuardedBuffer back;
    GuardedBuffer front;
    GuardedLines(int32_t inW, uint32_t seed)
        : lineBytes(2 * size_t(inW)), back(2 * lineBytes), front(2 * lineBytes, GuardedBuffer::kGuardStart)
    {
        uint32_t state = seed;
        for (size_t k = 0; k < 2 * lineBytes; ++k) back.data()[k] = uint8_t(Lcg16(state) >> 8);
        std::memcpy(front.data(), back.data(), 2 * lineBytes);
    }
};

// Random column indices anywhere in 0 .. in_w - 2, with c = 1, the last odd
// index and the last index forced in, padded as the builder pads them.
std::vector<uint32_t> RandomColumns(int32_t inW, int32_t width, uint32_t& state)
{
    std::vector<uint32_t> col(static_cast<size_t>(width));
    for (uint32_t& c : col) c = Lcg16(state) % uint32_t(inW - 1);
    col[0] = 1;
    col[size_t(width) - 1] = uint32_t(inW - 2);
    if (width > 2) col[size_t(width) - 2] = uint32_t(inW - 3);
    col.resize(size_t(PaddedColumns(width)), col.back());
    return col;
}

// A 16-bit buffer of `count` elements against a protected page at its end,
// with a canary band before it.
struct Guarded16 {
    GuardedBuffer buffer;
    explicit Guarded16(size_t count) : buffer((count + kBand) * sizeof(uint16_t))
    {
        std::fill(all(), all() + count + kBand, kCanary16);
    }
    uint16_t* all() { return reinterpret_cast<uint16_t*>(buffer.data()); }
    uint16_t* data() { return all() + kBand; }
    std::vector<uint16_t> Contents(size_t count) { return std::vector<uint16_t>(all(), all() + count + kBand); }
};

const std::vector<int32_t> kSourceWidths = {4, 6, 18, 34, 64, 720};

TEST(LinearKernels, SourceTapsMatchScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.sourceTaps; },
                                    [](SourceTapsFn scalar, SourceTapsFn candidate, const KernelForm& form) {
        for (const int32_t w : WidthsAround(16, 2, {718, 720, 1920, 1926})) {
            if (w < 4) continue;
            SCOPED_TRACE(testing::Message() << "in_w " << w);
            GuardedLines lines(w, uint32_t(w));
            const size_t bytes = size_t(w - 1) * kSourceTapBytes;
            for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                std::vector<uint8_t> expected(bytes + 2 * kBand, kCanary), actual = expected;
                scalar(expected.data() + kBand, line, w);
                candidate(actual.data() + kBand, line, w);
                ASSERT_TRUE(SameElements(expected, actual, kBand));
            }
            if (w == 1920) {
                std::vector<uint8_t> out(bytes);
                TimeKernel("linear source taps 1920", form, [&] { scalar(out.data(), lines.front.data(), w); },
                           [&] { candidate(out.data(), lines.front.data(), w); });
            }
        }
    });
}

// Tap rows gathered from a random table lying against a protected page.
TEST(LinearKernels, GatherTapsMatchScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.gatherTaps; },
                                    [](GatherTapsFn scalar, GatherTapsFn candidate, const KernelForm& form) {
        uint32_t state = 5150;
        for (const int32_t inW : kSourceWidths)
            for (const int32_t width : WidthsAround(32, 2, {718, 1920})) {
                SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width);
                const std::vector<uint32_t> col = RandomColumns(inW, width, state);
                const size_t bytes = size_t(inW - 1) * kSourceTapBytes;
                GuardedBuffer table(bytes);
                for (size_t k = 0; k < bytes; ++k) table.data()[k] = uint8_t(Lcg16(state) >> 8);
                const int32_t padded = PaddedColumns(width);
                const size_t count = size_t(kTapRuns) * size_t(padded);
                std::vector<uint8_t> expected(count + 2 * kBand, kCanary), actual = expected;
                scalar(expected.data() + kBand, table.data(), col.data(), padded);
                candidate(actual.data() + kBand, table.data(), col.data(), padded);
                ASSERT_TRUE(SameElements(expected, actual, kBand));
                if (width == 1920 && inW == 720)
                    TimeKernel("linear gather taps 720 -> 1920", form,
                               [&] { scalar(expected.data() + kBand, table.data(), col.data(), padded); },
                               [&] { candidate(actual.data() + kBand, table.data(), col.data(), padded); });
            }
    });
}

// A tap row straight from a line is the gathered one, for random indices on
// lines lying against a protected page at either end.
TEST(LinearKernels, ExpandLineMatchesTheGather)
{
    CheckForms([](const KernelSet& k) { return k.linear.expandLine; },
                                    [](ExpandLineFn scalar, ExpandLineFn candidate, const KernelForm& form) {
        uint32_t state = 4242;
        for (const int32_t inW : {4, 6, 18, 34, 720, 1920})
            for (const int32_t width : WidthsAround(32, 2, {718, 1280})) {
                SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width);
                const std::vector<uint32_t> col = RandomColumns(inW, width, state);
                const int32_t padded = PaddedColumns(width);
                const size_t count = size_t(kTapRuns) * size_t(padded);
                GuardedLines lines(inW, state);
                std::vector<uint8_t> table(size_t(inW - 1) * kSourceTapBytes);
                for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                    std::vector<uint8_t> gathered(count + 2 * kBand, kCanary), expected = gathered, actual = gathered;
                    SourceTapsScalar(table.data(), line, inW);
                    GatherTapsScalar(gathered.data() + kBand, table.data(), col.data(), padded);
                    scalar(expected.data() + kBand, line, col.data(), padded);
                    candidate(actual.data() + kBand, line, col.data(), padded);
                    ASSERT_TRUE(SameElements(gathered, expected, kBand));
                    ASSERT_TRUE(SameElements(expected, actual, kBand));
                }
                if (width == 1280 && inW == 1920)
                    TimeKernel("linear expand line 1920 -> 1280", form,
                               [&] { scalar(table.data(), lines.front.data(), col.data(), padded); },
                               [&] { candidate(table.data(), lines.front.data(), col.data(), padded); });
            }
    });
}

// Word tap rows, gathered or expanded from a line, are the byte rows with each
// block's even columns first, in 16 bits; every form against the scalar one,
// on lines and tables lying against a protected page (a line to expand with
// the bytes the expansion may read past it), into canary-banded rows.
TEST(LinearKernels, WordTapRowsAreTheByteRowsReordered)
{
    int checked = 0;
    for (const bool fromLine : {false, true}) {
        SCOPED_TRACE(fromLine ? "expanded from the line" : "gathered");
        const auto pick = [fromLine](const KernelSet& k) {
            return std::make_pair(fromLine ? nullptr : k.linear.gatherWords, fromLine ? k.linear.expandLineWords : nullptr);
        };
        checked += CheckEachForm(pick, [fromLine](auto scalar, auto candidate, const KernelForm& form) {
            uint32_t state = 2718;
            for (const int32_t inW : {4, 6, 18, 34, 720, 1920})
                for (const int32_t width : WidthsAround(32, 2, {718, 1280, 1920})) {
                    SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width);
                    const std::vector<uint32_t> col = RandomColumns(inW, width, state);
                    const int32_t padded = PaddedColumns(width);
                    const size_t count = size_t(kTapRuns) * size_t(padded);
                    GuardedLines lines(inW, state);
                    GuardedBuffer table(size_t(inW - 1) * kSourceTapBytes);
                    GuardedBuffer overread(lines.lineBytes + (fromLine ? kWordLineOverread : 0));
                    std::memcpy(overread.data(), lines.front.data(), lines.lineBytes);
                    for (const uint8_t* line : {overread.data(), lines.front.data()}) {
                        std::vector<uint8_t> bytes(count);
                        SourceTapsScalar(table.data(), line, inW);
                        GatherTapsScalar(bytes.data(), table.data(), col.data(), padded);
                        std::vector<uint16_t> expected(count + 2 * kBand, kCanary16), actual = expected, words = expected;
                        const std::vector<uint16_t> reordered = Widened(bytes.data(), padded);
                        std::copy(reordered.begin(), reordered.end(), expected.begin() + kBand);
                        // The expansion prefetches the other line along its reads, or none.
                        const uint8_t* ahead = line == overread.data() ? lines.front.data() : nullptr;
                        const auto run = [&](auto forms, uint16_t* out) {
                            if (fromLine)
                                forms.second(out, line, col.data(), padded, ahead);
                            else
                                forms.first(out, table.data(), col.data(), padded);
                        };
                        run(scalar, words.data() + kBand);
                        run(candidate, actual.data() + kBand);
                        ASSERT_TRUE(SameElements(expected, words, kBand)) << "scalar";
                        ASSERT_TRUE(SameElements(expected, actual, kBand));
                    }
                    if ((width == 1920 && inW == 720) || (width == 1280 && inW == 1920)) {
                        std::vector<uint16_t> out(count);
                        const uint8_t* line = lines.front.data();
                        const auto time = [&](auto forms) {
                            return [&, forms] {
                                if (fromLine)
                                    forms.second(out.data(), line, col.data(), padded, lines.back.data());
                                else
                                    forms.first(out.data(), table.data(), col.data(), padded);
                            };
                        };
                        TimeKernel(std::string(fromLine ? "linear expand words " : "linear gather words ") +
                                       std::to_string(inW) + " -> " + std::to_string(width),
                                   form, time(scalar), time(candidate));
                    }
                }
        });
    }
    SkipUnlessChecked(checked);
}

// The split-line expansions give the gather's tap row wherever their windows
// fit, with c = 1, the last odd index and the last index in the row: column
// windows of 16 columns for every enlargement and equal widths (and
// reductions up to about 16 / 15), narrow windows of 8 for reductions up to
// 2; signed windows, full and narrow, the row as signed pair rows where they
// fit (full ones every enlargement by 9 / 8 or more, narrow ones every
// reduction to 4 / 7 or less). Every form of the split and of the expansion,
// the scalar ones included, on a line and split planes ending against a
// protected page; each form's split planes are the scalar ones.
template <class Window>
struct WindowCase {
    const char* name;
    int32_t columns;
    void (*LinearKernels::*expand)(uint8_t*, const uint8_t*, int32_t, const Window*, int32_t);
    std::vector<int32_t> sourceWidths;
    std::vector<int32_t> largeWidths;
    bool reductions;  // reductions up to 2; otherwise enlargements and equal widths
};

bool BuildWindows(const std::vector<uint32_t>& col, int32_t padded, int32_t columns, std::vector<ColumnWindow>& w)
{
    w.resize(size_t(padded / columns));
    return BuildColumnWindows(col.data(), padded, columns, w.data());
}
bool BuildWindows(const std::vector<uint32_t>& col, int32_t padded, int32_t columns, std::vector<SignedWindow>& w)
{
    w.resize(size_t(padded / kWindowColumns));
    return BuildSignedWindows(col.data(), padded, columns, w.data());
}

template <class Window>
int CheckWindowedExpansions(const std::vector<WindowCase<Window>>& cases)
{
    constexpr bool signedPairs = std::is_same_v<Window, SignedWindow>;
    const LinearKernels scalar = SelectKernels(CpuFeatures{}).linear;
    int checked = 0;
    for (const WindowCase<Window>& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = [&](const LinearKernels& k, const KernelForm& form) {
            std::vector<int32_t> widths = WidthsAround(32, 2, {});
            widths.insert(widths.end(), c.largeWidths.begin(), c.largeWidths.end());
            for (const int32_t inW : c.sourceWidths)
                for (const int32_t width : widths) {
                    if (c.reductions ? width >= inW || 2 * width < inW + 2 : width < inW) continue;
                    SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width);
                    const int32_t padded = PaddedColumns(width);
                    std::vector<uint32_t> col(static_cast<size_t>(padded));
                    const int64_t step = (int64_t{inW - 1} << 16) / (width > 1 ? width - 1 : 1);
                    for (int32_t i = 0; i < width; ++i) col[size_t(i)] = uint32_t((step * i) >> 16);
                    col[size_t(width) - 1] = uint32_t(inW - 2);
                    for (int32_t i = width; i < padded; ++i) col[size_t(i)] = col[size_t(width) - 1];
                    std::vector<Window> windows;
                    if (!BuildWindows(col, padded, c.columns, windows)) {
                        ASSERT_TRUE(signedPairs && (c.reductions ? 7 * width < 4 * inW : 8 * width < 9 * inW));
                        continue;
                    }
                    GuardedLines lines(inW, uint32_t(inW + width));
                    const uint8_t* line = lines.back.data() + lines.lineBytes;  // ends against the guard page
                    std::vector<uint8_t> table(size_t(inW) * kSourceTapBytes), gathered(size_t(kTapRuns * padded));
                    scalar.sourceTaps(table.data(), line, inW);
                    scalar.gatherTaps(gathered.data(), table.data(), col.data(), padded);
                    if (signedPairs) gathered = SignedPairs(gathered.data(), padded);
                    const size_t planeBytes = size_t(SplitPlaneBytes(inW));
                    GuardedBuffer planes(planeBytes);  // the windows load the planes' padding, defined
                    std::fill(planes.data(), planes.data() + planeBytes, uint8_t(0));
                    std::vector<uint8_t> splitScalar(planeBytes, 0);
                    k.splitLine(planes.data(), line, inW, lines.front.data());
                    scalar.splitLine(splitScalar.data(), line, inW, nullptr);
                    ASSERT_TRUE(SameElements(splitScalar, std::vector<uint8_t>(planes.data(), planes.data() + planeBytes)))
                        << "split planes";
                    std::vector<uint8_t> taps(gathered.size() + 2 * kBand, kCanary), expected = taps;
                    (k.*c.expand)(taps.data() + kBand, planes.data(), inW, windows.data(), padded);
                    std::copy(gathered.begin(), gathered.end(), expected.begin() + kBand);
                    ASSERT_TRUE(SameElements(expected, taps, kBand));
                    if (inW == 720 && (width == 1920 || width == 640))
                        TimeKernel(std::string("linear split and ") + c.name + " 720 -> " + std::to_string(width), form,
                                   [&] { scalar.sourceTaps(table.data(), line, inW);
                                         scalar.gatherTaps(gathered.data(), table.data(), col.data(), padded); },
                                   [&] { k.splitLine(planes.data(), line, inW, lines.front.data());
                                         (k.*c.expand)(taps.data() + kBand, planes.data(), inW, windows.data(), padded); });
                }
        };
        check(scalar, AllForms().front());  // the scalar forms are held to the gather too
        checked += CheckEachForm([&](const KernelSet& k) { return std::pair(k.linear.splitLine, k.linear.*c.expand); },
                                 [&](auto, auto, const KernelForm& form) { check(SelectKernels(form.cpu).linear, form); });
    }
    return checked;
}

TEST(LinearKernels, WindowedExpansionEqualsTheGather)
{
    const std::vector<int32_t> enlarged = {4, 6, 34, 64, 720, 1280}, reduced = {34, 64, 720, 1920};
    SkipUnlessChecked(
        CheckWindowedExpansions<ColumnWindow>(
            {{"windows", kWindowColumns, &LinearKernels::expandWindows, enlarged, {720, 1440, 1920}, false},
             {"narrow windows", kNarrowColumns, &LinearKernels::expandNarrowWindows, reduced, {640, 1280, 1440}, true}}) +
        CheckWindowedExpansions<SignedWindow>(
            {{"signed windows", kWindowColumns, &LinearKernels::expandSignedWindows, enlarged, {720, 1440, 1920}, false},
             {"narrow signed windows", kNarrowColumns, &LinearKernels::expandSignedNarrowWindows, reduced,
              {640, 1280, 1440}, true}}));
}

// Cases of the packed-line expansion: lines from shorter than a window (read
// under a mask) to 1920 pixels, each to widths of every residue up to two
// blocks and to ratios from 2 up to the reductions where even groups of 16
// columns stop fitting, by the uniform mapping of the horizontal-only path
// and by random steps of 0 .. 3 pixels; and every group count whose windows
// fit. check(inW, col, groups, windows, uniform) runs one case.
// The padded columns of `width` output columns from a line of in_w pixels:
// the horizontal-only mapping (uniform), or from first() on in steps of
// step(), held to in_w - 2; the padding repeats the last column.
template <class First, class Step>
std::vector<uint32_t> MappedColumns(int32_t inW, int32_t width, bool uniform, First first, Step step)
{
    const int32_t padded = PaddedColumns(width);
    std::vector<uint32_t> col(static_cast<size_t>(padded));
    if (uniform) {
        std::vector<uint16_t> pairs(2 * size_t(width));
        BuildHorizontalPairs(inW, width, col.data(), pairs.data());
    } else {
        uint32_t c = first();
        for (int32_t i = 0; i < width; ++i, c += step()) col[size_t(i)] = std::min(c, uint32_t(inW - 2));
    }
    for (int32_t i = width; i < padded; ++i) col[size_t(i)] = col[size_t(width) - 1];
    return col;
}

template <class Check>
void ForPackedCases(Check check)
{
    uint32_t state = 8086;
    for (const int32_t inW : {4, 6, 34, 62, 64, 66, 720, 1920}) {
        std::vector<int32_t> widths = WidthsAround(kPackedColumns, 2, {});
        for (const auto& [num, den] : {std::pair{2, 1}, {3, 2}, {1, 1}, {2, 3}, {1, 2}, {1, 3}, {3, 11}, {4, 15}, {1, 4}, {1, 5}, {16, 9}, {64, 45}})
            widths.push_back(std::max(2, inW * num / den / 2 * 2));
        for (const int32_t width : widths)
            for (const bool uniform : {true, false}) {
                SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width << (uniform ? "" : ", random steps"));
                const int32_t padded = PaddedColumns(width);
                const std::vector<uint32_t> col = MappedColumns(
                    inW, width, uniform, [&] { return Lcg16(state) % 3u; }, [&] { return Lcg16(state) % 4u; });
                for (int32_t groups = 1; groups <= kPackedGroupsMost; groups *= 2) {
                    std::vector<PackedWindow> windows(PackedWindowCount(padded));
                    if (!BuildPackedWindows(col.data(), padded, inW, groups, windows.data())) continue;
                    SCOPED_TRACE(testing::Message() << groups << " groups");
                    check(inW, col, groups, windows, uniform);
                }
            }
    }
}

// The packed-line rule gives the gather's tap row wherever its windows fit, on
// lines lying against a protected page at either end; and the windows fit in
// every case of one group count or another but the strongest reductions.
TEST(LinearKernels, PackedExpansionEqualsTheGather)
{
    int32_t fits[kPackedGroupsMost + 1] = {};
    ForPackedCases([&](int32_t inW, const std::vector<uint32_t>& col, int32_t groups,
                       const std::vector<PackedWindow>& windows, bool) {
        ++fits[groups];
        const int32_t padded = int32_t(col.size());
        const size_t count = size_t(kTapRuns) * size_t(padded);
        GuardedLines lines(inW, uint32_t(inW + padded + groups));
        std::vector<uint8_t> table(size_t(inW - 1) * kSourceTapBytes);
        for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
            std::vector<uint8_t> expected(count + 2 * kBand, kCanary), actual = expected;
            SourceTapsScalar(table.data(), line, inW);
            GatherTapsScalar(expected.data() + kBand, table.data(), col.data(), padded);
            ExpandPackedScalar(actual.data() + kBand, line, inW, windows.data(), groups, padded, nullptr);
            ASSERT_TRUE(SameElements(expected, actual, kBand));
        }
    });
    for (int32_t groups = 1; groups <= kPackedGroupsMost; groups *= 2) EXPECT_GT(fits[groups], 0) << groups;
}

// Every form of the packed-line expansion against its scalar rule on the same cases.
TEST(LinearKernels, PackedExpansionMatchesScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.expandPacked; },
                                    [](ExpandPackedFn scalar, ExpandPackedFn candidate, const KernelForm& form) {
        ForPackedCases([&](int32_t inW, const std::vector<uint32_t>& col, int32_t groups,
                           const std::vector<PackedWindow>& windows, bool uniform) {
            const int32_t padded = int32_t(col.size());
            const size_t count = size_t(kTapRuns) * size_t(padded);
            GuardedLines lines(inW, uint32_t(inW + padded + groups));
            // Each line with the other as the line to prefetch ahead, and with none.
            const uint8_t* lineAt[2] = {lines.back.data() + lines.lineBytes, lines.front.data()};
            for (int32_t k = 0; k < 2; ++k)
                for (const uint8_t* ahead : {lineAt[1 - k], static_cast<const uint8_t*>(nullptr)}) {
                    std::vector<uint8_t> expected(count + 2 * kBand, kCanary), actual = expected;
                    scalar(expected.data() + kBand, lineAt[k], inW, windows.data(), groups, padded, nullptr);
                    candidate(actual.data() + kBand, lineAt[k], inW, windows.data(), groups, padded, ahead);
                    ASSERT_TRUE(SameElements(expected, actual, kBand));
                }
            if (uniform && inW == 1920 && (padded == 3840 || padded == 1280 || padded == 640)) {
                std::vector<uint8_t> out(count);
                const uint8_t* line = lines.front.data();
                TimeKernel("linear packed expansion 1920 -> " + std::to_string(padded) + ", " + std::to_string(groups) +
                               " groups",
                           form, [&] { scalar(out.data(), line, inW, windows.data(), groups, padded, nullptr); },
                           [&] { candidate(out.data(), line, inW, windows.data(), groups, padded, nullptr); });
            }
        });
    });
}

// The horizontal rule straight from a packed line is the expansion and then the
// rule on its tap row, on the same cases with random weights 0 .. 4096 (both
// ends among them) and widths of every residue below the padded width; the
// streaming form also into rows that start on a 64-byte line, on a
// macropixel inside one, and off the macropixels.
TEST(LinearKernels, HorizontalPackedIsTheExpansionThenTheRule)
{
    int checked = 0;
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "ordinary stores");
        const auto pick = [streaming](const KernelSet& k) {
            return streaming ? k.linear.horizontalPackedStreaming : k.linear.horizontalPacked;
        };
        checked += CheckEachForm(pick, [](HorizontalPackedFn scalar, HorizontalPackedFn candidate, const KernelForm& form) {
            uint32_t state = 1066;
            ForPackedCases([&](int32_t inW, const std::vector<uint32_t>& col, int32_t groups,
                               const std::vector<PackedWindow>& windows, bool uniform) {
                const int32_t padded = int32_t(col.size());
                std::vector<uint16_t> a1(static_cast<size_t>(padded));
                for (size_t i = 0; i < a1.size(); ++i)
                    a1[i] = i % 5 == 0 ? uint16_t(kPairOne * (i % 2)) : uint16_t(Lcg16(state) % (kPairOne + 1));
                GuardedLines lines(inW, uint32_t(inW + padded + groups));
                std::vector<uint8_t> taps(size_t(kTapRuns) * size_t(padded));
                for (const int32_t width : {padded, padded - 2 - 2 * int32_t(Lcg16(state) % 15)}) {
                    if (width < 2) continue;
                    for (const size_t offset : {0, 4, 2}) {
                        SCOPED_TRACE(testing::Message() << "active width " << width << ", row at line offset " << offset);
                        // The row from `offset` bytes past a 64-byte boundary, canaries around it.
                        const size_t rowBytes = 2 * size_t(width);
                        std::vector<uint8_t> expected(2 * kStreamLineBytes + rowBytes + 2 * kBand, kCanary);
                        std::vector<uint8_t> fused = expected, actual = expected;
                        const auto row = [&](std::vector<uint8_t>& v) {
                            const uintptr_t at = reinterpret_cast<uintptr_t>(v.data() + kBand);
                            return v.data() + kBand + (kStreamLineBytes - at % kStreamLineBytes) % kStreamLineBytes + offset;
                        };
                        const auto banded = [&](std::vector<uint8_t>& v) {  // the row and kBand bytes either side
                            return std::vector<uint8_t>(row(v) - kBand, row(v) + rowBytes + kBand);
                        };
                        for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                            ExpandPackedScalar(taps.data(), line, inW, windows.data(), groups, padded, nullptr);
                            HorizontalPlanesScalar(row(expected), taps.data(), a1.data(), padded, width);
                            if (scalar) {
                                scalar(row(fused), line, inW, windows.data(), groups, a1.data(), padded, width);
                                ASSERT_TRUE(SameElements(banded(expected), banded(fused), kBand)) << "scalar";
                            }
                            candidate(row(actual), line, inW, windows.data(), groups, a1.data(), padded, width);
                            ASSERT_TRUE(SameElements(banded(expected), banded(actual), kBand));
                        }
                    }
                }
                if (uniform && groups == 1 && ((inW == 720 && padded == 1280) || (inW == 1920 && padded == 3840))) {
                    std::vector<uint8_t> out(2 * size_t(padded));
                    const uint8_t* line = lines.front.data();
                    const HorizontalPackedFn reference = scalar ? scalar : HorizontalPackedScalar;
                    TimeKernel("linear horizontal packed " + std::to_string(inW) + " -> " + std::to_string(padded), form,
                               [&] { reference(out.data(), line, inW, windows.data(), groups, a1.data(), padded, padded); },
                               [&] { candidate(out.data(), line, inW, windows.data(), groups, a1.data(), padded, padded); });
                }
            });
        });
    }
    SkipUnlessChecked(checked);
}

// A reduction by more than 16 / 15 leaves some block of sixteen columns wider
// than a window; narrow windows of eight columns hold reductions up to about
// 2, and beyond that frames keep the gather.
TEST(LinearKernels, WindowsOfStrongReductionsDoNotFit)
{
    std::vector<uint32_t> col(64);
    for (size_t i = 0; i < col.size(); ++i) col[i] = uint32_t(i * 3 / 2);
    std::vector<ColumnWindow> windows(4);
    EXPECT_FALSE(BuildColumnWindows(col.data(), 64, kWindowColumns, windows.data()));
    std::vector<ColumnWindow> narrow(8);
    EXPECT_TRUE(BuildColumnWindows(col.data(), 64, kNarrowColumns, narrow.data()));
    for (size_t i = 0; i < col.size(); ++i) col[i] = uint32_t(i * 5 / 2);
    EXPECT_FALSE(BuildColumnWindows(col.data(), 64, kNarrowColumns, narrow.data()));
    for (size_t i = 0; i < col.size(); ++i) col[i] = uint32_t(i);
    EXPECT_TRUE(BuildColumnWindows(col.data(), 64, kWindowColumns, windows.data()));
}

// The quad-window expansion gives the gather's tap row wherever its windows
// fit: lines from one window long to 7680 pixels, each to ratios from 1 to
// reductions by 5 and to widths of every residue up to two blocks, by the
// general path's uniform mapping (its last column on the last index) and by
// random steps of 0 .. 4 pixels, on lines lying against a protected page at
// either end; the scalar form is held
// to the gather, every other form to the scalar one. The windows fit every
// reduction up to 13 / 3 and every case of random steps, and not all
// reductions by 5.
TEST(LinearKernels, QuadExpansionEqualsTheGather)
{
    const ExpandQuadsFn scalar = SelectKernels(CpuFeatures{}).linear.expandQuads;
    const auto check = [&](ExpandQuadsFn candidate, const KernelForm& form) {
        uint32_t state = 1879;
        int32_t declined = 0;
        for (const int32_t inW : {16, 18, 34, 64, 720, 1920, 7680}) {
            std::vector<int32_t> widths = WidthsAround(kColumnBlock, 2, {});
            for (const auto& [num, den] : {std::pair{1, 1}, {1, 2}, {2, 5}, {1, 3}, {3, 10}, {1, 4}, {3, 13}, {1, 5}})
                widths.push_back(std::max(2, inW * num / den / 2 * 2));
            for (const int32_t width : widths)
                for (const bool uniform : {true, false}) {
                    if (width > inW) continue;
                    SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width
                                                    << (uniform ? "" : ", random steps"));
                    const int32_t padded = PaddedColumns(width);
                    std::vector<uint32_t> col(static_cast<size_t>(padded));
                    const int64_t step = (int64_t{inW - 1} << 16) / (width > 1 ? width - 1 : 1);
                    uint32_t c = Lcg16(state) % 3;
                    for (int32_t i = 0; i < width; ++i, c += Lcg16(state) % 5)
                        col[size_t(i)] = uniform ? uint32_t((step * i) >> 16) : std::min(c, uint32_t(inW - 2));
                    if (uniform) col[size_t(width) - 1] = uint32_t(inW - 2);
                    for (int32_t i = width; i < padded; ++i) col[size_t(i)] = col[size_t(width) - 1];
                    std::vector<QuadWindows> windows(size_t(padded / kColumnBlock));
                    if (!BuildQuadWindows(col.data(), padded, inW, windows.data())) {
                        EXPECT_TRUE(uniform && 3 * int64_t{inW - 1} > 13 * int64_t{width - 1}) << "the windows fit";
                        ++declined;
                        continue;
                    }
                    const size_t count = size_t(kTapRuns) * size_t(padded);
                    GuardedLines lines(inW, uint32_t(inW + width));
                    std::vector<uint8_t> table(size_t(inW - 1) * kSourceTapBytes);
                    for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                        std::vector<uint8_t> expected(count + 2 * kBand, kCanary), actual = expected;
                        SourceTapsScalar(table.data(), line, inW);
                        GatherTapsScalar(expected.data() + kBand, table.data(), col.data(), padded);
                        // Prefetching the other line along its reads, or none.
                        const uint8_t* ahead = line == lines.front.data() ? lines.back.data() : nullptr;
                        candidate(actual.data() + kBand, line, windows.data(), padded, ahead);
                        ASSERT_TRUE(SameElements(expected, actual, kBand));
                    }
                    if (uniform && inW == 7680 && width == 1920) {
                        std::vector<uint8_t> out(count);
                        TimeKernel("linear quad expansion 7680 -> 1920", form,
                                   [&] { scalar(out.data(), lines.front.data(), windows.data(), padded, nullptr); },
                                   [&] { candidate(out.data(), lines.front.data(), windows.data(), padded, nullptr); });
                    }
                }
        }
        EXPECT_GT(declined, 0) << "reductions by 5";
    };
    check(scalar, AllForms().front());
    CheckForms([](const KernelSet& k) { return k.linear.expandQuads; },
               [&](ExpandQuadsFn, ExpandQuadsFn candidate, const KernelForm& form) { check(candidate, form); });
}

// The derived records against the rule itself (BilinearRecord, which the
// scalar form calls): every column fraction against a dense set of row
// fractions, 0, 1, 0x8000 and 0xFFFF among them. The SIMD forms compute each
// rounded weight from the high half of its product, which equals the rule by
// floor((floor(x) + n) / m) = floor((x + n) / m); the correction is the one
// place where they could depart, and this grid holds many sums of 257.
TEST(LinearKernels, DerivedRecordsFollowTheRule)
{
    constexpr int32_t count = 0x10000;
    const std::vector<uint16_t> terms = TwoDimensionalTerms(count, [](int32_t i) { return uint32_t(i); });
    std::vector<uint32_t> rows;
    for (uint32_t fy = 0; fy < 0x10000; fy += 251) rows.push_back(fy);
    for (const uint32_t fy : {1u, 0x80u, 0x180u, 0x7FFFu, 0x8000u, 0x8001u, 0xFF80u, 0xFFFEu, 0xFFFFu}) rows.push_back(fy);
    int64_t corrected = 0;
    std::vector<uint16_t> records(size_t(kRecordRuns) * count);
    for (const KernelForm& form : KernelForms()) {
        const DeriveRecordsFn derive = SelectKernels(form.cpu).linear.deriveRecords;
        for (const uint32_t fy : rows) {
            derive(records.data(), terms.data(), fy, count);
            for (int32_t fx = 0; fx < count; ++fx) {
                const Record r = BilinearRecord(uint64_t(fx), fy);
                for (int32_t t = 0; t < kRecordRuns; ++t)
                    ASSERT_EQ(records[size_t(t * count + fx)], r.w[t]) << form.name << " fx " << fx << " fy " << fy;
                if (form.IsScalar() && ((uint64_t(fx) * (0x10000 - fy) + (1u << 23)) >> 24) != r.w[1]) ++corrected;
            }
        }
    }
    EXPECT_GT(corrected, 0) << "the grid reaches the correction";
}

// The panorama rule for every pair the mapping makes and every row fraction.
TEST(LinearKernels, DerivedPanoramaRecordsFollowTheRule)
{
    CheckForms([](const KernelSet& k) { return k.linear.derivePanorama; },
                                    [](DeriveRecordsFn scalar, DeriveRecordsFn candidate, const KernelForm&) {
        constexpr int32_t count = kColumnBlock;
        std::vector<uint16_t> terms = PanoramaTerms(count, 0, 0);
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t c1 = i <= 16 ? uint32_t(i) : 15;
            terms[size_t(kTermLeft * count + i)] = uint16_t((16 - c1) << kPanoramaBits);
            terms[size_t(kTermRight * count + i)] = uint16_t(c1 << kPanoramaBits);
        }
        SplitColumnTerms(terms.data(), count);
        std::vector<uint16_t> expected(size_t(kRecordRuns) * count), actual = expected;
        for (uint32_t fy = 0; fy < 0x10000; ++fy) {
            scalar(expected.data(), terms.data(), fy, count);
            candidate(actual.data(), terms.data(), fy, count);
            ASSERT_TRUE(SameElements(expected, actual)) << "fy " << fy;
        }
    });
}

TEST(LinearKernels, DeriveRecordsMatchScalarOnEveryWidth)
{
    CheckForms([](const KernelSet& k) { return k.linear.deriveRecords; },
                                    [](DeriveRecordsFn scalar, DeriveRecordsFn candidate, const KernelForm& form) {
        uint32_t state = 77;
        for (const int32_t width : WidthsAround(32, 2, {1920, 3840})) {
            const int32_t padded = PaddedColumns(width);
            const std::vector<uint16_t> terms =
                TwoDimensionalTerms(padded, [&](int32_t i) { return i % 7 == 0 ? 0u : uint32_t(Lcg16(state)); });
            const size_t count = size_t(kRecordRuns) * size_t(padded);
            Guarded16 expected(count), actual(count);
            const uint32_t fy = Lcg16(state);
            scalar(expected.data(), terms.data(), fy, padded);
            candidate(actual.data(), terms.data(), fy, padded);
            ASSERT_TRUE(SameElements(expected.Contents(count), actual.Contents(count), kBand)) << "width " << width;
            if (width == 1920)
                TimeKernel("linear derive records 1920", form, [&] { scalar(expected.data(), terms.data(), fy, padded); },
                           [&] { candidate(actual.data(), terms.data(), fy, padded); });
        }
    });
}

// The tap rows of two lines (upper, then lower) of `padded` columns, random
// samples with the extremes 0 and 255 among them, lying against a protected
// page.
struct TapPlanes {
    TapPlanes(int32_t padded, uint32_t& state) : bytes(size_t(kTapRuns) * size_t(padded)), buffer(2 * bytes)
    {
        for (size_t k = 0; k < 2 * bytes; ++k) {
            const uint8_t v = uint8_t(Lcg16(state) >> 8);
            upper()[k] = k % 13 == 0 ? 255 : k % 17 == 0 ? 0 : v;
        }
    }
    uint8_t* upper() { return buffer.data(); }
    uint8_t* lower() { return buffer.data() + bytes; }
    size_t bytes;
    GuardedBuffer buffer;
};

// Rows combined from random tap planes (any sample value, extremes included)
// lying against a protected page into canary-banded output rows, with random
// column terms of both rules (fractions 0 and 0xFFFF among them) and row
// fractions 0, 0xFFFF, either side of the bounds of the rows whose weights all
// fit a byte (0x100, 0xFF00), and random ones.
TEST(LinearKernels, CombineLinesMatchesScalar)
{
    int checked = 0;
    for (const bool panorama : {false, true}) {
        SCOPED_TRACE(panorama ? "panorama" : "two-dimensional");
        checked += CheckEachForm([panorama](const KernelSet& k) { return panorama ? k.linear.combinePanorama : k.linear.combineLines; },
                                        [panorama](CombineLinesFn scalar, CombineLinesFn candidate, const KernelForm& form) {
            uint32_t state = 999;
            for (const int32_t width : WidthsAround(32, 2, {718, 854, 1920})) {
                SCOPED_TRACE(testing::Message() << "width " << width);
                const int32_t padded = PaddedColumns(width);
                TapPlanes taps(padded, state);
                uint8_t* upper = taps.upper();
                uint8_t* lower = taps.lower();
                std::vector<uint16_t> terms(size_t(kColumnTermRuns) * size_t(padded), 0);
                for (int32_t i = 0; i < padded; ++i) {
                    if (panorama) {
                        const uint32_t c1 = Lcg16(state) % 16;
                        terms[size_t(kTermLeft * padded + i)] = uint16_t((i == 0 ? 1 : 16 - c1) << kPanoramaBits);
                        terms[size_t(kTermRight * padded + i)] = uint16_t((i == 0 ? 15 : c1) << kPanoramaBits);
                    } else {
                        const uint32_t fx = i % 7 == 0 ? 0 : i % 11 == 0 ? 0xFFFF : Lcg16(state);
                        terms[size_t(i)] = uint16_t(fx);
                        terms[size_t(padded + i)] = ComplementTerm(fx);
                    }
                }
                SplitColumnTerms(terms.data(), padded);
                // The same rows in words, for the word forms, lying against a protected page too.
                GuardedBuffer wordBytes(2 * taps.bytes * sizeof(uint16_t));
                uint16_t* wordUpper = reinterpret_cast<uint16_t*>(wordBytes.data());
                uint16_t* wordLower = wordUpper + taps.bytes;
                for (const uint8_t* row : {upper, lower}) {
                    const std::vector<uint16_t> words = Widened(row, padded);
                    std::copy(words.begin(), words.end(), row == upper ? wordUpper : wordLower);
                }
                const CombineWordsFn scalarWords = panorama ? CombinePanoramaWordsScalar : CombineWordsScalar;
                const LinearKernels forms = SelectKernels(form.cpu).linear;
                const CombineWordsFn candidateWords = panorama ? forms.combinePanoramaWords : forms.combineWords;
                // And as signed pair rows, for the forms on them.
                GuardedBuffer signedBytes(2 * taps.bytes);
                uint8_t* signedUpper = signedBytes.data();
                uint8_t* signedLower = signedUpper + taps.bytes;
                for (const uint8_t* row : {upper, lower}) {
                    const std::vector<uint8_t> pairs = SignedPairs(row, padded);
                    std::copy(pairs.begin(), pairs.end(), row == upper ? signedUpper : signedLower);
                }
                for (const uint32_t fy : {0u, 0xFFFFu, 0x80u, 0x7F80u, 0xFFu, 0x100u, 0xFF00u, 0xFF01u, uint32_t(Lcg16(state)),
                                          uint32_t(Lcg16(state))}) {
                    std::vector<uint8_t> expected(2 * size_t(width) + 2 * kBand, kCanary), actual = expected;
                    std::vector<uint8_t> words = expected, actualWords = expected;
                    scalar(expected.data() + kBand, upper, lower, terms.data(), fy, padded, width);
                    candidate(actual.data() + kBand, upper, lower, terms.data(), fy, padded, width);
                    ASSERT_TRUE(SameElements(expected, actual, kBand)) << "fy " << fy;
                    scalarWords(words.data() + kBand, wordUpper, wordLower, terms.data(), fy, padded, width);
                    candidateWords(actualWords.data() + kBand, wordUpper, wordLower, terms.data(), fy, padded, width);
                    ASSERT_TRUE(SameElements(expected, words, kBand)) << "scalar on word rows, fy " << fy;
                    ASSERT_TRUE(SameElements(expected, actualWords, kBand)) << "word rows, fy " << fy;
                    std::vector<uint8_t> onSigned(expected.size(), kCanary), actualSigned = onSigned;
                    (panorama ? CombineSignedPanoramaScalar : CombineSignedScalar)(onSigned.data() + kBand, signedUpper,
                                                                                   signedLower, terms.data(), fy,
                                                                                   padded, width);
                    (panorama ? forms.combineSignedPanorama : forms.combineSigned)(
                        actualSigned.data() + kBand, signedUpper, signedLower, terms.data(), fy, padded, width);
                    ASSERT_TRUE(SameElements(expected, onSigned, kBand)) << "scalar on signed pair rows, fy " << fy;
                    ASSERT_TRUE(SameElements(expected, actualSigned, kBand)) << "signed pair rows, fy " << fy;
                }
                if (width == 1920) {
                    std::vector<uint8_t> out(2 * size_t(width));
                    TimeKernel(panorama ? "linear combine panorama 1920" : "linear combine 1920", form,
                               [&] { scalar(out.data(), upper, lower, terms.data(), 777, padded, width); },
                               [&] { candidate(out.data(), upper, lower, terms.data(), 777, padded, width); });
                    TimeKernel(panorama ? "linear combine panorama words 1920" : "linear combine words 1920", form,
                               [&] { scalar(out.data(), upper, lower, terms.data(), 777, padded, width); },
                               [&] { candidateWords(out.data(), wordUpper, wordLower, terms.data(), 777, padded, width); });
                    const CombineLinesFn onSignedRows = panorama ? forms.combineSignedPanorama : forms.combineSigned;
                    TimeKernel(panorama ? "linear combine panorama signed pair rows 1920"
                                        : "linear combine signed pair rows 1920",
                               form, [&] { scalar(out.data(), upper, lower, terms.data(), 777, padded, width); },
                               [&] { onSignedRows(out.data(), signedUpper, signedLower, terms.data(), 777, padded, width); });
                }
            }
        });
    }
    SkipUnlessChecked(checked);
}

// A pair form against two calls of the scalar row combination, on byte tap
// rows (combineRowPair), on word rows (combineWordPair) and on signed pair
// rows (combineSignedPair, signedPairs): random tap planes
// against a protected page, random column fractions (0 and 0xFFFF among
// them), and row fraction pairs of every row kind (the first row, the exact
// rows with fy mod 256 = 128, the rest; with weights that all fit a byte or
// not) paired every way, each row in its own banded output row; the panorama
// pair forms (panorama) with random column pairs.
template <class PairFn>
int CheckRowPairForms(PairFn LinearKernels::*slot, const char* name, bool signedPairs = false, bool panorama = false)
{
    constexpr bool words = std::is_same_v<PairFn, CombineWordPairFn>;
    SCOPED_TRACE(name);
    const CombineLinesFn reference = panorama ? CombinePanoramaScalar : CombineLinesScalar;
    return CheckEachForm([slot](const KernelSet& k) { return k.linear.*slot; },
                         [name, signedPairs, panorama, reference](PairFn, PairFn candidate, const KernelForm& form) {
        uint32_t state = 4242;
        for (const int32_t width : WidthsAround(64, 2, {718, 1920, 3840})) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            const int32_t padded = PaddedColumns(width);
            TapPlanes taps(padded, state);
            // The candidate's rows: the tap planes, or the same rows in words or as
            // signed pairs, lying against a protected page too.
            GuardedBuffer wordBytes(words ? 2 * taps.bytes * sizeof(uint16_t) : signedPairs ? 2 * taps.bytes : 1);
            const auto rows = [&] {
                if constexpr (words) {
                    uint16_t* upper = reinterpret_cast<uint16_t*>(wordBytes.data());
                    const std::vector<uint16_t> wordUpper = Widened(taps.upper(), padded);
                    const std::vector<uint16_t> wordLower = Widened(taps.lower(), padded);
                    std::copy(wordUpper.begin(), wordUpper.end(), upper);
                    std::copy(wordLower.begin(), wordLower.end(), upper + taps.bytes);
                    return std::pair<const uint16_t*, const uint16_t*>(upper, upper + taps.bytes);
                } else {
                    if (!signedPairs) return std::pair<const uint8_t*, const uint8_t*>(taps.upper(), taps.lower());
                    uint8_t* upper = wordBytes.data();
                    const std::vector<uint8_t> pairUpper = SignedPairs(taps.upper(), padded);
                    const std::vector<uint8_t> pairLower = SignedPairs(taps.lower(), padded);
                    std::copy(pairUpper.begin(), pairUpper.end(), upper);
                    std::copy(pairLower.begin(), pairLower.end(), upper + taps.bytes);
                    return std::pair<const uint8_t*, const uint8_t*>(upper, upper + taps.bytes);
                }
            }();
            const std::vector<uint16_t> terms =
                panorama ? RandomPanoramaTerms(padded, state) : TwoDimensionalTerms(padded, [&](int32_t i) {
                    return i % 7 == 0 ? 0u : i % 11 == 0 ? 0xFFFFu : uint32_t(Lcg16(state));
                });
            const uint32_t fys[][2] = {{0, 0x7FFF},      {0x80, 0x8080}, {0xFFFF, 0x1280}, {0x4480, 0x3333},
                                       {0x3333, 0},      {0xFF, 0x100},  {0xFF00, 0xFF01}, {0x180, 0xFE80},
                                       {Lcg16(state), Lcg16(state)}};
            for (const auto& fy : fys) {
                const size_t rowBytes = 2 * size_t(width) + 2 * kBand;
                std::vector<uint8_t> expected(2 * rowBytes, kCanary), actual = expected;
                for (int32_t r = 0; r < 2; ++r)
                    reference(expected.data() + r * rowBytes + kBand, taps.upper(), taps.lower(), terms.data(), fy[r],
                              padded, width);
                candidate(actual.data() + kBand, actual.data() + rowBytes + kBand, rows.first, rows.second, terms.data(),
                          fy[0], fy[1], padded, width);
                ASSERT_TRUE(SameElements(expected, actual, kBand)) << "fy " << fy[0] << ", " << fy[1];
            }
            if (width == 3840) {
                std::vector<uint8_t> out(4 * size_t(width));
                TimeKernel(std::string("linear ") + name + " 3840", form,
                           [&] {
                               for (int32_t r = 0; r < 2; ++r)
                                   reference(out.data() + r * 2 * width, taps.upper(), taps.lower(), terms.data(),
                                             777 + r, padded, width);
                           },
                           [&] {
                               candidate(out.data(), out.data() + 2 * width, rows.first, rows.second, terms.data(), 777,
                                         778, padded, width);
                           });
            }
        }
    });
}

TEST(LinearKernels, CombineRowPairMatchesScalar)
{
    SkipUnlessChecked(CheckRowPairForms(&LinearKernels::combineRowPair, "combine row pair") +
                      CheckRowPairForms(&LinearKernels::combineWordPair, "combine word pair") +
                      CheckRowPairForms(&LinearKernels::combineSignedPair, "combine signed pair", true));
}

TEST(LinearKernels, CombinePanoramaPairMatchesScalar)
{
    SkipUnlessChecked(CheckRowPairForms(&LinearKernels::combinePanoramaPair, "combine panorama pair", false, true));
}

// The streaming forms against the scalar rows, one row at a time (both rules)
// and in pairs (the panorama rule's too, where a set has that form), into
// two output rows at every start that matters against the 64-byte lines: on
// a line, a macropixel past one or short of the next, mid-line (a
// pillarbox's active area), and at 2 mod 4 and odd addresses
// (stored ordinarily); with a stride of whole lines (both rows of a pair lie
// alike) and one 4 bytes longer (they do not). Everything around the rows
// keeps its canary.
TEST(LinearKernels, CombineStreamingMatchesScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.combineLinesStreaming; },
                                    [](CombineLinesFn, CombineLinesFn candidate, const KernelForm& form) {
        const LinearKernels forms = SelectKernels(form.cpu).linear;
        const CombineRowPairFn pair = forms.combineRowPairStreaming;
        const CombineLinesFn panorama = forms.combinePanoramaStreaming;
        const CombineRowPairFn panoramaPair = forms.combinePanoramaPairStreaming;  // may be empty
        ASSERT_NE(pair, nullptr);
        ASSERT_NE(panorama, nullptr);
        // The forms on signed pair rows, where the set has them.
        const CombineLinesFn signedSingle = forms.combineSignedStreaming;
        const CombineRowPairFn signedPair = forms.combineSignedPairStreaming;
        const CombineLinesFn signedPanorama = forms.combineSignedPanoramaStreaming;
        ASSERT_EQ(signedSingle == nullptr, signedPair == nullptr);
        EXPECT_EQ(panoramaPair == nullptr, forms.combinePanoramaPair == nullptr);
        ASSERT_EQ(signedSingle == nullptr, signedPanorama == nullptr);
        uint32_t state = 5151;
        for (const int32_t width : WidthsAround(64, 2, {718, 1920, 3840})) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            const int32_t padded = PaddedColumns(width);
            TapPlanes taps(padded, state);
            const std::vector<uint16_t> terms = TwoDimensionalTerms(padded, [&](int32_t i) {
                return i % 7 == 0 ? 0u : i % 11 == 0 ? 0xFFFFu : uint32_t(Lcg16(state));
            });
            const std::vector<uint16_t> pairs = RandomPanoramaTerms(padded, state);
            GuardedBuffer signedRows(2 * taps.bytes);
            for (int32_t r = 0; r < 2; ++r) {
                const std::vector<uint8_t> rows = SignedPairs(r == 0 ? taps.upper() : taps.lower(), padded);
                std::copy(rows.begin(), rows.end(), signedRows.data() + size_t(r) * taps.bytes);
            }
            const uint8_t* signedUpper = signedRows.data();
            const uint8_t* signedLower = signedUpper + taps.bytes;
            const uint32_t fys[][2] = {
                {0, 0x7FFF},     {0x80, 0x8080}, {0xFFFF, 0x1280}, {0x4480, 0x3333},
                {0x100, 0xFF00}, {0xFF, 0xFF01}, {Lcg16(state), Lcg16(state)}};
            const size_t line = kStreamLineBytes;
            const size_t lines = (2 * size_t(width) + line - 1) / line + 1;
            for (const auto& fy : fys)
            for (const size_t offset : {0, 4, 32, 60, 2, 1}) {
                for (const size_t stride : {lines * line, lines * line + 4}) {
                    SCOPED_TRACE(testing::Message() << "offset " << offset << ", stride " << stride);
                    std::vector<uint8_t> expected(2 * stride + 2 * line, kCanary), single = expected, paired = expected;
                    std::vector<uint8_t> expectedPanorama = expected, actualPanorama = expected,
                                         pairedPanorama = expected;
                    // Each buffer from its first 64-byte boundary on.
                    const auto start = [&](std::vector<uint8_t>& b) {
                        return b.data() + (line - reinterpret_cast<uintptr_t>(b.data()) % line);
                    };
                    const auto at = [&](std::vector<uint8_t>& b, int32_t r) {
                        return start(b) + offset + size_t(r) * stride;
                    };
                    const auto span = [&](std::vector<uint8_t>& b) {
                        return std::vector<uint8_t>(start(b), start(b) + 2 * stride + line);
                    };
                    for (int32_t r = 0; r < 2; ++r) {
                        CombineLinesScalar(at(expected, r), taps.upper(), taps.lower(), terms.data(), fy[r], padded, width);
                        candidate(at(single, r), taps.upper(), taps.lower(), terms.data(), fy[r], padded, width);
                        CombinePanoramaScalar(at(expectedPanorama, r), taps.upper(), taps.lower(), pairs.data(), fy[r],
                                              padded, width);
                        panorama(at(actualPanorama, r), taps.upper(), taps.lower(), pairs.data(), fy[r], padded, width);
                    }
                    pair(at(paired, 0), at(paired, 1), taps.upper(), taps.lower(), terms.data(), fy[0], fy[1], padded,
                         width);
                    ASSERT_TRUE(SameElements(span(expected), span(single))) << "rows, fy " << fy[0] << ", " << fy[1];
                    ASSERT_TRUE(SameElements(span(expected), span(paired))) << "pair, fy " << fy[0] << ", " << fy[1];
                    ASSERT_TRUE(SameElements(span(expectedPanorama), span(actualPanorama)))
                        << "panorama, fy " << fy[0] << ", " << fy[1];
                    if (panoramaPair) {
                        panoramaPair(at(pairedPanorama, 0), at(pairedPanorama, 1), taps.upper(), taps.lower(),
                                     pairs.data(), fy[0], fy[1], padded, width);
                        ASSERT_TRUE(SameElements(span(expectedPanorama), span(pairedPanorama)))
                            << "panorama pair, fy " << fy[0] << ", " << fy[1];
                    }
                    if (signedSingle == nullptr) continue;
                    std::vector<uint8_t> signedRowsOut(expected.size(), kCanary), signedPaired = signedRowsOut;
                    std::vector<uint8_t> signedPanoramaOut = signedRowsOut;
                    for (int32_t r = 0; r < 2; ++r) {
                        signedSingle(at(signedRowsOut, r), signedUpper, signedLower, terms.data(), fy[r], padded, width);
                        signedPanorama(at(signedPanoramaOut, r), signedUpper, signedLower, pairs.data(), fy[r], padded,
                                       width);
                    }
                    signedPair(at(signedPaired, 0), at(signedPaired, 1), signedUpper, signedLower, terms.data(), fy[0],
                               fy[1], padded, width);
                    ASSERT_TRUE(SameElements(span(expected), span(signedRowsOut)))
                        << "rows on signed pair rows, fy " << fy[0] << ", " << fy[1];
                    ASSERT_TRUE(SameElements(span(expected), span(signedPaired)))
                        << "pair on signed pair rows, fy " << fy[0] << ", " << fy[1];
                    ASSERT_TRUE(SameElements(span(expectedPanorama), span(signedPanoramaOut)))
                        << "panorama on signed pair rows, fy " << fy[0] << ", " << fy[1];
                }
            }
        }
    });
}

// The horizontal-only kernel against its scalar form, with pairs in 4096ths
// (the extreme pairs (4096, 0) and (0, 4096) among them), over a guarded
// source line.
TEST(LinearKernels, HorizontalRowMatchesScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.horizontalRow; },
                                    [](HorizontalRowFn scalar, HorizontalRowFn candidate, const KernelForm& form) {
        uint32_t state = 777;
        for (const int32_t inW : kSourceWidths)
            for (const int32_t width : WidthsAround(16, 2, {718, 854, 1280})) {
                SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width);
                std::vector<uint32_t> col = RandomColumns(inW, width, state);
                col.resize(size_t(width));
                std::vector<uint16_t> pairs(2 * static_cast<size_t>(width));
                for (int32_t i = 0; i < width; ++i) {
                    const uint16_t f = (i % 5 == 0) ? uint16_t(4096 * (i % 2)) : uint16_t(Lcg16(state) % 4097);
                    pairs[2 * size_t(i)] = uint16_t(4096 - f);
                    pairs[2 * size_t(i) + 1] = f;
                }
                GuardedLines lines(inW, state);
                for (const uint8_t* line : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                    std::vector<uint8_t> expected(2 * size_t(width) + 2 * kBand, kCanary), actual = expected;
                    scalar(expected.data() + kBand, line, col.data(), pairs.data(), width);
                    candidate(actual.data() + kBand, line, col.data(), pairs.data(), width);
                    ASSERT_TRUE(SameElements(expected, actual, kBand));
                }
                if (inW == 720 && width == 1280)
                    TimeKernel("linear horizontal 720 -> 1280", form,
                               [&] { std::vector<uint8_t> o(2560); scalar(o.data(), lines.front.data(), col.data(), pairs.data(), width); },
                               [&] { std::vector<uint8_t> o(2560); candidate(o.data(), lines.front.data(), col.data(), pairs.data(), width); });
            }
    });
}

// The horizontal rule from tap planes (any sample value, extremes included)
// and right-hand weights 0 .. 4096, both ends among them.
TEST(LinearKernels, HorizontalPlanesMatchScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.horizontalPlanes; },
                                    [](HorizontalPlanesFn scalar, HorizontalPlanesFn candidate, const KernelForm& form) {
        uint32_t state = 4242;
        for (const int32_t width : WidthsAround(16, 2, {1024, 1280})) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            const int32_t padded = PaddedColumns(width);
            GuardedBuffer taps(size_t(kTapRuns) * size_t(padded));
            for (size_t k = 0; k < taps.size(); ++k) {
                const uint8_t v = uint8_t(Lcg16(state) >> 8);
                taps.data()[k] = k % 13 == 0 ? 255 : k % 17 == 0 ? 0 : v;
            }
            std::vector<uint16_t> a1(static_cast<size_t>(padded));
            for (size_t i = 0; i < a1.size(); ++i) a1[i] = i % 5 == 0 ? uint16_t(4096 * (i % 2)) : uint16_t(Lcg16(state) % 4097);
            std::vector<uint8_t> expected(2 * size_t(width) + 2 * kBand, kCanary), actual = expected;
            scalar(expected.data() + kBand, taps.data(), a1.data(), padded, width);
            candidate(actual.data() + kBand, taps.data(), a1.data(), padded, width);
            ASSERT_TRUE(SameElements(expected, actual, kBand));
            if (width == 1280)
                TimeKernel("linear horizontal planes 1280", form,
                           [&] { scalar(expected.data() + kBand, taps.data(), a1.data(), padded, width); },
                           [&] { candidate(actual.data() + kBand, taps.data(), a1.data(), padded, width); });
        }
    });
}

// The horizontal rule straight from a split line through pair windows is the
// gather and then the rule on its tap row, for every form, the scalar one
// included: lines from shorter than a window to 1920 pixels, ending against a
// protected page, their planes ending against one too, by the horizontal
// mapping and by random steps of 0 or 1 pixel, into widths of every residue
// below two blocks and large ones, with random weights 0 .. 4096 (both ends
// among them), wherever the windows fit; they fit every enlargement.
TEST(LinearKernels, HorizontalWindowsAreTheGatherThenTheRule)
{
    const LinearKernels scalar = SelectKernels(CpuFeatures{}).linear;
    const auto check = [&](HorizontalWindowsFn candidate, SplitLineFn split, const KernelForm& form) {
        uint32_t state = 2718;
        int fitted = 0;
        for (const int32_t inW : {4, 6, 34, 64, 720, 1280, 1920}) {
            std::vector<int32_t> widths = WidthsAround(kWindowColumns, 2, {1024, 1280, 1920, 3840});
            for (const int32_t width : widths)
                for (const bool uniform : {true, false}) {
                    if (uniform && width <= inW) continue;
                    SCOPED_TRACE(testing::Message() << "in_w " << inW << ", width " << width << (uniform ? "" : ", random steps"));
                    const int32_t padded = PaddedColumns(width);
                    const std::vector<uint32_t> col =
                        MappedColumns(inW, width, uniform, [&] { return Lcg16(state) % 2u; },
                                      [&] { return Lcg16(state) % 3 == 0 ? 1u : 0u; });
                    std::vector<uint16_t> a1(static_cast<size_t>(padded));
                    for (size_t i = 0; i < a1.size(); ++i)
                        a1[i] = i % 5 == 0 ? uint16_t(kPairOne * (i % 2)) : uint16_t(Lcg16(state) % (kPairOne + 1));
                    std::vector<PairWindow> windows(size_t(padded / kWindowColumns));
                    const bool fits = BuildPairWindows(col.data(), a1.data(), padded, windows.data());
                    ASSERT_TRUE(fits || !uniform);
                    if (!fits) continue;
                    ++fitted;
                    GuardedLines lines(inW, state);
                    const uint8_t* line = lines.back.data() + lines.lineBytes;
                    std::vector<uint8_t> table(size_t(inW) * kSourceTapBytes), taps(size_t(kTapRuns * padded));
                    scalar.sourceTaps(table.data(), line, inW);
                    scalar.gatherTaps(taps.data(), table.data(), col.data(), padded);
                    GuardedBuffer planes(SplitPlaneBytes(inW));  // the windows read up to the V plane's padding
                    std::memset(planes.data(), 0, planes.size());
                    split(planes.data(), line, inW, nullptr);
                    std::vector<uint8_t> expected(2 * size_t(width) + 2 * kBand, kCanary), actual = expected;
                    HorizontalPlanesScalar(expected.data() + kBand, taps.data(), a1.data(), padded, width);
                    candidate(actual.data() + kBand, planes.data(), inW, windows.data(), padded, width);
                    ASSERT_TRUE(SameElements(expected, actual, kBand));
                    if (uniform && inW == 720 && width == 1280)
                        TimeKernel("linear horizontal windows 720 -> 1280, with the split", form,
                                   [&] { scalar.splitLine(planes.data(), line, inW, nullptr);
                                         scalar.horizontalWindows(actual.data() + kBand, planes.data(), inW, windows.data(), padded, width); },
                                   [&] { split(planes.data(), line, inW, nullptr);
                                         candidate(actual.data() + kBand, planes.data(), inW, windows.data(), padded, width); });
                }
        }
        EXPECT_GT(fitted, 0);
    };
    check(scalar.horizontalWindows, scalar.splitLine, AllForms().front());
    CheckForms([](const KernelSet& k) { return k.linear.horizontalWindows; },
               [&](HorizontalWindowsFn, HorizontalWindowsFn candidate, const KernelForm& form) {
                   check(candidate, SelectKernels(form.cpu).linear.splitLine, form);
               });
}

TEST(LinearKernels, FixedRatioRowsMatchScalar)
{
    int checked = 0;
    for (const bool to640 : {true, false}) {
        SCOPED_TRACE(to640 ? "720 to 640" : "720 to 704");
        checked += CheckEachForm([to640](const KernelSet& k) { return to640 ? k.linear.row720To640 : k.linear.row720To704; },
                                        [to640](FixedRowFn scalar, FixedRowFn candidate, const KernelForm&) {
            const size_t bytes = to640 ? 1280 : 1408;
            for (uint32_t seed = 1; seed <= 8; ++seed) {
                GuardedLines lines(720, seed);
                for (const uint8_t* row : {lines.back.data() + lines.lineBytes, lines.front.data()}) {
                    std::vector<uint8_t> expected(bytes + 2 * kBand, kCanary), actual = expected;
                    scalar(expected.data() + kBand, row);
                    candidate(actual.data() + kBand, row);
                    ASSERT_TRUE(SameElements(expected, actual, kBand)) << "seed " << seed;
                }
            }
        });
    }
    SkipUnlessChecked(checked);
}

// Row lengths of every residue of 16 and the tails of 854- and 718-pixel rows;
// between rows the destination keeps its canaries.
TEST(LinearKernels, CopyRowsMatchesScalar)
{
    CheckForms([](const KernelSet& k) { return k.linear.copyRows; },
                                    [](CopyRowsFn scalar, CopyRowsFn candidate, const KernelForm&) {
        for (const int32_t rowBytes : WidthsAround(16, 1, {1436, 1440, 1708})) {
            constexpr int32_t rows = 3;
            const size_t srcStep = 2 * size_t(rowBytes) + 5;  // every second row of an odd stride
            GuardedBuffer src(srcStep * (rows - 1) + size_t(rowBytes));
            uint32_t state = uint32_t(rowBytes) + 1;
            for (size_t k = 0; k < src.size(); ++k) src.data()[k] = uint8_t(Lcg16(state) >> 8);
            const size_t dstStep = size_t(rowBytes) + kBand;
            std::vector<uint8_t> expected(dstStep * rows + 2 * kBand, kCanary), actual = expected;
            scalar(src.data(), expected.data() + kBand, rowBytes, rows, ptrdiff_t(srcStep), ptrdiff_t(dstStep));
            candidate(src.data(), actual.data() + kBand, rowBytes, rows, ptrdiff_t(srcStep), ptrdiff_t(dstStep));
            ASSERT_TRUE(SameElements(expected, actual, kBand)) << rowBytes;
            for (int32_t k = 0; k < rows; ++k)
                ASSERT_EQ(0, std::memcmp(actual.data() + kBand + k * dstStep, src.data() + k * srcStep, size_t(rowBytes)));
            // No rows, or a negative count: nothing is touched.
            std::vector<uint8_t> untouched(16, kCanary);
            candidate(src.data(), untouched.data(), 16, 0, 16, 16);
            candidate(src.data(), untouched.data(), 16, -1, 16, 16);
            ASSERT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint8_t b) { return b == kCanary; }));
        }
    });
}

// The whole general row, all four kernels of a form together, over guarded lines.
TEST(LinearKernels, GeneralRowMatchesScalar)
{
    for (const KernelForm& form : KernelForms()) {
        SCOPED_TRACE(form.name);
        const LinearKernels scalar = SelectKernels(CpuFeatures{}).linear, k = SelectKernels(form.cpu).linear;
        uint32_t state = 12345;
        for (const int32_t inW : kSourceWidths)
            for (const int32_t width : WidthsAround(32, 2, {854})) {
                std::vector<uint32_t> col = RandomColumns(inW, width, state);
                col.resize(size_t(width));
                const std::vector<uint16_t> terms =
                    TwoDimensionalTerms(PaddedColumns(width), [&](int32_t i) { return i % 5 == 0 ? 0u : uint32_t(Lcg16(state)); });
                const uint32_t fy = Lcg16(state);
                GuardedLines lines(inW, state);
                for (uint8_t* base : {lines.back.data(), lines.front.data()})
                    for (const bool words : {false, true}) {
                        std::vector<uint8_t> expected(2 * size_t(width) + 2 * kBand, kCanary), actual = expected;
                        GeneralRow(scalar, false, expected.data() + kBand, base, base + lines.lineBytes, inW, col, terms,
                                   fy);
                        GeneralRow(k, words, actual.data() + kBand, base, base + lines.lineBytes, inW, col, terms, fy);
                        ASSERT_TRUE(SameElements(expected, actual, kBand))
                            << "in_w " << inW << ", width " << width << (words ? ", word rows" : "");
                    }
            }
    }
}

}  // namespace
}  // namespace zant::test
