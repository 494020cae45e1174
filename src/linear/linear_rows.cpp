// SPDX-License-Identifier: BSD-2-Clause
// Scalar forms of the general path's kernels (source taps, gathered tap rows,
// derived records, row combination) and of the horizontal-only row kernel.
#include <algorithm>

#include "linear/linear_format.h"
#include "linear/linear_kernels.h"

namespace zant {

namespace {

// Chroma rule. An output pixel whose luma taps are pixels c and c + 1 takes
// its chroma from macropixel c / 2 alone when c is even; when c is odd it
// blends macropixel (c - 1) / 2 and the next one with the luma's two weights.
// first/second are the byte offsets of those two macropixels in the row: the
// same macropixel twice for an even c, so "K(first) * wa + K(second) * wb" is
// the rule in both cases.
struct ChromaTaps {
    size_t first;
    size_t second;
};

ChromaTaps ChromaTapsOf(uint32_t c)
{
    return {4 * size_t(c >> 1), 4 * size_t((c + 1) >> 1)};
}

uint8_t Limit255(uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(v, 255)); }

// The samples a column with index c weighs on one line, by the chroma rule:
// luma at c and c + 1, chroma from the macropixels first and second.
struct ColumnSamples {
    uint16_t y[2], u[2], v[2];
};

ColumnSamples SamplesOf(const uint8_t* line, uint32_t c)
{
    const ChromaTaps t = ChromaTapsOf(c);
    return {{line[2 * size_t(c)], line[2 * size_t(c) + 2]},
            {line[t.first + 1], line[t.second + 1]},
            {line[t.first + 3], line[t.second + 3]}};
}

}  // namespace

void SourceTapsScalar(uint8_t* table, const uint8_t* line, int32_t sourceWidth)
{
    for (int32_t c = 0; c + 1 < sourceWidth; ++c) {
        const ColumnSamples s = SamplesOf(line, uint32_t(c));
        uint8_t* e = table + size_t(c) * kSourceTapBytes;
        e[kSourceTapY] = s.y[0];
        e[kSourceTapY + 1] = s.y[1];
        e[2] = e[3] = 0;
        e[kSourceTapU] = s.u[0];
        e[kSourceTapU + 1] = s.u[1];
        e[kSourceTapV] = s.v[0];
        e[kSourceTapV + 1] = s.v[1];
    }
}

namespace {

// Where column i of a tap plane lies: byte rows in column order, word rows
// with each block's even columns first (WordTapIndex).
size_t NaturalIndex(size_t i) { return i; }

template <class Tap, size_t (*At)(size_t)>
void PutSamples(Tap* taps, size_t n, size_t i, const ColumnSamples& s)
{
    const size_t at = At(i);
    taps[kTapY0 * n + at] = Tap(s.y[0]);
    taps[kTapY1 * n + at] = Tap(s.y[1]);
    taps[kTapU0 * n + at] = Tap(s.u[0]);
    taps[kTapU1 * n + at] = Tap(s.u[1]);
    taps[kTapV0 * n + at] = Tap(s.v[0]);
    taps[kTapV1 * n + at] = Tap(s.v[1]);
}

template <class Tap, size_t (*At)(size_t)>
void GatherInto(Tap* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded)
{
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = table + size_t(colIndex[i]) * kSourceTapBytes;
        const ColumnSamples s{{e[kSourceTapY], e[kSourceTapY + 1]},
                              {e[kSourceTapU], e[kSourceTapU + 1]},
                              {e[kSourceTapV], e[kSourceTapV + 1]}};
        PutSamples<Tap, At>(taps, n, i, s);
    }
}

template <class Tap, size_t (*At)(size_t)>
void ExpandInto(Tap* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded)
{
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; ++i) PutSamples<Tap, At>(taps, n, i, SamplesOf(line, colIndex[i]));
}

}  // namespace

void GatherTapsScalar(uint8_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded)
{
    GatherInto<uint8_t, NaturalIndex>(taps, table, colIndex, padded);
}

void ExpandLineScalar(uint8_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded)
{
    ExpandInto<uint8_t, NaturalIndex>(taps, line, colIndex, padded);
}

