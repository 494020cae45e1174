// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 VBMI forms of the packed-line expansion and of the horizontal-only
// rule on a packed line; the bytes of ExpandPackedScalar and
// HorizontalPackedScalar (linear_rows.cpp), which are the gathered tap row's
// and the horizontal rule's on it.
//
// Per block of 64 columns and group, the group's window is two 64-byte loads
// of the line, and each tap run is one two-source byte permute of them with
// the run's window bytes as indices (only their low 7 bits count): the luma
// bytes of the block, and from them by one add or bit operation each the
// other runs' bytes (PackedWindow). A block of several groups takes each
// group's lanes from that group's permutes by a byte blend.
#include <immintrin.h>

#include <cstddef>

#include "common/line_prefetch.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels_avx512vbmi.h"

namespace zant {

namespace {

// The window of kPackedWindowBytes bytes from `at`, both halves; a line
// shorter than the window is read under a mask of its bytes (base 0), so no
// byte past it is touched.
struct Window {
    __m512i low, high;
};

template <bool Whole>
inline Window LoadWindow(const uint8_t* at, int32_t lineBytes)
{
    if constexpr (Whole) {
        return {_mm512_loadu_si512(at), _mm512_loadu_si512(at + 64)};
    } else {
        const auto mask = [&](int32_t from) {
            const int32_t count = lineBytes - from;
            return count <= 0 ? __mmask64{0} : count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
        };
        return {_mm512_maskz_loadu_epi8(mask(0), at), _mm512_maskz_loadu_epi8(mask(64), at + 64)};
    }
}

// The six runs' window bytes of the columns whose luma bytes y holds:
// Y(c), Y(c + 1), then (y & ~3) | 1 and | 3 of both for U and V.
inline void RunIndices(__m512i y, __m512i* index)
{
    const __m512i pairMask = _mm512_set1_epi8(int8_t(0xfc));
    // (y & 0xfc) | c: the ternary function (A & B) | C.
    const auto chroma = [&](__m512i at, int8_t c) { return _mm512_ternarylogic_epi32(at, pairMask, _mm512_set1_epi8(c), 0xea); };
    const __m512i y1 = _mm512_add_epi8(y, _mm512_set1_epi8(2));
    index[kTapY0] = y;
    index[kTapY1] = y1;
    index[kTapU0] = chroma(y, 1);
    index[kTapU1] = chroma(y1, 1);
    index[kTapV0] = chroma(y, 3);
    index[kTapV1] = chroma(y1, 3);
}

// The runs of one block: run r is the permute of each group's window by
// index[r], its bytes outside `kept` zeroed.
template <int32_t Groups, bool Whole, int32_t Runs>
inline void TakeRuns(__m512i* run, const __m512i* index, const PackedWindow& w, const uint8_t* line,
                     int32_t lineBytes, __mmask64 kept)
{
    constexpr int32_t groupColumns = kPackedColumns / Groups;
    for (int32_t g = 0; g < Groups; ++g) {
        const Window win = LoadWindow<Whole>(line + w.base[g], lineBytes);
        constexpr uint64_t groupLanes = Groups == 1 ? ~uint64_t{0} : (uint64_t{1} << groupColumns) - 1;
        const __mmask64 lanes = __mmask64(groupLanes << (g * groupColumns));
        for (int32_t r = 0; r < Runs; ++r) {
            const __m512i taken = _mm512_maskz_permutex2var_epi8(kept, win.low, index[r], win.high);
            run[r] = g == 0 ? taken : _mm512_mask_blend_epi8(lanes, run[r], taken);
        }
    }
}

// A last block of 32 columns (padded is a multiple of 32) is stored under a
// mask. The line ahead is prefetched up to the end of each block's last
// window (the windows' bases rise with the columns).
template <int32_t Groups, bool Whole>
void ExpandPacked(uint8_t* taps, const uint8_t* line, int32_t lineBytes, const PackedWindow* windows, int32_t padded,
                  const uint8_t* ahead)
{
    const size_t n = size_t(padded);
    size_t fetched = 0;
    for (size_t i = 0; i < n; i += kPackedColumns, ++windows) {
        const size_t read = size_t(windows->base[Groups - 1]) + kPackedWindowBytes;
        PrefetchAlong(ahead, fetched, read < size_t(lineBytes) ? read : size_t(lineBytes));
        __m512i index[kTapRuns], run[kTapRuns];
        RunIndices(_mm512_loadu_si512(windows->luma), index);
        TakeRuns<Groups, Whole, kTapRuns>(run, index, *windows, line, lineBytes, ~__mmask64{0});
        const __mmask64 bytes = i + kPackedColumns <= n ? ~__mmask64{0} : __mmask64{0xFFFFFFFF};
        for (int32_t t = 0; t < kTapRuns; ++t) _mm512_mask_storeu_epi8(taps + t * n + i, bytes, run[t]);
    }
}

// The horizontal rule on 64 columns with the even columns (E, word lane k:
// column 2k) and the odd ones (O) in separate registers, taken as 16-bit
// words straight by the permutes (odd bytes zeroed; O's luma bytes are the
// block's odd bytes moved down). With d = K(second) - K(first) in -255 .. 255
// and a1 <= 4096,
//   (K(first) a0 + K(second) a1 + 2048) >> 12 = K(first) + ((d a1 + 2048) >> 12)
//                                             = K(first) + ((8 d a1 + 2^14) >> 15),
// which is one rounding high multiply of 8 d by a1, exact in 16 bits. A
// macropixel's chroma (K_2k + K_2k+1 + 1) >> 1 is then the unsigned average of
// its E and O words, and every value stays within 0 .. 255.
//
// The streaming form (Stream) writes each whole 64-byte line of a row that
// starts on a line boundary with a non-temporal store, and a last partial
// line ordinarily; a row that starts elsewhere is stored ordinarily
// throughout, so no ordinary store touches a streamed line.
template <int32_t Groups, bool Whole, bool Stream = false>
void HorizontalPacked(uint8_t* dst, const uint8_t* line, int32_t lineBytes, const PackedWindow* windows,
                      const uint16_t* rightWeights, int32_t padded, int32_t width)
{
    alignas(64) static constexpr uint16_t kWords[4][32] = {
        // even and odd columns of two registers of weights
        {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
         32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62},
        {1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31,
         33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63},
        // the output words Y(2k) | U(k) << 8 and Y(2k + 1) | V(k) << 8 of macropixels 0 .. 15, then 16 .. 31
        {0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39,
         8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47},
        {16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55,
         24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63}};
    const __m512i even = _mm512_load_si512(kWords[0]), odd = _mm512_load_si512(kWords[1]);
    const __m512i first = _mm512_load_si512(kWords[2]), second = _mm512_load_si512(kWords[3]);
    const __mmask64 evenBytes = 0x5555555555555555ull;
    for (int32_t i = 0; i < width; i += kPackedColumns, ++windows) {
        const __m512i y = _mm512_loadu_si512(windows->luma);
        __m512i index[2 * kTapRuns], run[2 * kTapRuns];
        RunIndices(y, index);
        RunIndices(_mm512_srli_epi16(y, 8), index + kTapRuns);
        TakeRuns<Groups, Whole, 2 * kTapRuns>(run, index, *windows, line, lineBytes, evenBytes);
        const __m512i a = _mm512_loadu_si512(rightWeights + i);
        const __m512i b = i + kPackedColumns <= padded ? _mm512_loadu_si512(rightWeights + i + 32)
                                                       : _mm512_setzero_si512();
        const __m512i weight[2] = {_mm512_permutex2var_epi16(a, even, b), _mm512_permutex2var_epi16(a, odd, b)};
        const auto blend = [&](int32_t parity, int32_t t) {
            const __m512i k0 = run[parity * kTapRuns + t], k1 = run[parity * kTapRuns + t + 1];
            return _mm512_add_epi16(k0, _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(k1, k0), 3), weight[parity]));
        };
        const __m512i u = _mm512_avg_epu16(blend(0, kTapU0), blend(1, kTapU0));
        const __m512i v = _mm512_avg_epu16(blend(0, kTapV0), blend(1, kTapV0));
        const __m512i lo = _mm512_or_si512(blend(0, kTapY0), _mm512_slli_epi16(u, 8));
        const __m512i hi = _mm512_or_si512(blend(1, kTapY0), _mm512_slli_epi16(v, 8));
        uint8_t* out = dst + 2 * size_t(i);
        const int32_t bytes = 2 * (width - i);
        const auto mask = [](int32_t count) {
            return count <= 0 ? __mmask64{0} : count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
        };
        const auto store = [&](uint8_t* at, int32_t count, __m512i bytesOut) {
            if (Stream && count >= 64)
                _mm512_stream_si512(reinterpret_cast<__m512i*>(at), bytesOut);
            else
                _mm512_mask_storeu_epi8(at, mask(count), bytesOut);
        };
        store(out, bytes, _mm512_permutex2var_epi16(lo, first, hi));
        store(out + 64, bytes - 64, _mm512_permutex2var_epi16(lo, second, hi));
    }
}

