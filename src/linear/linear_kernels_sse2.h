// SPDX-License-Identifier: BSD-2-Clause
// The SSE2 forms of the bilinear kernels (every x86-64 CPU has SSE2).
// Each gives its scalar form's bytes (linear_kernels.h states the rules); the
// set's init function (kernel_set_sse2.cpp) registers them.
#pragma once

#include "linear/linear_kernels.h"

namespace zant {

// Resamples rows through byte or 16-bit taps. SourceTapsSse2 must fill the table before
// GatherTapsSse2 or GatherWordsSse2 picks from it by colIndex, while the ExpandLine functions go
// from a line to taps with no table. Byte taps then feed the Combine functions that take uint8_t
// rows, and 16-bit taps feed those that take uint16_t rows.
void SourceTapsSse2(uint8_t* table, const uint8_t* line, int32_t sourceWidth);
void GatherTapsSse2(uint8_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded);
void ExpandLineSse2(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded);
void DeriveRecordsSse2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void DerivePanoramaSse2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void CombineLinesSse2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width);
void CombinePanoramaSse2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width);
// The only count passed is padded, so colIndex needs a valid entry for the columns past the
// visible width too, and the indices must already lie inside the table.
void GatherWordsSse2(uint16_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded);
void ExpandLineWordsSse2(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded,
                         const uint8_t* ahead);
void CombineWordsSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width);
void CombinePanoramaWordsSse2(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                              uint32_t fy, int32_t padded, int32_t width);
void CombineWordPairSse2(uint8_t* dst0, uint8_t* dst1, const uint16_t* upper, const uint16_t* lower,
                         const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void HorizontalRowSse2(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pixelWeight,
                       int32_t width);
void Row720To640Sse2(uint8_t* dst, const uint8_t* src);
void Row720To704Sse2(uint8_t* dst, const uint8_t* src);
// The steps are signed, so rows can also be walked backwards through memory: with srcStep at
// -1920, row 2 starts 3840 bytes before src. Mind the argument order, source before destination,
// since two writable byte pointers passed the wrong way round still compile.
void CopyRowsSse2(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep);

}  // namespace zant
