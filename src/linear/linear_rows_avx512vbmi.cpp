// AVX-512 VBMI form of the packed-line expansion; the bytes of
// ExpandPackedScalar (linear_rows.cpp), which are the gathered tap row's.
//
// Per block of 64 columns and group, the group's window is two 64-byte loads
// of the line, and each tap run is one two-source byte permute of them with
// the run's window bytes as indices (only their low 7 bits count): the luma
// bytes of the block, and from them by one add or bit operation each the
// other runs' bytes (PackedWindow). A block of several groups takes each
// group's lanes from that group's permutes by a byte blend. A last block of
// 32 columns (padded is a multiple of 32) is stored under a mask.
#include <immintrin.h>

#include "linear/linear_kernels.h"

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

template <int32_t Groups, bool Whole>
void ExpandPacked(uint8_t* taps, const uint8_t* line, int32_t lineBytes, const PackedWindow* windows, int32_t padded)
{
    const size_t n = size_t(padded);
    const __m512i two = _mm512_set1_epi8(2), pairMask = _mm512_set1_epi8(int8_t(0xfc));
    const __m512i one = _mm512_set1_epi8(1), three = _mm512_set1_epi8(3);
    constexpr int32_t groupColumns = kPackedColumns / Groups;
    const auto block = [&](size_t i, const PackedWindow& w, __mmask64 bytes) {
        const __m512i y0 = _mm512_loadu_si512(w.luma), y1 = _mm512_add_epi8(y0, two);
        // (y & 0xfc) | c: the ternary function (A & B) | C.
        const auto chroma = [&](__m512i y, __m512i c) { return _mm512_ternarylogic_epi32(y, pairMask, c, 0xea); };
        const __m512i index[kTapRuns] = {y0, y1, chroma(y0, one), chroma(y1, one), chroma(y0, three), chroma(y1, three)};
        __m512i run[kTapRuns];
        for (int32_t g = 0; g < Groups; ++g) {
            const Window win = LoadWindow<Whole>(line + w.base[g], lineBytes);
            constexpr uint64_t groupLanes = Groups == 1 ? ~uint64_t{0} : (uint64_t{1} << groupColumns) - 1;
            const __mmask64 lanes = __mmask64(groupLanes << (g * groupColumns));
            for (int32_t t = 0; t < kTapRuns; ++t) {
                const __m512i taken = _mm512_permutex2var_epi8(win.low, index[t], win.high);
                run[t] = g == 0 ? taken : _mm512_mask_blend_epi8(lanes, run[t], taken);
            }
        }
        for (int32_t t = 0; t < kTapRuns; ++t) _mm512_mask_storeu_epi8(taps + t * n + i, bytes, run[t]);
    };
    size_t i = 0;
    for (; i + kPackedColumns <= n; i += kPackedColumns, ++windows) block(i, *windows, ~__mmask64{0});
    if (i < n) block(i, *windows, __mmask64{0xFFFFFFFF});
}

template <int32_t Groups>
void ExpandPackedFor(uint8_t* taps, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                     int32_t padded)
{
    const int32_t lineBytes = 2 * sourceWidth;
    if (lineBytes >= kPackedWindowBytes)
        ExpandPacked<Groups, true>(taps, line, lineBytes, windows, padded);
    else
        ExpandPacked<Groups, false>(taps, line, lineBytes, windows, padded);
}

}  // namespace

void ExpandPackedAvx512Vbmi(uint8_t* taps, const uint8_t* line, int32_t sourceWidth, const PackedWindow* windows,
                            int32_t groups, int32_t padded)
{
    switch (groups) {
    case 1: ExpandPackedFor<1>(taps, line, sourceWidth, windows, padded); return;
    case 2: ExpandPackedFor<2>(taps, line, sourceWidth, windows, padded); return;
    default: ExpandPackedFor<4>(taps, line, sourceWidth, windows, padded); return;
    }
}

}  // namespace zant
