// SPDX-License-Identifier: BSD-2-Clause
// Cubic kernels: every SIMD form against its scalar form through the kernel
// harness, byte for byte, on seeded random inputs over every width residue,
// with canary bands around each output row and source rows that end against an
// inaccessible page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cubic/cubic_kernels.h"
#include "cubic/cubic_tables.h"
#include "fixtures.h"
#include "guarded_buffer.h"
#include "kernel_check.h"

namespace zant::test {
namespace {

constexpr uint8_t kCanary = 0xa5;
constexpr int16_t kCanary16 = -23456;
constexpr ptrdiff_t kBand = 32;  // canary elements before, between and after output rows

struct AlignedFree {
    void operator()(void* p) const { AlignedFree16(p); }
};

// The cubic tables of one axis; the weights in a 16-byte aligned block, as Initialize makes them.
struct AxisTables {
    std::vector<uint32_t> index;
    std::unique_ptr<int16_t, AlignedFree> weights;
    AxisTables(int32_t in, int32_t out)
        : index(size_t(out)), weights(static_cast<int16_t*>(AlignedAlloc16(8 * uint64_t(out))))
    {
        BuildCubicAxis(in, out, index.data(), weights.get());
    }
};

template <class T>
void FillRandom(T* p, size_t n, std::mt19937& random, uint32_t limit)
{
    for (size_t k = 0; k < n; ++k) p[k] = static_cast<T>(random() % (limit + 1));
}

TEST(CubicKernels, StagingFollowsTheRule)
{
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // Y0 U0 Y1 V0 Y2 U1 Y3 V1
    for (const KernelForm& form : KernelForms()) {
        uint8_t staged[12] = {};
        SelectKernels(form.cpu).cubic.stage(src, staged, 4, 4);
        const uint8_t expected[12] = {1, 3, 5, 7, 2, 2, 6, 6, 4, 4, 8, 8};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(staged[i], expected[i]) << form.name << " byte " << i;
    }
}

TEST(CubicKernels, StagingFormsMatchScalar)
{
    CheckForms([](const KernelSet& k) { return k.cubic.stage; }, [](CubicStageFn scalar,
                                                                                           CubicStageFn candidate,
                                                                                           const KernelForm& form) {
        for (int32_t width : WidthsAround(64, 2, {718, 720, 1920, 1926})) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            std::mt19937 random{uint32_t(width)};
            GuardedBuffer src(2 * size_t(width));  // the line ends against the guard page
            FillRandom(src.data(), src.size(), random, 255);
            const ptrdiff_t planeStride = width + kBand;
            std::vector<uint8_t> expected(size_t(kBand + 3 * planeStride), kCanary), actual = expected;
            scalar(src.data(), expected.data() + kBand, planeStride, width);
            candidate(src.data(), actual.data() + kBand, planeStride, width);
            ASSERT_TRUE(SameElements(expected, actual, kBand));
            for (ptrdiff_t i = 0; i < kBand; ++i) ASSERT_EQ(actual[size_t(i)], kCanary) << "before the Y row";
            if (width == 1920)
                TimeKernel(
                    "cubic stage 1920", form, [&] { scalar(src.data(), expected.data() + kBand, planeStride, width); },
                    [&] { candidate(src.data(), actual.data() + kBand, planeStride, width); });
        }
    });
}

// Each form with its own prepared columns where it has them (scaling down by
// up to about 4 on lines of 16 pixels or more; NEON's wider windows to about
// 1/9 and 1/20, as 1920 -> 300 and 1920 -> 202), and without them, which
// every form must also serve.
TEST(CubicKernels, HorizontalFormsMatchScalar)
{
    CheckForms([](const KernelSet& k) { return k.cubic.horizontal; },
                                    [](CubicHorizontalFn scalar, CubicHorizontalFn candidate, const KernelForm& form) {
        const CubicKernels k = SelectKernels(form.cpu).cubic;
        const std::vector<int32_t> counts = WidthsAround(32, 2, {202, 300, 480, 500, 640, 718, 1280, 1920});
        for (int32_t width : {4, 6, 16, 18, 34, 720, 1920}) {
            for (int32_t count : counts) {
                SCOPED_TRACE(testing::Message() << width << " -> " << count);
                std::mt19937 random{uint32_t(width * 7919 + count)};
                const AxisTables cols(width, count);
                // Three tight plane rows; the V row ends against the guard page, so
                // a tap read past sample W - 1 crashes.
                GuardedBuffer staged(3 * size_t(width));
                FillRandom(staged.data(), staged.size(), random, 255);
                const CubicColumns plain{cols.index.data(), cols.weights.get(), count, width, nullptr};
                // The prepared data in a guarded block of its own size.
                const uint64_t bytes = k.preparedBytes(count);
                GuardedBuffer preparedBlock(size_t(std::max<uint64_t>(bytes, 1)));
                CubicColumns prepared = plain;
                if (bytes > 0 && k.prepare(plain, preparedBlock.data())) prepared.prepared = preparedBlock.data();
                const ptrdiff_t hStride = count + kBand;
                std::vector<int16_t> expected(size_t(kBand + 3 * hStride), kCanary16);
                auto run = [&](CubicHorizontalFn fn, const CubicColumns& columns, std::vector<int16_t>& out) {
                    fn(staged.data(), width, columns, out.data() + kBand, hStride);
                };
                run(scalar, plain, expected);
                for (const CubicColumns* columns : {&plain, static_cast<const CubicColumns*>(&prepared)}) {
                    std::vector<int16_t> actual(expected.size(), kCanary16);
                    run(candidate, *columns, actual);
                    ASSERT_TRUE(SameElements(expected, actual, kBand)) << (columns->prepared ? "prepared" : "plain");
                    if (count == 1920 && (width == 720 || width == 1920))
                        TimeKernel("cubic horizontal " + std::to_string(width) + " -> 1920" +
                                       (columns->prepared ? " prepared" : ""),
                                   form, [&] { run(scalar, plain, expected); },
                                   [&] { run(candidate, *columns, actual); });
                }
                for (ptrdiff_t i = 0; i < kBand; ++i) ASSERT_EQ(expected[size_t(i)], kCanary16) << "before the Y row";
                for (int plane = 0; plane < 3; ++plane)
                    for (ptrdiff_t i = count; i < hStride; ++i)
                        ASSERT_EQ(expected[size_t(kBand + plane * hStride + i)], kCanary16) << "after plane " << plane;
            }
        }
    });
}

// The line filter's scalar form gives the bytes of staging and filtering, and
// every form the scalar form's bytes, with the form's prepared columns where
// they suit it (lines of 64 pixels or more, scaling down by up to about 1.9)
// and without them. The source line ends against the guard page.
TEST(CubicKernels, LineFormsMatchStagingAndFiltering)
{
    auto check = [](CubicLineFn scalar, CubicLineFn candidate, const KernelForm& form) {
        const CubicKernels k = SelectKernels(form.cpu).cubic;
        const std::vector<int32_t> counts = WidthsAround(32, 2, {202, 380, 400, 480, 640, 718, 720, 1280, 1920});
        int32_t preparedRuns = 0;
        for (int32_t width : {4, 34, 64, 66, 100, 720, 1920}) {
            for (int32_t count : counts) {
                SCOPED_TRACE(testing::Message() << width << " -> " << count);
                std::mt19937 random{uint32_t(width * 7919 + count)};
                const AxisTables cols(width, count);
                GuardedBuffer src(2 * size_t(width));
                FillRandom(src.data(), src.size(), random, 255);
                const CubicColumns plain{cols.index.data(), cols.weights.get(), count, width, nullptr};
                const ptrdiff_t hStride = count + kBand;
                // The rule: stage, then filter the staged line.
                std::vector<uint8_t> staged(3 * size_t(width));
                CubicStageScalar(src.data(), staged.data(), width, width);
                std::vector<int16_t> expected(size_t(kBand + 3 * hStride), kCanary16);
                CubicHorizontalScalar(staged.data(), width, plain, expected.data() + kBand, hStride);
                std::vector<int16_t> actual(expected.size(), kCanary16);
                scalar(src.data(), plain, actual.data() + kBand, hStride);
                ASSERT_TRUE(SameElements(expected, actual, kBand)) << "scalar";

                const uint64_t bytes = k.linePreparedBytes(count);
                GuardedBuffer preparedBlock(size_t(std::max<uint64_t>(bytes, 1)));
                CubicColumns prepared = plain;
                if (bytes > 0 && k.linePrepare(plain, preparedBlock.data())) prepared.prepared = preparedBlock.data();
                preparedRuns += prepared.prepared != nullptr;
                for (const CubicColumns* columns : {&plain, static_cast<const CubicColumns*>(&prepared)}) {
                    std::fill(actual.begin(), actual.end(), kCanary16);
                    candidate(src.data(), *columns, actual.data() + kBand, hStride);
                    ASSERT_TRUE(SameElements(expected, actual, kBand)) << (columns->prepared ? "prepared" : "plain");
                }
                if (width == 720 && count == 720 && prepared.prepared) {
                    const CubicKernels best = SelectKernels(KernelForms().back().cpu).cubic;
                    std::vector<uint8_t> windows(size_t(std::max<uint64_t>(best.preparedBytes(count), 1)));
                    CubicColumns staging = plain;
                    if (best.prepare(plain, windows.data())) staging.prepared = windows.data();
                    TimeKernel(
                        "cubic line 720 -> 720 (scalar: stage + horizontal)", form,
                        [&] {
                            best.stage(src.data(), staged.data(), width, width);
                            best.horizontal(staged.data(), width, staging, expected.data() + kBand, hStride);
                        },
                        [&] { candidate(src.data(), prepared, actual.data() + kBand, hStride); });
                }
            }
        }
        EXPECT_GT(preparedRuns, 0);
    };
    CheckForms([](const KernelSet& k) { return k.cubic.line; }, check);
}

// The line filter's byte multiply-adds hold only for weights that are bytes
// and columns whose weights sum to 256: any other column leaves the frame to
// staging and filtering.
TEST(CubicKernels, LinePrepareRefusesWeightsOutsideItsArithmetic)
{
    for (const KernelForm& form : KernelForms()) {
        const CubicKernels k = SelectKernels(form.cpu).cubic;
        const AxisTables cols(720, 720);
        std::vector<uint8_t> out(size_t(std::max<uint64_t>(k.linePreparedBytes(720), 1)));
        const CubicColumns columns{cols.index.data(), cols.weights.get(), 720, 720, nullptr};
        const bool serves = k.linePrepare(columns, out.data());
        if (!serves) continue;  // a set without a line filter
        const struct { int32_t column; int16_t w[4]; } cases[] = {
            {0, {0, 256, 0, 0}},      // a weight above 255
            {300, {-1, 171, 43, 43}},  // a negative weight
            {719, {43, 171, 43, 0}},   // a sum of 257
        };
        for (const auto& c : cases) {
            int16_t* w = cols.weights.get() + 4 * c.column;
            int16_t saved[4];
            std::copy(w, w + 4, saved);
            std::copy(c.w, c.w + 4, w);
            EXPECT_FALSE(k.linePrepare(columns, out.data())) << form.name << " column " << c.column;
            std::copy(saved, saved + 4, w);
        }
        EXPECT_TRUE(k.linePrepare(columns, out.data()));
    }
}

TEST(CubicKernels, VerticalFormsMatchScalar)
{
    CheckForms([](const KernelSet& k) { return k.cubic.vertical; },
                                    [](CubicVerticalFn scalar, CubicVerticalFn candidate, const KernelForm& form) {
        // Row weights from real tables, including the extreme entries.
        const AxisTables rows(480, 1080);
        for (int32_t count : WidthsAround(32, 2, {640, 718, 1920})) {
            for (int entry : {0, 1, 2, 500, 1079}) {
                SCOPED_TRACE(testing::Message() << "count " << count << " entry " << entry);
                std::mt19937 random{uint32_t(count * 131 + entry)};
                const ptrdiff_t hStride = count;
                // Each h line in its own guarded block: a read past its V row crashes.
                std::vector<std::unique_ptr<GuardedBuffer>> lines;
                const int16_t* h[kCubicLines];
                for (int t = 0; t < kCubicLines; ++t) {
                    lines.push_back(std::make_unique<GuardedBuffer>(3 * size_t(count) * sizeof(int16_t)));
                    auto* values = reinterpret_cast<int16_t*>(lines.back()->data());
                    FillRandom(values, 3 * size_t(count), random, 32640);  // the range of h
                    h[t] = values;
                }
                const int16_t* weights = rows.weights.get() + 4 * entry;
                std::vector<uint8_t> expected(size_t(2 * kBand + 2 * count), kCanary), actual = expected;
                scalar(h, hStride, weights, count, expected.data() + kBand);
                candidate(h, hStride, weights, count, actual.data() + kBand);
                ASSERT_TRUE(SameElements(expected, actual, kBand));
                for (ptrdiff_t i = 0; i < kBand; ++i) {
                    ASSERT_EQ(actual[size_t(i)], kCanary);
                    ASSERT_EQ(actual[size_t(kBand + 2 * count + i)], kCanary);
                }
                if (count == 1920 && entry == 500)
                    TimeKernel("cubic vertical 1920", form,
                               [&] { scalar(h, hStride, weights, count, expected.data() + kBand); },
                               [&] { candidate(h, hStride, weights, count, actual.data() + kBand); });
            }
        }
    });
}

// The streaming vertical pass gives the plain pass's bytes wherever the row
// starts relative to a cache line: the columns before the first boundary, the
// streamed blocks and the tail, and rows that never reach a boundary.
TEST(CubicKernels, VerticalStreamFormsMatchScalar)
{
    CheckForms(
        [](const KernelSet& k) { return k.cubic.verticalStream ? k.cubic.verticalStream : &CubicVerticalScalar; },
        [](CubicVerticalFn scalar, CubicVerticalFn candidate, const KernelForm&) {
            const AxisTables rows(480, 576);
            const int16_t* weights = rows.weights.get() + 4 * 300;
            for (int32_t count : {2, 30, 32, 34, 62, 64, 66, 96, 718, 720}) {
                std::mt19937 random{uint32_t(count)};
                std::vector<int16_t> lines(size_t(kCubicLines) * 3 * size_t(count));
                FillRandom(lines.data(), lines.size(), random, 32640);
                const int16_t* h[kCubicLines];
                for (int t = 0; t < kCubicLines; ++t) h[t] = lines.data() + size_t(t) * 3 * size_t(count);
                // A 64-byte aligned span, then the row at every even offset into it.
                std::vector<uint8_t> block(size_t(2 * count + 4 * kBand + 64));
                uint8_t* const line = block.data() + (64 - reinterpret_cast<uintptr_t>(block.data()) % 64) % 64;
                for (ptrdiff_t offset = kBand; offset < kBand + 64; offset += 2) {
                    SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset % 64);
                    std::vector<uint8_t> expected(size_t(2 * count + 2 * kBand), kCanary);
                    scalar(h, count, weights, count, expected.data() + kBand);
                    std::fill(block.begin(), block.end(), kCanary);
                    candidate(h, count, weights, count, line + offset);
                    const std::vector<uint8_t> actual(line + offset - kBand, line + offset + 2 * count + kBand);
                    ASSERT_TRUE(SameElements(expected, actual, kBand));
                }
            }
        });
}

