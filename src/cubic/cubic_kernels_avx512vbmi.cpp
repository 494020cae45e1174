// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 VBMI form of the cubic line filter; it gives the bytes of
// CubicLineScalar (cubic_kernels_scalar.cpp), that is of staging the line and
// filtering the staged line.
//
// Arithmetic: one unsigned-by-signed byte multiply-add per tap pair. With the
// samples biased to signed bytes (t - 128, one xor of the source bytes) and the
// weights as unsigned bytes (every weight lies in 0..255),
//   P = w0 (t0 - 128) + w1 (t1 - 128) = w0 t0 + w1 t1 - 128 (w0 + w1)
// lies in -32768 .. 32512 (w0 + w1 <= 256), so the saturating 16-bit sum of
// the multiply-add is exact. 128 (w0 + w1) is even, so
//   (w0 t0 + w1 t1) >> 1 = (P >> 1) + 64 (w0 + w1)    (arithmetic shift)
// and, as the four weights of a column sum to 256,
//   h = (P01 >> 1) + (P23 >> 1) + 16384,
// which lies in 0 .. 32640. One register holds the tap pairs of 32 columns,
// and no pack follows the arithmetic.
//
// Taps. A block of 32 columns reads the 128 source bytes from its window
// start: two loads serve the three planes. The window starts at an even pixel
// s (byte 2 s, a multiple of 4) and covers pixels s .. s+63, so tap t of
// column c (pixel p = c - 1 + t) is, in the window,
//   Y at byte y = 2 (p - s),   U at (y & ~3) | 1,   V at (y & ~3) | 3,
// and y of tap t is y of tap 0 plus 2 t. The block holds, per column, the Y
// bytes of its two tap pairs side by side in one 16-bit word; the U and V
// bytes follow by one bit operation, and a two-source byte permute gathers
// 32 tap pairs.
#include <immintrin.h>

#include <cstring>

#include "cubic/cubic_kernels_avx512vbmi.h"
#include "cubic/cubic_tables.h"

