// SPDX-License-Identifier: BSD-2-Clause
// Cubic weight tables: worked entries and the invariants the kernels rely on.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "cubic/cubic_tables.h"
#include "fixtures.h"
#include "platform/float_env.h"

namespace zant::test {
namespace {

using Weights = std::array<int16_t, 4>;

// Entry k owns index[k] and the four consecutive weights from 4 * k. Its taps are the source
// samples index[k] - 1 to index[k] + 2.
struct Axis {
    std::vector<uint32_t> index;
    std::vector<int16_t> weights;
    Weights At(size_t k) const { return {weights[4 * k], weights[4 * k + 1], weights[4 * k + 2], weights[4 * k + 3]}; }
};

// Sizes both vectors before the call, because BuildCubicAxis writes through bare pointers and
// cannot grow them. out must not be negative: the cast to size_t would turn it into a huge count.
Axis Build(int32_t in, int32_t out)
{
    Axis axis{std::vector<uint32_t>(size_t(out)), std::vector<int16_t>(4 * size_t(out))};
    BuildCubicAxis(in, out, axis.index.data(), axis.weights.data());
    return axis;
}

TEST(CubicTables, SourceFourIntoEight)
{
    // Entry k sits at source position 1 + k * (in - 3) / out, here 1 + k / 8, so the index stays 1
    // and only the fraction moves. At k = 4 the fraction is one half and the weights are
    // symmetric. Entries 3 and 5 mirror each other only to within one step, since the weights are
    // rounded and must still sum to 256.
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
    const CubicFrameView& v = p->Cubic()->View();
    auto entry = [](const int16_t* table, int k) {
        return Weights{table[4 * k], table[4 * k + 1], table[4 * k + 2], table[4 * k + 3]};
    };

    const struct { int k; uint32_t index; Weights w; } columns[] = {
        {0, 1, {43, 170, 43, 0}}, {1, 2, {29, 167, 60, 0}}, {2, 3, {19, 157, 79, 1}}, {639, 716, {0, 60, 167, 29}}};
    for (const auto& c : columns) {
        EXPECT_EQ(v.columns.index[c.k], c.index) << "column " << c.k;
        EXPECT_EQ(entry(v.columns.weights, c.k), c.w) << "column " << c.k;
    }
    // Equal sizes are not an identity mapping: the picture spans source lines 1 .. 478.
    const struct { int k; uint32_t index; Weights w; } rows[] = {
        {0, 1, {43, 170, 43, 0}}, {1, 1, {0, 43, 171, 42}}, {2, 2, {0, 44, 171, 41}}};
    for (const auto& r : rows) {
        EXPECT_EQ(v.rowIndex[r.k], r.index) << "row " << r.k;
        EXPECT_EQ(entry(v.rowCubic, r.k), r.w) << "row " << r.k;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.columns.weights) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.rowCubic) % 16, 0u);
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
        // Entry 0 has numerator 0 whatever the sizes, so its position is exactly 1. Its weights
        // are 1/6, 2/3 and 1/6 in 256ths; rounding each on its own would give 43 + 171 + 43 = 257,
        // hence the 170.
        EXPECT_EQ(axis.At(0), (Weights{43, 170, 43, 0}));
        for (size_t k = 0; k < size_t(s.out); ++k) {
            const Weights w = axis.At(k);
            // A sum of 256 keeps the level of a uniform picture, and weights that are never
            // negative keep a weighted mean within the range of its taps. The upper bound is 2/3
            // of 256, 170.67, rounded up.
            ASSERT_EQ(w[0] + w[1] + w[2] + w[3], 256) << k;
            for (int16_t v : w) ASSERT_TRUE(v >= 0 && v <= 171) << k;
            // These two bounds keep all four taps inside the source: index - 1 is at least 0 and
            // index + 2 at most in - 1. With a source of 4 only index 1 is possible.
            ASSERT_GE(axis.index[k], 1u) << k;
            ASSERT_LE(axis.index[k], uint32_t(s.in - 3)) << k;
            if (k > 0) {
                // Repeats are allowed, as when 4 samples become 8 and every entry has index 1;
                // only a step backwards fails.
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
            // Only the last entry is made, since whole tables for the largest size would take
            // about 24 GiB. The numerator is widened before the multiplication, which would
            // overflow 32 bits. For 4 into 1 << 24 the exact position is 2 - 2^-24, halfway
            // between two floats, and rounding to even gives 2; index 2 would put the last tap at
            // sample 4, one past the end.
            const CubicEntry e = MakeCubicEntry(in, out, int64_t{out - 1} * (in - 3));
            EXPECT_LE(e.index, uint32_t(in - 3)) << in << " -> " << out;
            EXPECT_EQ(e.weights[0] + e.weights[1] + e.weights[2] + e.weights[3], 256) << in << " -> " << out;
        }
    }
}

