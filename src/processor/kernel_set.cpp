// SPDX-License-Identifier: BSD-2-Clause
// The set table, SelectKernels and the scalar forms of every kernel.
#include "processor/kernel_set.h"

#include <iterator>

#include "linear/linear_prepare.h"

namespace zant {

namespace {

// Does nothing, so the entry holds a callable function even where no instruction set replaces it.
void ClearUpperStateNone() {}

void InitKernelsScalar(KernelSet& k)
{
    k.fillBlack = FillBlackScalar;
    k.fillBlackStreaming = nullptr;
    k.clearUpperState = ClearUpperStateNone;
    k.linear = LinearKernels{.sourceTaps = SourceTapsScalar,
                             .gatherTaps = GatherTapsScalar,
                             .deriveRecords = DeriveRecordsScalar,
                             .derivePanorama = DerivePanoramaScalar,
                             .combineLines = CombineLinesScalar,
                             .combinePanorama = CombinePanoramaScalar,
                             .horizontalRow = HorizontalRowScalar,
                             .row720To640 = Row720To640Scalar,
                             .row720To704 = Row720To704Scalar,
                             .copyRows = CopyRowsScalar,
                             .splitLine = SplitLineScalar,
                             .expandWindows = ExpandWindowsScalar,
                             .expandNarrowWindows = ExpandNarrowWindowsScalar,
                             .horizontalPlanes = HorizontalPlanesScalar,
                             .horizontalWindows = HorizontalWindowsScalar,
                             .expandLine = ExpandLineScalar,
                             .combineRowPair = nullptr,
                             .gatherWords = GatherWordsScalar,
                             .expandLineWords = ExpandLineWordsScalar,
                             .combineWords = CombineWordsScalar,
                             .combinePanoramaWords = CombinePanoramaWordsScalar,
                             .combineWordPair = nullptr,
                             .combineLinesStreaming = nullptr,
                             .combineRowPairStreaming = nullptr,
                             .combinePanoramaStreaming = nullptr,
                             .expandSignedWindows = ExpandSignedWindowsScalar,
                             .expandSignedNarrowWindows = ExpandSignedWindowsScalar,
                             .combineSigned = CombineSignedScalar,
                             .combineSignedPair = nullptr,
                             .combineSignedStreaming = nullptr,
                             .combineSignedPairStreaming = nullptr,
                             .combinePanoramaPair = nullptr,
                             .combinePanoramaPairStreaming = nullptr,
                             .combineSignedPanorama = CombineSignedPanoramaScalar,
                             .combineSignedPanoramaStreaming = nullptr,
                             .expandPacked = ExpandPackedScalar,
                             .horizontalPacked = HorizontalPackedScalar,
                             .horizontalPackedStreaming = nullptr,
                             .expandQuads = ExpandQuadsScalar,
                             // The scalar window and packed-line forms state their rules
                             // for the tests; frames gather, or expand from the line.
                             .preparePacked = PrepareNone,
                             .prepareWindows = PrepareNone,
                             .prepareQuads = PrepareNone,
                             .prepareIndexed = PrepareIndexedBytes};
    k.cubic = CubicKernels{CubicStageScalar,    CubicPreparedBytesNone, CubicPrepareNone,
                           CubicHorizontalScalar, CubicVerticalScalar, CubicPreparedBytesNone,
                           CubicPrepareNone,    CubicLineScalar,     nullptr};
}

}  // namespace

// Each set's init function, in its file kernel_set_<name>.cpp.
void InitKernelsSse2(KernelSet& k);
void InitKernelsSse41(KernelSet& k);
void InitKernelsAvx2(KernelSet& k);
void InitKernelsAvx512(KernelSet& k);
void InitKernelsAvx512Vbmi(KernelSet& k);
void InitKernelsNeon(KernelSet& k);

namespace {

// The set table: one row per instruction set this build has (its CMake
// option defines ZANT_<NAME>), in the order their init functions run. A set
// comes after the sets whose forms it replaces and runs only where they all
// run. A build holds the sets of one architecture, so its rows are one chain:
// on x86-64 each set's CPUs have every set before it. Row 0 holds the scalar
// forms, which every table starts from.
constexpr InstructionSet kRows[] = {
    {"scalar", nullptr, InitKernelsScalar},
#if defined(ZANT_SSE2)
    {"sse2", nullptr, InitKernelsSse2},
#endif
#if defined(ZANT_SSE41)
    {"sse41", CpuHasSse41, InitKernelsSse41},
#endif
#if defined(ZANT_AVX2)
    {"avx2", CpuHasAvx2, InitKernelsAvx2},
#endif
#if defined(ZANT_AVX512)
    {"avx512", CpuHasAvx512, InitKernelsAvx512},
#endif
#if defined(ZANT_AVX512VBMI)
    {"avx512vbmi", CpuHasAvx512Vbmi, InitKernelsAvx512Vbmi},
#endif
#if defined(ZANT_NEON)
    {"neon", nullptr, InitKernelsNeon},
#endif
};
static_assert(std::size(kRows) - 1 <= kMostInstructionSets, "CpuFeatures has a bit per set");

}  // namespace

std::span<const InstructionSet> InstructionSets() { return std::span(kRows).subspan(1); }

CpuFeatures DetectCpu()
{
    CpuFeatures cpu;
    const std::span<const InstructionSet> sets = InstructionSets();
    for (size_t i = 0; i < sets.size() && (!sets[i].detect || sets[i].detect()); ++i) cpu.sets |= uint32_t{1} << i;
    return cpu;
}

KernelSet SelectKernels(CpuFeatures cpu)
{
    KernelSet k{};
    kRows[0].init(k);
    const std::span<const InstructionSet> sets = InstructionSets();
    for (size_t i = 0; i < sets.size() && (cpu.sets >> i & 1) != 0; ++i) sets[i].init(k);
    return k;
}

}  // namespace zant
