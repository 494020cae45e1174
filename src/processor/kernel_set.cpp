// SPDX-License-Identifier: BSD-2-Clause
// SelectKernels and the scalar forms of every kernel.
#include "processor/kernel_set.h"

namespace zant {

namespace {

void ClearUpperStateNone() {}

}  // namespace

void InitKernelsScalar(KernelSet& k)
{
    k.fillBlack = FillBlackScalar;
    k.clearUpperState = ClearUpperStateNone;
    k.linear = LinearKernels{SourceTapsScalar,      GatherTapsScalar,    DeriveRecordsScalar, DerivePanoramaScalar,
                             CombineLinesScalar,    CombinePanoramaScalar, HorizontalRowScalar, Row720To640Scalar,
                             Row720To704Scalar,     CopyRowsScalar,        SplitLineScalar,     ExpandWindowsScalar,
                             ExpandNarrowWindowsScalar,
                             false,                 false,                  HorizontalPlanesScalar,
                             ExpandLineScalar,      nullptr,
                             false,                 GatherWideScalar,       ExpandLineWideScalar, CombineWideScalar,
                             CombinePanoramaWideScalar, nullptr,
                             nullptr,               nullptr,                nullptr,
                             ExpandPackedScalar,    false,                  HorizontalPackedScalar, nullptr};
    k.cubic = CubicKernels{CubicStageScalar,    CubicPreparedBytesNone, CubicPrepareNone,
                           CubicHorizontalScalar, CubicVerticalScalar, CubicPreparedBytesNone,
                           CubicPrepareNone,    CubicLineScalar,     nullptr};
}

KernelSet SelectKernels(CpuFeatures cpu)
{
    KernelSet k{};
    InitKernelsScalar(k);
#if defined(ZANT_SSE2)
    if (!cpu.sse2) return k;
    InitKernelsSse2(k);
#endif
#if defined(ZANT_AVX2)
    if (!cpu.avx2) return k;
    InitKernelsAvx2(k);
#endif
#if defined(ZANT_AVX512)
    if (!cpu.avx512) return k;
    InitKernelsAvx512(k);
#endif
#if defined(ZANT_AVX512VBMI)
    if (!cpu.avx512vbmi) return k;
    InitKernelsAvx512Vbmi(k);
#endif
    (void)cpu;
    return k;
}

}  // namespace zant