TEST(CubicTables, OutputSizeZeroWritesNothing)
{
    // Neither fill value can be a real entry: an index for 720 samples is at most 717 and a weight
    // is never negative, so any write would show.
    uint32_t index[2] = {0xdeadbeef, 0xdeadbeef};
    int16_t weights[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    BuildCubicAxis(720, 0, index, weights);
    for (uint32_t v : index) EXPECT_EQ(v, 0xdeadbeef);
    for (int16_t v : weights) EXPECT_EQ(v, -7);
}

// What a host thread's floating-point environment consists of, as far as the
// tables could depend on it or could disturb it.
struct FloatEnvironment {
    int rounding = 0;
    int flags = 0;
    int unmasked = 0;
    FloatControls controls;
    bool operator==(const FloatEnvironment&) const = default;
    friend void PrintTo(const FloatEnvironment& e, std::ostream* out)
    {
        *out << std::hex << "rounding 0x" << e.rounding << ", flags 0x" << e.flags << ", unmasked 0x" << e.unmasked;
#if ZANT_X86_FLOAT_CONTROL
        *out << ", MXCSR 0x" << e.controls.mxcsr << ", x87 control 0x" << e.controls.x87Control;
#elif ZANT_AARCH64_FLOAT_CONTROL
        *out << ", FPCR 0x" << e.controls.fpcr;
#endif
    }
};

FloatEnvironment Observe()
{
    FloatEnvironment e;
    e.rounding = std::fegetround();
    e.flags = std::fetestexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    e.unmasked = fegetexcept();
#endif
    e.controls = ReadFloatControls();
    return e;
}

// The caller's whole environment, put back when a case is done.
class SavedFloatEnvironment {
public:
    SavedFloatEnvironment() : m_controls(ReadFloatControls()) { std::fegetenv(&m_env); }
    ~SavedFloatEnvironment()
    {
        std::fesetenv(&m_env);
        WriteFloatControls(m_controls);
    }
    SavedFloatEnvironment(const SavedFloatEnvironment&) = delete;
    SavedFloatEnvironment& operator=(const SavedFloatEnvironment&) = delete;

private:
    std::fenv_t m_env;
    FloatControls m_controls;
};

// False where exceptions cannot be made to trap: glibc's feenableexcept fails
// where the unit ignores the trap enables, as many AArch64 cores and
// qemu-aarch64 do.
bool UnmaskEveryException()
{
#if defined(__GLIBC__)
    return feenableexcept(FE_ALL_EXCEPT) != -1;
#elif ZANT_X86_FLOAT_CONTROL
    WriteMxcsr(ReadMxcsr() & ~kMxcsrMasks);
    return true;
#else
    return false;
#endif
}

bool ExceptionsCanTrap()
{
    const SavedFloatEnvironment saved;
    return UnmaskEveryException();
}

constexpr const char* kNoTraps =
    "floating-point exceptions cannot be unmasked here (feenableexcept fails): there is no trap to test";

void FlushDenormals()
{
#if ZANT_X86_FLOAT_CONTROL
    WriteMxcsr(ReadMxcsr() | kMxcsrFtz | kMxcsrDaz);
#elif ZANT_AARCH64_FLOAT_CONTROL
    WriteFpcr(ReadFpcr() | kFpcrFz | kFpcrFz16);
#endif
}

// Owns its data, because the processor that built the tables is gone once BuildUnder returns.
struct CubicTableCopy {
    std::vector<uint32_t> colIndex, rowIndex;
    std::vector<int16_t> colWeights, rowWeights;
    bool operator==(const CubicTableCopy&) const = default;
};

// 720x480 into 1920x1080: under the other rounding modes hundreds of weights
// would differ from round-to-nearest's. The cubic tables are built inside the
// host's environment by a scaling-mode change, and the environment is
// observed just before and just after it.
CubicTableCopy BuildUnder(const std::function<void()>& enter, FloatEnvironment* before, FloatEnvironment* after)
{
    auto p = NewProcessor();
    p->SetInputSize(720, 480);
    EXPECT_EQ(SetOutputFrame(*p, 1920, 1080, 16, 9, 16, 9), S_OK);
    {
        const SavedFloatEnvironment test;
        enter();
        *before = Observe();
        SetScalingMode(*p, SCALING_CUBIC);
        *after = Observe();
    }

    EXPECT_TRUE(p->TablesInPlace());
    const CubicFrameView& v = p->Cubic()->View();
    const size_t w = size_t(v.columns.count), h = size_t(v.rows);
    return CubicTableCopy{{v.columns.index, v.columns.index + w},
                          {v.rowIndex, v.rowIndex + h},
                          {v.columns.weights, v.columns.weights + 4 * w},
                          {v.rowCubic, v.rowCubic + 4 * h}};
}

struct EnvironmentCase {
    const char* name;
    std::function<void()> enter;
};

void ExpectDefaultTablesUnder(std::initializer_list<EnvironmentCase> cases)
{
    FloatEnvironment before, after;
    const CubicTableCopy expected = BuildUnder([] {}, &before, &after);
    ASSERT_EQ(after, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CubicTableCopy tables = BuildUnder(c.enter, &before, &after);
        EXPECT_TRUE(tables == expected) << "tables differ from round-to-nearest's";
        EXPECT_EQ(after, before) << "the caller's environment, flags included, comes back unchanged";
    }
}

TEST(CubicTables, SameWhateverTheCallersFloatEnvironment)
{
    ExpectDefaultTablesUnder({
        {"round upward", [] { std::fesetround(FE_UPWARD); }},
        {"round downward", [] { std::fesetround(FE_DOWNWARD); }},
        {"round toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
        {"flush to zero, denormals are zero", FlushDenormals},
        {"flags already raised", [] { std::feraiseexcept(FE_UNDERFLOW | FE_DIVBYZERO); }},
        {"all settings at once (exceptions unmasked where they can be)",
         [] {
             std::fesetround(FE_TOWARDZERO);
             FlushDenormals();
             UnmaskEveryException();
         }},
    });
}

TEST(CubicTables, SameUnderEveryExceptionUnmasked)
{
    if (!ExceptionsCanTrap()) GTEST_SKIP() << kNoTraps;
    ExpectDefaultTablesUnder({{"every exception unmasked", UnmaskEveryException}});
}

// Frames run in the host's environment too: one with every exception
// unmasked gets the frames it would get with none, and no trap. Enough frames
// that the split between the threads follows their times.
TEST(CubicTables, FramesUnderEveryExceptionUnmasked)
{
    if (!ExceptionsCanTrap()) GTEST_SKIP() << kNoTraps;
    const auto run = [](const std::function<void()>& enter) {
        auto p = NewProcessor();
        p->SetInputSize(720, 480);
        EXPECT_EQ(SetOutputFrame(*p, 1280, 480, 4, 3, 4, 3), S_OK);
        SetScalingMode(*p, SCALING_CUBIC);
        Frame src(720, 480, 1440, 0), dst(1280, 480, 2560, 0xee);
        FillRandom(src, 7);
        const SavedFloatEnvironment saved;
        enter();
        for (int frame = 0; frame < 40; ++frame)
            EXPECT_EQ(p->ProcessFrame(src.bytes.data(), dst.bytes.data(), src.stride, dst.stride), S_OK);
        return dst.bytes;
    };
    const std::vector<uint8_t> expected = run([] {});
    EXPECT_TRUE(run(UnmaskEveryException) == expected);
}

}  // namespace
}  // namespace zant::test
