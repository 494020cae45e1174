// SPDX-License-Identifier: BSD-2-Clause
// The AVX-512 (F, BW, DQ, VL) forms of the bilinear kernels, chosen where the CPU has AVX-512.
// Each gives its scalar form's bytes (linear_kernels.h states the rules); the
// set's init function (kernel_set_avx512.cpp) registers them.
#pragma once

#include "linear/linear_kernels.h"

namespace zant {

// Makes taps from planes and blends them into output rows; the planes must be filled before
// ExpandWindowsAvx512 runs. The Combine functions work from two rows of taps, colTerms and fy,
// while HorizontalPlanesAvx512 needs one row of taps and the column weights. The Combine functions
// take no records, so their callers need not run a Derive function first.
void HorizontalPlanesAvx512(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                            int32_t width);
void ExpandWindowsAvx512(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                         int32_t padded);
void DeriveRecordsAvx512(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void DerivePanoramaAvx512(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void CombineLinesAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                        int32_t padded, int32_t width);
void CombinePanoramaAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                           uint32_t fy, int32_t padded, int32_t width);
// Both output rows are blended from one upper and one lower row of taps, so both must fall between
// the same two source rows. At a 2x enlargement with centre-aligned sampling, output rows 1 and 2
// map to source positions 0.25 and 0.75, both between rows 0 and 1. fy0 goes with dst0 and fy1
// with dst1; swapping the fractions still compiles but gives each row the other's blend.
void CombineRowPairAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                          const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void CombineLinesStreamingAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                 uint32_t fy, int32_t padded, int32_t width);
void CombineRowPairStreamingAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                   const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void CombinePanoramaPairAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                               const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void CombinePanoramaPairStreamingAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded,
                                        int32_t width);
void CombinePanoramaStreamingAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                    uint32_t fy, int32_t padded, int32_t width);

}  // namespace zant
