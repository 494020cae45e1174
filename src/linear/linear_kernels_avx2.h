// SPDX-License-Identifier: BSD-2-Clause
// The AVX2 forms of the bilinear kernels, chosen where the CPU has AVX2.
// Each gives its scalar form's bytes (linear_kernels.h states the rules); the
// set's init function (kernel_set_avx2.cpp) registers them.
#pragma once

#include "linear/linear_kernels.h"

namespace zant {

// These functions resample rows in stages. SplitLineAvx2 fills planes from a source line, the
// window expanders pick taps out of those planes, and the Combine functions blend an upper and a
// lower row of taps into dst by colTerms and the row fraction fy. The Horizontal functions serve
// rows that need no vertical blend, and ExpandQuadsAvx2 goes from a line to taps without planes.
// Every function returns void, so a bad size or pointer can't be reported back to the caller.
void SplitLineAvx2(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead);
void HorizontalPlanesAvx2(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                          int32_t width);
void HorizontalWindowsAvx2(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth, const PairWindow* windows,
                           int32_t padded, int32_t width);
// sourceWidth has to be the value the planes were split with, as no other argument describes their
// layout. The taps buffer needs room for padded columns, not just the visible width: functions
// that write taps or records are given padded alone, while those that write dst get width as well.
void ExpandWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                       int32_t padded);
void ExpandNarrowWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                             const ColumnWindow* windows, int32_t padded);
// SignedWindow keeps these windows apart from ColumnWindow at compile time, but the taps come out
// as plain bytes either way. From there the types no longer tell the two kinds of taps apart, so
// the caller has to carry the choice on to a CombineSigned function.
void ExpandSignedWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const SignedWindow* windows,
                             int32_t padded);
void ExpandSignedNarrowWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                                   const SignedWindow* windows, int32_t padded);
void CombineSignedAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                       int32_t padded, int32_t width);
void CombineSignedPairAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                           const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void CombineSignedStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                uint32_t fy, int32_t padded, int32_t width);
void CombineSignedPairStreamingAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                    const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded,
                                    int32_t width);
void ExpandQuadsAvx2(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                     const uint8_t* ahead);
void CombineSignedPanoramaAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                               uint32_t fy, int32_t padded, int32_t width);
void CombineSignedPanoramaStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower,
                                        const uint16_t* colTerms, uint32_t fy, int32_t padded, int32_t width);
// Takes no pixels, only column terms and one fy, so the records hold for a whole row and must be
// derived again when fy changes. In bilinear blending a tap's weight is its column weight times
// its row weight: fractions 1/4 across and 1/2 down give 3/8, 1/8, 3/8 and 1/8, which sum to 1.
void DeriveRecordsAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void DerivePanoramaAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void CombineLinesAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width);
void CombinePanoramaAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width);
void CombineRowPairAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void CombineLinesStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                               uint32_t fy, int32_t padded, int32_t width);
void CombineRowPairStreamingAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                 const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void CombinePanoramaStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                  uint32_t fy, int32_t padded, int32_t width);

}  // namespace zant