// One group count's form, on whole windows or, for a line shorter than a
// window, masked ones.
template <template <int32_t, bool> class Form, class... Args>
void ForGroups(int32_t groups, int32_t sourceWidth, Args... args)
{
    const int32_t lineBytes = 2 * sourceWidth;
    const bool whole = lineBytes >= kPackedWindowBytes;
    switch (groups) {
    case 1: whole ? Form<1, true>::Run(lineBytes, args...) : Form<1, false>::Run(lineBytes, args...); return;
    case 2: whole ? Form<2, true>::Run(lineBytes, args...) : Form<2, false>::Run(lineBytes, args...); return;
    default: whole ? Form<4, true>::Run(lineBytes, args...) : Form<4, false>::Run(lineBytes, args...); return;
    }
}

template <int32_t Groups, bool Whole>
struct ExpandWith {
    static void Run(int32_t lineBytes, uint8_t* taps, const uint8_t* line, const PackedWindow* windows, int32_t padded,
                    const uint8_t* ahead)
    {
        ExpandPacked<Groups, Whole>(taps, line, lineBytes, windows, padded, ahead);
    }
};

template <int32_t Groups, bool Whole>
struct HorizontalWith {
    static void Run(int32_t lineBytes, uint8_t* dst, const uint8_t* line, const PackedWindow* windows,
                    const uint16_t* rightWeights, int32_t padded, int32_t width)
    {
        HorizontalPacked<Groups, Whole>(dst, line, lineBytes, windows, rightWeights, padded, width);
    }
};

