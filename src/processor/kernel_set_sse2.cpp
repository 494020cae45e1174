// SPDX-License-Identifier: BSD-2-Clause
// The SSE2 forms (every x86-64 CPU has SSE2).
#include "processor/kernel_set.h"

#include "common/fill_sse2.h"
#include "cubic/cubic_kernels_sse2.h"
#include "linear/linear_kernels_sse2.h"
#include "linear/linear_prepare.h"

namespace zant {

// Overlays the scalar table with SSE2 forms, so it must run after the scalar init and before the
// sets that replace its entries. A field it doesn't assign keeps its scalar value: splitLine stays
// scalar and combineRowPair stays null, while combineWordPair, null until here, gains a form. The
// tap preparation and the word gathers and combinations are chosen together, because
// prepareIndexed decides the layout those kernels read.
void InitKernelsSse2(KernelSet& k)
{
    k.fillBlack = FillBlackSse2;
    k.fillBlackStreaming = FillBlackStreamingSse2;
    k.linear.sourceTaps = SourceTapsSse2;
    k.linear.gatherTaps = GatherTapsSse2;
    k.linear.expandLine = ExpandLineSse2;
    k.linear.deriveRecords = DeriveRecordsSse2;
    k.linear.derivePanorama = DerivePanoramaSse2;
    k.linear.combineLines = CombineLinesSse2;
    k.linear.combinePanorama = CombinePanoramaSse2;
    k.linear.gatherWords = GatherWordsSse2;
    k.linear.expandLineWords = ExpandLineWordsSse2;
    k.linear.combineWords = CombineWordsSse2;
    k.linear.combinePanoramaWords = CombinePanoramaWordsSse2;
    k.linear.combineWordPair = CombineWordPairSse2;
    // Frames run the word forms above: word tap rows and the reordered terms.
    k.linear.prepareIndexed = PrepareIndexedWords;
    k.linear.horizontalRow = HorizontalRowSse2;
    k.linear.row720To640 = Row720To640Sse2;
    k.linear.row720To704 = Row720To704Sse2;
    k.linear.copyRows = CopyRowsSse2;
    k.cubic.stage = CubicStageSse2;
    k.cubic.horizontal = CubicHorizontalSse2;
    k.cubic.vertical = CubicVerticalSse2;
}

}  // namespace zant