void GatherWordsScalar(uint16_t* taps, const uint8_t* table, const uint32_t* colIndex, int32_t padded)
{
    GatherInto<uint16_t, WordTapIndex>(taps, table, colIndex, padded);
}

// The scalar forms leave the prefetch out: no frame of theirs reads lines this way.
void ExpandLineWordsScalar(uint16_t* taps, const uint8_t* line, const uint32_t* colIndex, int32_t padded,
                           const uint8_t*)
{
    ExpandInto<uint16_t, WordTapIndex>(taps, line, colIndex, padded);
}

void SplitLineScalar(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t*)
{
    SplitLineFromScalar(planes, line, sourceWidth, 0);
}

void SplitLineFromScalar(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, int32_t first)
{
    const auto p = SplitPlanesOf(planes, sourceWidth);
    for (int32_t m = first / 2; m < sourceWidth / 2; ++m) {
        p.y[2 * m] = line[4 * m];
        p.u[m] = line[4 * m + 1];
        p.y[2 * m + 1] = line[4 * m + 2];
        p.v[m] = line[4 * m + 3];
    }
}

namespace {

template <int32_t Columns>
void ExpandWindowsOf(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                     int32_t padded)
{
    const size_t n = size_t(padded);
    const uint8_t* y = planes;
    const uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    const uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    for (size_t i = 0; i < n; ++i) {
        const ColumnWindow& w = windows[i / Columns];
        const size_t k = i % Columns;
        taps[kTapY0 * n + i] = y[w.lumaBase + w.luma[k]];
        taps[kTapY1 * n + i] = y[w.lumaBase + 1 + w.luma[k]];
        taps[kTapU0 * n + i] = u[w.chromaBase + w.first[k]];
        taps[kTapU1 * n + i] = u[w.chromaBase + w.second[k]];
        taps[kTapV0 * n + i] = v[w.chromaBase + w.first[k]];
        taps[kTapV1 * n + i] = v[w.chromaBase + w.second[k]];
    }
}

}  // namespace

void ExpandWindowsScalar(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                         int32_t padded)
{
    ExpandWindowsOf<kWindowColumns>(taps, planes, sourceWidth, windows, padded);
}

void ExpandNarrowWindowsScalar(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                               const ColumnWindow* windows, int32_t padded)
{
    ExpandWindowsOf<kNarrowColumns>(taps, planes, sourceWidth, windows, padded);
}

void ExpandSignedWindowsScalar(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const SignedWindow* windows,
                               int32_t padded)
{
    const size_t n = size_t(padded);
    const SplitPlanes<const uint8_t> p = SplitPlanesOf(planes, sourceWidth);
    for (size_t i = 0; i < n; ++i) {
        const SignedWindow& w = windows[i / kWindowColumns];
        const size_t k = i % kWindowColumns, half = k / kNarrowColumns;
        for (size_t j = 0; j < 2; ++j) {
            const uint8_t luma = p.y[w.lumaBase[half] + w.luma[2 * k + j]];
            const uint8_t u = p.u[w.chromaBase[half] + w.chroma[2 * k + j]];
            const uint8_t v = p.v[w.chromaBase[half] + w.chroma[2 * k + j]];
            taps[SignedTapIndex(kTapY0, i, n) + j] = uint8_t(luma ^ kSignedTapBias);
            taps[SignedTapIndex(kTapU0, i, n) + j] = uint8_t(u ^ kSignedTapBias);
            taps[SignedTapIndex(kTapV0, i, n) + j] = uint8_t(v ^ kSignedTapBias);
        }
    }
}

namespace {

// Sample run t of column i of a packed line: column k of a block takes its
// taps from its group's window at the bytes its luma byte gives
// (PackedWindow); the builder placed every one of them inside the line.
uint8_t PackedTap(const uint8_t* line, const PackedWindow* windows, int32_t groups, int32_t t, size_t i)
{
    const PackedWindow& w = windows[i / kPackedColumns];
    const size_t k = i % kPackedColumns;
    const uint8_t* window = line + w.base[k / size_t(kPackedColumns / groups)];
    const uint32_t y = w.luma[k] + (t % 2 == 0 ? 0u : 2u);  // Y(c) or Y(c + 1), the first or second macropixel
    return window[t < kTapU0 ? y : (y & ~3u) | (t < kTapV0 ? 1u : 3u)];
}

}  // namespace