// When the two columns of a pair see different chroma, U' and V' are their mean.
TEST(CubicKernels, ChromaOfAPairIsTheMeanOfItsColumns)
{
    const int32_t count = 16;
    const struct { uint8_t left, right, mean; } cases[] = {{40, 200, 120}, {0, 100, 50}, {252, 4, 128}, {8, 8, 8}};
    const int16_t weights[4] = {29, 167, 60, 0};
    for (const KernelForm& form : KernelForms()) {
        const CubicKernels k = SelectKernels(form.cpu).cubic;
        for (const auto& c : cases) {
            // h of a sample value v is 128 v; luma stays 0.
            std::vector<int16_t> line(3 * size_t(count), 0);
            for (int32_t j = 0; j < count; ++j) {
                line[size_t(count + j)] = int16_t(128 * ((j & 1) ? c.right : c.left));
                line[size_t(2 * count + j)] = int16_t(128 * ((j & 1) ? c.left : c.right));
            }
            const int16_t* h[kCubicLines] = {line.data(), line.data(), line.data(), line.data()};
            std::vector<uint8_t> out(2 * size_t(count), kCanary);
            k.vertical(h, count, weights, count, out.data());
            for (int32_t m = 0; m < count / 2; ++m) {
                ASSERT_EQ(out[4 * size_t(m) + 1], c.mean) << form.name << " U of pair " << m;
                ASSERT_EQ(out[4 * size_t(m) + 3], c.mean) << "V of pair " << m;
                ASSERT_EQ(out[4 * size_t(m)], 0);
            }
        }
    }
}

}  // namespace
}  // namespace zant::test
