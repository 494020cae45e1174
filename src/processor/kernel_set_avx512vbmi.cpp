// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 VBMI forms, where the CPU has VBMI besides every set before it.
// This file itself is compiled for the baseline: it only takes the forms'
// addresses.
#include "processor/kernel_set.h"

#include "cubic/cubic_kernels_avx512vbmi.h"
#include "linear/linear_kernels_avx512vbmi.h"
#include "linear/linear_prepare.h"

namespace zant {

void InitKernelsAvx512Vbmi(KernelSet& k)
{
    k.cubic.linePreparedBytes = CubicLinePreparedBytesAvx512Vbmi;
    k.cubic.linePrepare = CubicLinePrepareAvx512Vbmi;
    k.cubic.line = CubicLineAvx512Vbmi;
    k.linear.expandPacked = ExpandPackedAvx512Vbmi;
    k.linear.horizontalPacked = HorizontalPackedAvx512Vbmi;
    k.linear.horizontalPackedStreaming = HorizontalPackedStreamingAvx512Vbmi;
    // The packed-line forms beat the split line and its windows wherever the
    // packed windows fit; the AVX-512 combination reads the reordered terms.
    k.linear.preparePacked = PrepareSplitPackedWindows;
}

}  // namespace zant