void ExpandPackedScalar(uint8_t* taps, const uint8_t* line, int32_t, const PackedWindow* windows, int32_t groups,
                        int32_t padded, const uint8_t*)
{
    const size_t n = size_t(padded);
    for (int32_t t = 0; t < kTapRuns; ++t)
        for (size_t i = 0; i < n; ++i) taps[size_t(t) * n + i] = PackedTap(line, windows, groups, t, i);
}

void ExpandQuadsScalar(uint8_t* taps, const uint8_t* line, const QuadWindows* windows, int32_t padded, const uint8_t*)
{
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; ++i) {
        const QuadWindows& w = windows[i / kColumnBlock];
        const size_t k = i % kColumnBlock / kQuadColumns, j = i % kQuadColumns;
        const uint8_t* const window = line + w.base[k];
        const uint8_t* const o = w.offsets[k];
        // Four offsets each of Y(c), Y(c + 1), U(first), U(second); V 2 bytes after U.
        taps[kTapY0 * n + i] = window[o[j]];
        taps[kTapY1 * n + i] = window[o[kQuadColumns + j]];
        taps[kTapU0 * n + i] = window[o[2 * kQuadColumns + j]];
        taps[kTapU1 * n + i] = window[o[3 * kQuadColumns + j]];
        taps[kTapV0 * n + i] = window[o[2 * kQuadColumns + j] + 2];
        taps[kTapV1 * n + i] = window[o[3 * kQuadColumns + j] + 2];
    }
}

namespace {

Record BilinearRecordOf(const uint16_t* colTerms, size_t, size_t i, uint32_t fy)
{
    return BilinearRecord(colTerms[i], fy);
}

Record PanoramaRecordOf(const uint16_t* colTerms, size_t n, size_t i, uint32_t fy)
{
    return PanoramaRecord(colTerms[kTermLeft * n + i] >> kPanoramaBits, colTerms[kTermRight * n + i] >> kPanoramaBits,
                          fy);
}

template <Record (*RecordOf)(const uint16_t*, size_t, size_t, uint32_t)>
void DeriveRow(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; ++i) {
        const Record r = RecordOf(colTerms, n, i, fy);
        for (size_t k = 0; k < size_t(kRecordRuns); ++k) records[k * n + i] = r.w[k];
    }
}

// Per output pixel x with taps c, c + 1 on lines r (upper) and r + 1 (lower)
// and record (w0, w1, w2, w3) in 256ths:
//   S0 = Y(r, c) w0 + Y(r, c + 1) w1          S1 = Y(r + 1, c) w2 + Y(r + 1, c + 1) w3
//   Y_out(x) = (S0 / 2 + S1 / 2) >> 7
//   P0 = K(r, first) w0 + K(r, second) w1     P1 = K(r + 1, first) w2 + K(r + 1, second) w3
//   T_K(x) = P0 / 4 + P1 / 4
// and per output macropixel K_out = (T_K(i) + T_K(i + 1)) >> 7, for K = U, V.
// The samples come from the tap rows of lines r and r + 1, the record from the
// rule. Every division truncates and no rounding term is added. With weights
// summing to at most 256 every S and P is below 65536 and every sum of terms
// below 32768, which is what lets the SIMD forms run the whole rule in 16-bit
// lanes; the limit to 255 never changes a result.
// The tap rows are byte rows or word rows (Tap, At: see PutSamples), or
// signed pair rows (Sample).
template <class Tap, size_t (*At)(size_t)>
uint32_t PlanarSample(const Tap* taps, int32_t t, size_t i, size_t n)
{
    return taps[size_t(t) * n + At(i)];
}
uint32_t SignedSample(const uint8_t* taps, int32_t t, size_t i, size_t n)
{
    return uint32_t(taps[SignedTapIndex(t, i, n)] ^ kSignedTapBias);
}

