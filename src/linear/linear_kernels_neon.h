// SPDX-License-Identifier: BSD-2-Clause
// The NEON forms of the bilinear kernels (every AArch64 CPU has Advanced
// SIMD). Each gives its scalar form's bytes (linear_kernels.h states the
// rules); the set's init function (kernel_set_neon.cpp) registers them.
#pragma once

#include "linear/linear_kernels.h"

namespace zant {

// Turns source rows into resampled or copied rows by several routes. Taps come either from planes
// that SplitLineNeon has filled or straight from a line through colIndex in ExpandLineNeon, and
// the Combine functions then blend two rows of them. HorizontalRowNeon and the Row720 functions go
// from source to dst with no taps buffer passed in.
void SplitLineNeon(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead);
void ExpandWindowsNeon(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                       int32_t padded);
void ExpandNarrowWindowsNeon(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                             const ColumnWindow* windows, int32_t padded);
void ExpandLineNeon(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded);
void DeriveRecordsNeon(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void DerivePanoramaNeon(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded);
void CombineLinesNeon(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width);
void CombinePanoramaNeon(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width);
void CombineRowPairNeon(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width);
void HorizontalPlanesNeon(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                          int32_t width);
void HorizontalRowNeon(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pixelWeight,
                       int32_t width);
// No width or weights are passed, so the geometry is fixed and the caller must make sure the row
// fits it. 720 to 640 reduces to 9 to 8: the source step is 1.125, and the column pattern repeats
// after 8 outputs, or 9 source pixels.
void Row720To640Neon(uint8_t* dst, const uint8_t* src);
void Row720To704Neon(uint8_t* dst, const uint8_t* src);
// The source comes first here, whereas the other kernels take their output first.
void CopyRowsNeon(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, ptrdiff_t srcStep,
                  ptrdiff_t dstStep);

}  // namespace zant
