// SPDX-License-Identifier: BSD-2-Clause
// The NEON forms (every AArch64 CPU has Advanced SIMD, so the set has no
// detection).
#include "processor/kernel_set.h"

#include "common/fill_neon.h"
#include "cubic/cubic_kernels_neon.h"
#include "linear/linear_kernels_neon.h"
#include "linear/linear_prepare.h"

namespace zant {

void InitKernelsNeon(KernelSet& k)
{
    k.fillBlack = FillBlackNeon;
    k.linear.deriveRecords = DeriveRecordsNeon;
    k.linear.derivePanorama = DerivePanoramaNeon;
    k.linear.combineLines = CombineLinesNeon;
    k.linear.combinePanorama = CombinePanoramaNeon;
    k.linear.combineRowPair = CombineRowPairNeon;
    k.linear.expandLine = ExpandLineNeon;
    k.linear.splitLine = SplitLineNeon;
    k.linear.expandWindows = ExpandWindowsNeon;
    k.linear.expandNarrowWindows = ExpandNarrowWindowsNeon;
    k.linear.horizontalPlanes = HorizontalPlanesNeon;
    k.linear.horizontalRow = HorizontalRowNeon;
    // The window forms beat the gather (tbl shuffles bytes as pshufb does).
    k.linear.prepareWindows = PrepareColumnWindows;
    k.linear.row720To640 = Row720To640Neon;
    k.linear.row720To704 = Row720To704Neon;
    k.linear.copyRows = CopyRowsNeon;
    k.cubic.stage = CubicStageNeon;
    k.cubic.preparedBytes = CubicPreparedBytesNeon;
    k.cubic.prepare = CubicPrepareNeon;
    k.cubic.horizontal = CubicHorizontalNeon;
    k.cubic.vertical = CubicVerticalNeon;
}

}  // namespace zant
