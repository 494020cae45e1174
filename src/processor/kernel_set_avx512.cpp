// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 forms, where the CPU and its OS have AVX-512 F, BW, DQ and VL.
// This file itself is compiled for the baseline: it only takes the forms'
// addresses.
#include "processor/kernel_set.h"

#include "cubic/cubic_kernels_avx2.h"
#include "cubic/cubic_kernels_avx512.h"
#include "linear/linear_kernels_avx512.h"
#include "linear/linear_prepare.h"

namespace zant {

void InitKernelsAvx512(KernelSet& k)
{
    k.cubic.preparedBytes = CubicPreparedBytesWordWindows;
    k.cubic.prepare = CubicPrepareWordWindows;
    k.cubic.horizontal = CubicHorizontalAvx512;
    k.cubic.vertical = CubicVerticalAvx512;
    k.cubic.verticalStream = CubicVerticalStreamAvx512;
    k.linear.deriveRecords = DeriveRecordsAvx512;
    k.linear.derivePanorama = DerivePanoramaAvx512;
    k.linear.combineLines = CombineLinesAvx512;
    k.linear.combinePanorama = CombinePanoramaAvx512;
    k.linear.combineRowPair = CombineRowPairAvx512;
    k.linear.combineLinesStreaming = CombineLinesStreamingAvx512;
    k.linear.combineRowPairStreaming = CombineRowPairStreamingAvx512;
    k.linear.combinePanoramaStreaming = CombinePanoramaStreamingAvx512;
    k.linear.combinePanoramaPair = CombinePanoramaPairAvx512;
    k.linear.combinePanoramaPairStreaming = CombinePanoramaPairStreamingAvx512;
    k.linear.expandWindows = ExpandWindowsAvx512;
    k.linear.horizontalPlanes = HorizontalPlanesAvx512;
    // Its combination's split blocks read the reordered terms; horizontal-only
    // enlargements take the AVX2 set's rows from the split line through pair
    // windows, which beat the expansion and this set's tap-plane rule; the
    // reductions beyond the column windows take the AVX2 set's quad windows,
    // laid out with the reordered terms.
    k.linear.prepareWindows = PreparePairWindows;
    k.linear.prepareQuads = PrepareSplitQuadWindows;
    k.linear.prepareIndexed = PrepareSplitIndexedBytes;
}

}  // namespace zant
