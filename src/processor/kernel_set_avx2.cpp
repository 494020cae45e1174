// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 forms, where the CPU and its OS have AVX2. This file itself is
// compiled for the baseline: it only takes the forms' addresses.
#include "processor/kernel_set.h"

#include "cubic/cubic_kernels_avx2.h"
#include "linear/linear_kernels_avx2.h"
#include "linear/linear_prepare.h"

namespace zant {

// vzeroupper, in upper_state_avx2.cpp (compiled for AVX).
void ClearUpperStateAvx2();

void InitKernelsAvx2(KernelSet& k)
{
    k.clearUpperState = ClearUpperStateAvx2;
    k.linear.deriveRecords = DeriveRecordsAvx2;
    k.linear.derivePanorama = DerivePanoramaAvx2;
    k.linear.combineLines = CombineLinesAvx2;
    k.linear.combinePanorama = CombinePanoramaAvx2;
    k.linear.combineRowPair = CombineRowPairAvx2;
    k.linear.combineLinesStreaming = CombineLinesStreamingAvx2;
    k.linear.combineRowPairStreaming = CombineRowPairStreamingAvx2;
    k.linear.combinePanoramaStreaming = CombinePanoramaStreamingAvx2;
    k.linear.expandSignedWindows = ExpandSignedWindowsAvx2;
    k.linear.expandSignedNarrowWindows = ExpandSignedNarrowWindowsAvx2;
    k.linear.combineSigned = CombineSignedAvx2;
    k.linear.combineSignedPair = CombineSignedPairAvx2;
    k.linear.combineSignedStreaming = CombineSignedStreamingAvx2;
    k.linear.combineSignedPairStreaming = CombineSignedPairStreamingAvx2;
    k.linear.combineSignedPanorama = CombineSignedPanoramaAvx2;
    k.linear.combineSignedPanoramaStreaming = CombineSignedPanoramaStreamingAvx2;
    k.linear.splitLine = SplitLineAvx2;
    k.linear.expandWindows = ExpandWindowsAvx2;
    k.linear.expandNarrowWindows = ExpandNarrowWindowsAvx2;
    k.linear.horizontalPlanes = HorizontalPlanesAvx2;
    k.linear.horizontalWindows = HorizontalWindowsAvx2;
    k.linear.expandQuads = ExpandQuadsAvx2;
    // The window forms beat the gather, the quad windows serving the general
    // path's reductions the column windows do not hold; where neither fits,
    // its combination reads byte tap rows and the plain column terms.
    // Horizontal-only rows are filtered straight from the split line where
    // pair windows fit; the general path's enlargements (windows of 16
    // columns) read signed pair rows.
    k.linear.prepareWindows = PreparePairOrColumnWindows;
    k.linear.prepareQuads = PrepareQuadWindows;
    k.linear.prepareIndexed = PrepareIndexedBytes;
    k.cubic.stage = CubicStageAvx2;
    k.cubic.horizontal = CubicHorizontalAvx2;
    k.cubic.vertical = CubicVerticalAvx2;
    k.cubic.verticalStream = CubicVerticalStreamAvx2;
}

}  // namespace zant
