// SPDX-License-Identifier: BSD-2-Clause
// The SSSE3/SSE4.1 forms of the bilinear kernels, chosen where the CPU has
// both. Each gives its scalar form's bytes (linear_kernels.h states the
// rules); the set's init function (kernel_set_sse41.cpp) registers them.
#pragma once

#include "linear/linear_kernels.h"

namespace zant {

void SplitLineSse41(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead);
// One window serves kWindowColumns output columns; Y(c + 1) reuses the offset of Y(c) from a base
// one byte higher.
void ExpandWindowsSse41(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                        int32_t padded);
// Here windows holds one entry per kNarrowColumns columns, so pairing it with full windows would
// misindex the blocks.
void ExpandNarrowWindowsSse41(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                              const ColumnWindow* windows, int32_t padded);
// The a1 weights come from the windows themselves, so no separate weight table is passed.
void HorizontalWindowsSse41(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth, const PairWindow* windows,
                            int32_t padded, int32_t width);
void ExpandQuadsSse41(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded,
                      const uint8_t* ahead);
// With a1 = 1024, lumas 100 and 200 give (100 * 3072 + 200 * 1024 + 2048) >> 12 = 125.
void HorizontalPlanesSse41(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                           int32_t width);
void DeriveRecordsSse41(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
// Reads both planes of colTerms, 2 * padded entries, and shifts each down by kPanoramaBits first.
void DerivePanoramaSse41(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
// Truncates throughout: four weights of 64 on samples of 100 give (12800 / 2 + 12800 / 2) >> 7 =
// 100.
void CombineLinesSse41(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                       uint32_t fy, int32_t padded, int32_t width);
void CombinePanoramaSse41(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                          uint32_t fy, int32_t padded, int32_t width);
// Both output rows share one pair of tap lines and differ only in their row fraction.
void CombineRowPairSse41(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                         const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);

}  // namespace zant
