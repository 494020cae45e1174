// SPDX-License-Identifier: BSD-2-Clause
// The SSSE3/SSE4.1 forms, where the CPU has both. This file itself is
// compiled for the baseline: it only takes the forms' addresses.
#include "processor/kernel_set.h"

#include "cubic/cubic_byte_windows.h"
#include "cubic/cubic_kernels_sse41.h"
#include "linear/linear_kernels_sse41.h"
#include "linear/linear_prepare.h"

namespace zant {

void InitKernelsSse41(KernelSet& k)
{
    k.linear.deriveRecords = DeriveRecordsSse41;
    k.linear.derivePanorama = DerivePanoramaSse41;
    k.linear.combineLines = CombineLinesSse41;
    k.linear.combinePanorama = CombinePanoramaSse41;
    k.linear.combineRowPair = CombineRowPairSse41;
    k.linear.splitLine = SplitLineSse41;
    k.linear.expandWindows = ExpandWindowsSse41;
    k.linear.expandNarrowWindows = ExpandNarrowWindowsSse41;
    k.linear.horizontalPlanes = HorizontalPlanesSse41;
    k.linear.horizontalWindows = HorizontalWindowsSse41;
    k.linear.expandQuads = ExpandQuadsSse41;
    // The window forms beat the gather, and on the general path the quad
    // windows serve the reductions the column windows do not hold; their
    // combination reads byte tap rows and the reordered terms, and
    // horizontal-only rows are filtered straight from the split line where
    // pair windows fit. Where no windows fit, frames keep the SSE2 set's word
    // tap rows, gathers and combination.
    k.linear.prepareWindows = PreparePairWindows;
    k.linear.prepareQuads = PrepareSplitQuadWindows;
    k.cubic.stage = CubicStageSse41;
    k.cubic.preparedBytes = CubicPreparedBytesByteWindows;
    k.cubic.prepare = CubicPrepareByteWindows;
    k.cubic.horizontal = CubicHorizontalSse41;
    k.cubic.vertical = CubicVerticalSse41;
}

}  // namespace zant
