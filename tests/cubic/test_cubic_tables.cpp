// Cubic weight tables: worked entries and the invariants the kernels rely on.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cubic/cubic_tables.h"
#include "fixtures.h"

namespace zant::test {
namespace {

using Weights = std::array<int16_t, 4>;

struct Axis {
    std::vector<uint32_t> index;
    std::vector<int16_t> weights;
    Weights At(size_t k) const { return {weights[4 * k], weights[4 * k + 1], weights[4 * k + 2], weights[4 * k + 3]}; }
};

Axis Build(int32_t in, int32_t out)
{
    Axis axis{std::vector<uint32_t>(size_t(out)), std::vector<int16_t>(4 * size_t(out))};
    BuildCubicAxis(in, out, axis.index.data(), axis.weights.data());
    return axis;
}

TEST(CubicTables, SourceFourIntoEight)
{
    const Weights expected[8] = {{43, 170, 43, 0},  {29, 167, 60, 0},  {18, 156, 81, 1}, {10, 142, 102, 2},
                                 {5, 123, 123, 5},  {2, 103, 141, 10}, {1, 81, 156, 18}, {0, 60, 167, 29}};
    const Axis axis = Build(4, 8);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(axis.index[k], 1u) << k;
        EXPECT_EQ(axis.At(k), expected[k]) << k;
    }
}

// Through the processor: rows are built from the input height, columns from the width.
TEST(CubicTables, ProcessorTablesOf720x480Into640x480)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    ASSERT_EQ(SetOutputFrame(*p, 640, 480, 4, 3, 4, 3), S_OK);
    ASSERT_EQ(SetScalingMode(*p, SCALING_CUBIC), S_OK);
    ASSERT_EQ(p->m_nActiveWidth, 640);
    ASSERT_EQ(p->m_nActiveHeight, 480);
    auto entry = [](const int16_t* table, int k) {
        return Weights{table[4 * k], table[4 * k + 1], table[4 * k + 2], table[4 * k + 3]};
    };

    const struct { int k; uint32_t index; Weights w; } columns[] = {
        {0, 1, {43, 170, 43, 0}}, {1, 2, {29, 167, 60, 0}}, {2, 3, {19, 157, 79, 1}}, {639, 716, {0, 60, 167, 29}}};
    for (const auto& c : columns) {
        EXPECT_EQ(p->m_pColIndex[c.k], c.index) << "column " << c.k;
        EXPECT_EQ(entry(p->m_pColCubic, c.k), c.w) << "column " << c.k;
    }
    // Equal sizes are not an identity mapping: the picture spans source lines 1 .. 478.
    const struct { int k; uint32_t index; Weights w; } rows[] = {
        {0, 1, {43, 170, 43, 0}}, {1, 1, {0, 43, 171, 42}}, {2, 2, {0, 44, 171, 41}}};
    for (const auto& r : rows) {
        EXPECT_EQ(p->m_pRowIndex[r.k], r.index) << "row " << r.k;
        EXPECT_EQ(entry(p->m_pRowCubic, r.k), r.w) << "row " << r.k;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p->m_pColCubic) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p->m_pRowCubic) % 16, 0u);
}

TEST(CubicTables, InvariantsOverSizes)
{
    // {source, output}: up, down, equal, extreme ratios, and outputs whose
    // numerator k * (n_in - 3) passes 2^31.
    const struct { int32_t in, out; } sizes[] = {
        {4, 1},      {4, 2},     {4, 8},       {5, 3},      {6, 1000},  {480, 480},  {576, 480},
        {720, 640},  {720, 718}, {720, 1920},  {1080, 720}, {1920, 1280}, {1920, 3840}, {32768, 4},
        {4, 32768},  {32768, 32768}, {32768, 70000}, {20000, 200000}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.in << " -> " << s.out);
        const Axis axis = Build(s.in, s.out);
        EXPECT_EQ(axis.index[0], 1u);
        EXPECT_EQ(axis.At(0), (Weights{43, 170, 43, 0}));
        for (size_t k = 0; k < size_t(s.out); ++k) {
            const Weights w = axis.At(k);
            ASSERT_EQ(w[0] + w[1] + w[2] + w[3], 256) << k;
            for (int16_t v : w) ASSERT_TRUE(v >= 0 && v <= 171) << k;
            ASSERT_GE(axis.index[k], 1u) << k;
            ASSERT_LE(axis.index[k], uint32_t(s.in - 3)) << k;
            if (k > 0) {
                ASSERT_GE(axis.index[k], axis.index[k - 1]) << k;
            }
        }
    }
}

// From output sizes of about 1.7e7 single precision rounds the last position
// up to n_in - 2; the entry keeps its taps inside the picture.
TEST(CubicTables, LastEntryOfHugeOutputsStaysInside)
{
    for (int32_t in : {4, 720, 32768}) {
        for (int32_t out : {1 << 24, 1 << 25, 1 << 30, 0x7fffffff}) {
            const CubicEntry e = MakeCubicEntry(in, out, int64_t{out - 1} * (in - 3));
            EXPECT_LE(e.index, uint32_t(in - 3)) << in << " -> " << out;
            EXPECT_EQ(e.weights[0] + e.weights[1] + e.weights[2] + e.weights[3], 256) << in << " -> " << out;
        }
    }
}

TEST(CubicTables, OutputSizeZeroWritesNothing)
{
    uint32_t index[2] = {0xdeadbeef, 0xdeadbeef};
    int16_t weights[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    BuildCubicAxis(720, 0, index, weights);
    for (uint32_t v : index) EXPECT_EQ(v, 0xdeadbeef);
    for (int16_t v : weights) EXPECT_EQ(v, -7);
}

}  // namespace
}  // namespace zant::test