namespace zant {

namespace {

// Prepared columns, one block per 32 columns j .. j+31 (the last one padded
// with columns of weight 0, whose h is never stored):
//   offset   0: weights w0 w1 of column k at bytes 2k, 2k+1     64: w2 w3
//          128: window bytes of Y taps 0, 1 of column k at 2k, 2k+1
//          192: of Y taps 2, 3
//          256: the window's first byte in the line (int32)
constexpr size_t kWeights01 = 0, kWeights23 = 64, kTaps01 = 128, kTaps23 = 192, kBase = 256, kBlockBytes = 320;
constexpr int32_t kColumns = 32;
constexpr int32_t kWindowPixels = 64;
// h = (P01 >> 1) + (P23 >> 1) + kBias: 64 times the weight sum.
constexpr int16_t kBias = 64 * kCubicWeightSum;

__m512i Load(const void* p) { return _mm512_loadu_si512(p); }

int32_t Blocks(int32_t count) { return (count + kColumns - 1) / kColumns; }

// std::min's instance would have external linkage (docs/design.md, "Adding an
// instruction set").
constexpr int32_t Min(int32_t a, int32_t b) { return b < a ? b : a; }

}  // namespace

uint64_t CubicLinePreparedBytesAvx512Vbmi(int32_t count)
{
    return count > 0 ? uint64_t(Blocks(count)) * kBlockBytes : 0;
}

bool CubicLinePrepareAvx512Vbmi(const CubicColumns& columns, uint8_t* out)
{
    const int32_t width = columns.inputWidth, count = columns.count;
    if (width < kWindowPixels || count <= 0) return false;
    const int32_t lastStart = (width - kWindowPixels) & ~1;  // the window stays inside the line
    auto startOf = [&](int32_t first, int32_t end) {
        int32_t low = int32_t(columns.index[first]) - 1;
        for (int32_t j = first; j < end; ++j) low = Min(low, int32_t(columns.index[j]) - 1);
        return Min(low & ~1, lastStart);
    };
    // First check that every block's taps fit its window and every column's
    // weights are bytes summing to the weight sum, then write.
    for (int32_t first = 0; first < count; first += kColumns) {
        const int32_t end = Min(count, first + kColumns);
        const int32_t s = startOf(first, end);
        for (int32_t j = first; j < end; ++j) {
            if (int32_t(columns.index[j]) - 1 < s || int32_t(columns.index[j]) + 2 >= s + kWindowPixels) return false;
            int32_t sum = 0;
            for (int t = 0; t < kCubicTaps; ++t) {
                const int16_t w = columns.weights[kCubicTaps * ptrdiff_t{j} + t];
                if (w < 0 || w > 255) return false;
                sum += w;
            }
            if (sum != kCubicWeightSum) return false;
        }
    }
    for (int32_t b = 0; b < Blocks(count); ++b) {
        uint8_t* block = out + kBlockBytes * size_t(b);
        std::memset(block, 0, kBlockBytes);
        const int32_t first = b * kColumns, end = Min(count, first + kColumns);
        const int32_t s = startOf(first, end);
        const int32_t base = 2 * s;
        std::memcpy(block + kBase, &base, sizeof base);
        for (int32_t j = first; j < end; ++j) {
            const size_t k = size_t(j - first);
            const int32_t y = 2 * (int32_t(columns.index[j]) - 1) - base;
            const int16_t* w = columns.weights + kCubicTaps * ptrdiff_t{j};
            for (int t = 0; t < kCubicTaps; ++t) {
                const size_t at = (t < 2 ? 0 : 64) + 2 * k + size_t(t % 2);
                block[kTaps01 + at] = uint8_t(y + 2 * t);
                block[kWeights01 + at] = uint8_t(w[t]);
            }
        }
    }
    return true;
}

void CubicLineAvx512Vbmi(const uint8_t* src, const CubicColumns& columns, int16_t* h, ptrdiff_t hStride)
{
    if (!columns.prepared) {
        CubicLineScalar(src, columns, h, hStride);
        return;
    }
    const __m512i pairMask = _mm512_set1_epi8(int8_t(0xfc));
    const __m512i one = _mm512_set1_epi8(1), three = _mm512_set1_epi8(3);
    const __m512i sampleBias = _mm512_set1_epi8(int8_t(0x80));
    const __m512i bias = _mm512_set1_epi16(kBias);
    const int32_t count = columns.count;
    for (int32_t j = 0; j < count; j += kColumns) {
        const uint8_t* block = columns.prepared + kBlockBytes * size_t(j / kColumns);
        int32_t base;
        std::memcpy(&base, block + kBase, sizeof base);
        const __m512i low = _mm512_xor_si512(Load(src + base), sampleBias);
        const __m512i high = _mm512_xor_si512(Load(src + base + 64), sampleBias);
        const __m512i w01 = Load(block + kWeights01), w23 = Load(block + kWeights23);
        const __m512i y01 = Load(block + kTaps01), y23 = Load(block + kTaps23);
        const int32_t rest = count - j;
        // (y & 0xfc) | c: the ternary function (A & B) | C.
        auto chroma = [&](__m512i y, __m512i c) { return _mm512_ternarylogic_epi32(y, pairMask, c, 0xea); };
        auto filter = [&](__m512i taps01, __m512i taps23) {
            const __m512i p01 = _mm512_maddubs_epi16(w01, _mm512_permutex2var_epi8(low, taps01, high));
            const __m512i p23 = _mm512_maddubs_epi16(w23, _mm512_permutex2var_epi8(low, taps23, high));
            return _mm512_add_epi16(_mm512_add_epi16(_mm512_srai_epi16(p01, 1), _mm512_srai_epi16(p23, 1)), bias);
        };
        const __m512i planes[kCubicPlanes] = {filter(y01, y23), filter(chroma(y01, one), chroma(y23, one)),
                                              filter(chroma(y01, three), chroma(y23, three))};
        // Whole blocks with plain stores, which measured a few per cent
        // faster than masked ones; the last block stores its columns only.
        for (int plane = 0; plane < kCubicPlanes; ++plane) {
            int16_t* out = h + plane * hStride + j;
            if (rest >= kColumns)
                _mm512_storeu_si512(out, planes[plane]);
            else
                _mm512_mask_storeu_epi16(out, (__mmask32(1) << rest) - 1, planes[plane]);
        }
    }
}

}  // namespace zant