template <Record (*RecordOf)(const uint16_t*, size_t, size_t, uint32_t), class Tap = uint8_t,
          size_t (*At)(size_t) = NaturalIndex, uint32_t (*Sample)(const Tap*, int32_t, size_t, size_t) = PlanarSample<Tap, At>>
void CombineRow(uint8_t* dst, const Tap* upper, const Tap* lower, const uint16_t* colTerms, uint32_t fy,
                int32_t padded, int32_t width)
{
    const size_t n = size_t(padded);
    for (int32_t i = 0; i < width; i += 2) {
        uint32_t y[2];
        uint32_t tu = 0, tv = 0;
        for (int32_t x = 0; x < 2; ++x) {
            const size_t at = size_t(i + x);
            const Record r = RecordOf(colTerms, n, at, fy);
            const uint32_t w0 = r.w[0], w1 = r.w[1], w2 = r.w[2], w3 = r.w[3];
            // Plane pair (t, t + 1) of line r weighed by (w0, w1), of line r + 1 by (w2, w3).
            const auto p0 = [&](int32_t t) { return Sample(upper, t, at, n) * w0 + Sample(upper, t + 1, at, n) * w1; };
            const auto p1 = [&](int32_t t) { return Sample(lower, t, at, n) * w2 + Sample(lower, t + 1, at, n) * w3; };
            y[x] = (p0(kTapY0) / 2 + p1(kTapY0) / 2) >> 7;
            tu += p0(kTapU0) / 4 + p1(kTapU0) / 4;
            tv += p0(kTapV0) / 4 + p1(kTapV0) / 4;
        }
        uint8_t* out = dst + 2 * size_t(i);
        out[0] = Limit255(y[0]);
        out[1] = Limit255(tu >> 7);
        out[2] = Limit255(y[1]);
        out[3] = Limit255(tv >> 7);
    }
}

}  // namespace

void DeriveRecordsScalar(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    DeriveRow<BilinearRecordOf>(records, colTerms, fy, padded);
}

void DerivePanoramaScalar(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    DeriveRow<PanoramaRecordOf>(records, colTerms, fy, padded);
}

void CombineLinesScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                        int32_t padded, int32_t width)
{
    CombineRow<BilinearRecordOf>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineSignedScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<BilinearRecordOf, uint8_t, NaturalIndex, SignedSample>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineSignedPanoramaScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                 uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<PanoramaRecordOf, uint8_t, NaturalIndex, SignedSample>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaScalar(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                           uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<PanoramaRecordOf>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineWordsScalar(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                        uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<BilinearRecordOf, uint16_t, WordTapIndex>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaWordsScalar(uint8_t* dst, const uint16_t* upper, const uint16_t* lower, const uint16_t* colTerms,
                                uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<PanoramaRecordOf, uint16_t, WordTapIndex>(dst, upper, lower, colTerms, fy, padded, width);
}

// Per output pixel x with taps c, c + 1 of one line and pair (a0, a1) in
// 4096ths (a0 + a1 = 4096):
//   Y_out(x) = (Y(c) a0 + Y(c + 1) a1 + 2048) >> 12
//   K_x = K(c / 2) for an even c, else (K(first) a0 + K(second) a1 + 2048) >> 12
// and per output macropixel K_out = (K_i + K_(i+1) + 1) >> 1, for K = U, V.
void HorizontalRowScalar(uint8_t* dst, const uint8_t* src, const uint32_t* colIndex, const uint16_t* pixelWeight,
                         int32_t width)
{
    constexpr uint32_t half = kPairOne / 2;
    for (int32_t i = 0; i < width; i += 2) {
        uint32_t y[2], u[2], v[2];
        for (int32_t x = 0; x < 2; ++x) {
            const uint32_t c = colIndex[i + x];
            const uint32_t a0 = pixelWeight[2 * size_t(i + x)];
            const uint32_t a1 = pixelWeight[2 * size_t(i + x) + 1];
            const uint8_t* p = src + 2 * size_t(c);
            y[x] = (p[0] * a0 + p[2] * a1 + half) >> kPairBits;
            const ChromaTaps t = ChromaTapsOf(c);
            if ((c & 1) == 0) {
                u[x] = src[t.first + 1];
                v[x] = src[t.first + 3];
            } else {
                u[x] = (src[t.first + 1] * a0 + src[t.second + 1] * a1 + half) >> kPairBits;
                v[x] = (src[t.first + 3] * a0 + src[t.second + 3] * a1 + half) >> kPairBits;
            }
        }
        uint8_t* out = dst + 2 * size_t(i);
        out[0] = Limit255(y[0]);
        out[1] = Limit255((u[0] + u[1] + 1) >> 1);
        out[2] = Limit255(y[1]);
        out[3] = Limit255((v[0] + v[1] + 1) >> 1);
    }
}

namespace {

// The horizontal rule on a row's taps, tap(t, i) giving sample run t of column
// i and rightWeight(i) its a1.
template <class Tap, class RightWeight>
void HorizontalRowOfTaps(uint8_t* dst, Tap tap, RightWeight rightWeight, int32_t width)
{
    constexpr uint32_t half = kPairOne / 2;
    for (int32_t i = 0; i < width; i += 2) {
        uint32_t y[2], u[2], v[2];
        for (int32_t x = 0; x < 2; ++x) {
            const size_t at = size_t(i + x);
            const uint32_t a1 = rightWeight(at), a0 = uint32_t(kPairOne) - a1;
            // An even c has U(first) = U(second): the blend gives the sample itself, as the rule takes it.
            const auto blend = [&](int32_t t) { return (tap(t, at) * a0 + tap(t + 1, at) * a1 + half) >> kPairBits; };
            y[x] = blend(kTapY0);
            u[x] = blend(kTapU0);
            v[x] = blend(kTapV0);
        }
        uint8_t* out = dst + 2 * size_t(i);
        out[0] = Limit255(y[0]);
        out[1] = Limit255((u[0] + u[1] + 1) >> 1);
        out[2] = Limit255(y[1]);
        out[3] = Limit255((v[0] + v[1] + 1) >> 1);
    }
}

}  // namespace

void HorizontalPlanesScalar(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                            int32_t width)
{
    const size_t n = size_t(padded);
    HorizontalRowOfTaps(
        dst, [&](int32_t t, size_t i) -> uint32_t { return taps[size_t(t) * n + i]; },
        [&](size_t i) -> uint32_t { return rightWeights[i]; }, width);
}

void HorizontalPackedScalar(uint8_t* dst, const uint8_t* line, int32_t, const PackedWindow* windows, int32_t groups,
                            const uint16_t* rightWeights, int32_t, int32_t width)
{
    HorizontalRowOfTaps(
        dst, [&](int32_t t, size_t i) -> uint32_t { return PackedTap(line, windows, groups, t, i); },
        [&](size_t i) -> uint32_t { return rightWeights[i]; }, width);
}

// Column i of a block is word i / 2 of its parity's masks (PairWindow); run t
// is the first (even t) or the second sample of its kind.
void HorizontalWindowsScalar(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth, const PairWindow* windows,
                             int32_t, int32_t width)
{
    const auto p = SplitPlanesOf(planes, sourceWidth);
    const auto tap = [&](int32_t t, size_t i) -> uint32_t {
        const PairWindow& w = windows[i / kWindowColumns];
        const size_t k = i % kWindowColumns, parity = k % 2, byte = k / 2 * 2 + size_t(t % 2);
        if (t < kTapU0) return p.y[w.lumaBase + w.luma[parity][byte]];
        return (t < kTapV0 ? p.u : p.v)[w.chromaBase + w.chroma[parity][byte]];
    };
    const auto rightWeight = [&](size_t i) -> uint32_t {
        const size_t k = i % kWindowColumns;
        return windows[i / kWindowColumns].rightWeight[k % 2][k / 2];
    };
    HorizontalRowOfTaps(dst, tap, rightWeight, width);
}

}  // namespace zant
