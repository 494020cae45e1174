// AVX-512 VBMI form of the cubic line filter; it gives the bytes of
// CubicLineScalar (cubic_kernels_scalar.cpp), that is of staging the line and
// filtering the staged line.
//
// 16-bit arithmetic. Every tap t <= 255 and weight w <= 171, and the two
// weights of a pair sum to at most 256, so t0 w0 + t1 w1 <= 65280: the
// products and their sum are exact in unsigned 16-bit lanes, and halving the
// sum with a logical shift gives the rule's (t0 w0 + t1 w1) >> 1. One
// register then holds 32 columns, and no pack follows the arithmetic.
//
// Taps. A block of 32 columns reads the 128 source bytes from its window
// start: two loads serve the three planes. The window starts at an even pixel
// s (byte 2 s, a multiple of 4) and covers pixels s .. s+63, so tap t of
// column c (pixel p = c - 1 + t) is, in the window,
//   Y at byte y = 2 (p - s),   U at (y & ~3) | 1,   V at (y & ~3) | 3,
// and y of tap t is y of tap 0 plus 2 t. The block stores y of tap 0 of each
// column; the other taps come from it by one add or bit operation each, and a
// two-source byte permute with the odd bytes zeroed gives 32 taps as 16-bit
// words.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "cubic/cubic_kernels.h"

namespace zant {

namespace {

// Prepared columns, one block per 32 columns j .. j+31 (the last one padded
// with columns of weight 0, whose h is never stored):
//   offset   0: weights, 64 bytes per tap t (word k: weight t of column k)
//          256: byte 2k: y of tap 0 of column k
//          320: the window's first byte in the line (int32)
constexpr size_t kWeights = 0, kFirstTap = 256, kBase = 320, kBlockBytes = 384;
constexpr int32_t kColumns = 32;
constexpr int32_t kWindowPixels = 64;

__m512i Load(const void* p) { return _mm512_loadu_si512(p); }

int32_t Blocks(int32_t count) { return (count + kColumns - 1) / kColumns; }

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
        for (int32_t j = first; j < end; ++j) low = std::min(low, int32_t(columns.index[j]) - 1);
        return std::min(low & ~1, lastStart);
    };
    // First check that every block's taps fit its window, then write.
    for (int32_t first = 0; first < count; first += kColumns) {
        const int32_t end = std::min(count, first + kColumns);
        const int32_t s = startOf(first, end);
        for (int32_t j = first; j < end; ++j)
            if (int32_t(columns.index[j]) - 1 < s || int32_t(columns.index[j]) + 2 >= s + kWindowPixels) return false;
    }
    for (int32_t b = 0; b < Blocks(count); ++b) {
        uint8_t* block = out + kBlockBytes * size_t(b);
        std::memset(block, 0, kBlockBytes);
        const int32_t first = b * kColumns, end = std::min(count, first + kColumns);
        const int32_t s = startOf(first, end);
        const int32_t base = 2 * s;
        std::memcpy(block + kBase, &base, sizeof base);
        for (int32_t j = first; j < end; ++j) {
            const size_t k = size_t(j - first);
            block[kFirstTap + 2 * k] = uint8_t(2 * (int32_t(columns.index[j]) - 1) - base);
            for (int t = 0; t < 4; ++t)
                std::memcpy(block + kWeights + 64 * size_t(t) + 2 * k, columns.weights + 4 * ptrdiff_t{j} + t,
                            sizeof(int16_t));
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
    const __mmask64 evenBytes = 0x5555555555555555ull;
    const __m512i pairMask = _mm512_set1_epi8(int8_t(0xfc));
    const __m512i one = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2), three = _mm512_set1_epi8(3);
    const int32_t count = columns.count;
    for (int32_t j = 0; j < count; j += kColumns) {
        const uint8_t* block = columns.prepared + kBlockBytes * size_t(j / kColumns);
        int32_t base;
        std::memcpy(&base, block + kBase, sizeof base);
        const __m512i low = Load(src + base), high = Load(src + base + 64);
        const __m512i w[4] = {Load(block + kWeights), Load(block + kWeights + 64), Load(block + kWeights + 128),
                              Load(block + kWeights + 192)};
        __m512i y[4];
        y[0] = Load(block + kFirstTap);
        y[1] = _mm512_add_epi8(y[0], two);
        y[2] = _mm512_add_epi8(y[1], two);
        y[3] = _mm512_add_epi8(y[2], two);
        const int32_t rest = count - j;
        const __mmask32 store = rest >= kColumns ? ~__mmask32(0) : (__mmask32(1) << rest) - 1;
        // (y & 0xfc) | c: the ternary function (A & B) | C.
        auto chroma = [&](int t, __m512i c) { return _mm512_ternarylogic_epi32(y[t], pairMask, c, 0xea); };
        for (int plane = 0; plane < kCubicPlanes; ++plane) {
            auto tap = [&](int t) {
                const __m512i at = plane == 0 ? y[t] : chroma(t, plane == 1 ? one : three);
                return _mm512_mullo_epi16(_mm512_maskz_permutex2var_epi8(evenBytes, low, at, high), w[t]);
            };
            const __m512i left = _mm512_add_epi16(tap(0), tap(1));
            const __m512i right = _mm512_add_epi16(tap(2), tap(3));
            const __m512i sum = _mm512_add_epi16(_mm512_srli_epi16(left, 1), _mm512_srli_epi16(right, 1));
            _mm512_mask_storeu_epi16(h + plane * hStride + j, store, sum);
        }
    }
}

}  // namespace zant
