// Fixed-point formats of the bilinear scaler's tables, shared by the table
// builder and the kernels.
//
//   m_pColIndex[i]   left-hand tap of output column i (a pixel number)
//   m_pRowIndex[j]   upper tap of output row j (a line number)
//   m_pPixelWeight   four-weight records, 4 * (j * A + i) .. + 3, in 256ths:
//                      w0 (r, c), w1 (r, c + 1), w2 (r + 1, c), w3 (r + 1, c + 1)
//                    or, for the horizontal-only path, weight pairs 2 * i, 2 * i + 1
//                    in 4096ths for the taps c and c + 1, one set for every row
//   m_pColWeight     panorama only: the column's pair (16 - f, f) in sixteenths
#pragma once

#include <cstdint>

namespace zant {

constexpr int kPositionBits = 16;  // 16.16 source positions of the uniform mappings
constexpr int32_t kPositionOne = 1 << kPositionBits;
constexpr uint32_t kLastFraction = 0xFFFF;  // forced on the last column and row

constexpr int kRecordBits = 8;  // four-weight records: the weights sum to 256 (panorama: 254..256)
constexpr int32_t kRecordOne = 1 << kRecordBits;

constexpr int kPairBits = 12;  // horizontal-only weight pairs: each pair sums to 4096
constexpr int32_t kPairOne = 1 << kPairBits;

}  // namespace zant