template <int32_t Groups, bool Whole>
struct HorizontalStreamingWith {
    static void Run(int32_t lineBytes, uint8_t* dst, const uint8_t* line, const PackedWindow* windows,
                    const uint16_t* rightWeights, int32_t padded, int32_t width)
    {
        HorizontalPacked<Groups, Whole, true>(dst, line, lineBytes, windows, rightWeights, padded, width);
    }
};

}  // namespace

void ExpandPackedAvx512Vbmi(uint8_t* taps, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                            int32_t groups, int32_t padded, const uint8_t* ahead)
{
    ForGroups<ExpandWith>(groups, sourceWidth, taps, line, windows, padded, ahead);
}

void HorizontalPackedAvx512Vbmi(uint8_t* dst, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                                int32_t groups, const uint16_t* rightWeights, int32_t padded, int32_t width)
{
    ForGroups<HorizontalWith>(groups, sourceWidth, dst, line, windows, rightWeights, padded, width);
}

void HorizontalPackedStreamingAvx512Vbmi(uint8_t* dst, const uint8_t* line, int32_t sourceWidth,
                                         const PackedWindow* windows, int32_t groups, const uint16_t* rightWeights,
                                         int32_t padded, int32_t width)
{
    if (StreamHeadColumns(dst) == 0)
        ForGroups<HorizontalStreamingWith>(groups, sourceWidth, dst, line, windows, rightWeights, padded, width);
    else
        ForGroups<HorizontalWith>(groups, sourceWidth, dst, line, windows, rightWeights, padded, width);
}

}  // namespace zant
