// SPDX-License-Identifier: BSD-2-Clause
// AVX2 forms of the general path's kernels and of the horizontal rule on tap
// planes; the same bytes as their scalar forms in linear_rows.cpp. The
// derived records, the row combination of the rows whose weights do not all
// fit a byte (in widened blocks of 16 columns) and the horizontal rule are the
// shared bodies of linear_rows_simd.h on AVX2; the byte multiply-add
// combination of the other rows (BytePairs), the line split, the window
// shuffles and the streaming combination's head and tail are AVX2's own. This file alone is compiled for AVX2, and its
// kernels are chosen only when the CPU and the OS support it.
#include <immintrin.h>


#include "common/line_prefetch.h"
#include "common/output_stores.h"
#include "common/simd_avx2.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels_avx2.h"
#include "linear/linear_rows_simd.h"

namespace zant {

namespace {

using Rules = LinearSimd<Avx2>;
// The combination in widened blocks of 16 columns.
using Block = Rules::Widened;
using Plain = Rules::Combination<Block>;
using Rows = Rules::Combines<Plain>;

// Byte multiply-add form (BytePairs), 32 columns, for the rows whose weights
// all fit a byte: 256 <= fy <= 0xFF00 (ServesBytes). Each weight of
// such a row is at most 255: w3 and w2 round at most hi(0xFFFF * 0xFF00) =
// 65279 and w1 at most hi(0xFFFF * (0x10000 - 0x100)), which round to 255;
// and w0 = 256 - w1 - w2 - w3 is 256 only where w2 = w3 = 0, which these rows
// never give: hi(fx fy) + hi(gx fy) >= fy - 1 >= 255 (gx the complement
// term, 0xFFFF at fx = 0), so one of the two is at least 128 and rounds to 1
// or more. With the samples biased to signed bytes s' = s - 128 (a flip of
// the high bit), vpmaddubsw forms a line's part of a column,
// p' = w0 a' + w1 b' (or w2 c' + w3 d'), exactly in signed 16 bits:
// |p'| <= 128 (w0 + w1) <= 32768, and -32768 is a value, so it never
// saturates. As p = p' + 128 (w0 + w1) and the four weights sum to 256,
//   (p0 / 2 + p1 / 2) >> 7 = (floor(p0' / 2) + floor(p1' / 2) + 64 * 256) >> 7
//                          = floor((floor(p0' / 2) + floor(p1' / 2)) / 128) + 128,
// the arithmetic shifts giving the floors and the + 128 of an output byte
// being a flip of its high bit; the chroma rule alike with quarters
// (+ 32 * 256 per column, + 16384 per macropixel, + 128 after the shift by
// 7). The luma sum lies in -16384 .. 16256 and a macropixel's chroma sum q
// too, so the low byte of the luma sum >> 7 (logical) and bits 8 .. 15 of
// 2 q, the multiply-add with twos as in Widened, are the bytes with their
// high bits flipped. The records are BilinearRow's, packed as the multiply-add
// reads them, (w0 | w1 << 8) and (w2 | w3 << 8): w3 << 8 is
// (hi(fx fy) + 128) & 0xFF00 (no carry out: hi <= 65279), the sum w2 + w3 a
// multiply-add of the packed pair with ones, and w0 | w1 << 8 = rest + 255 w1
// (rest = 256 - w2 - w3).
// On byte tap planes (PlanarLines) the form biases and interleaves the
// samples itself, and the other rows take Widened: the pair loop 221
// instructions per 32 columns x 2 rows (185 vector operations) against
// Widened's 244 (212). On signed pair rows (SignedLines), which the AVX2
// expansion writes for enlargements, the samples are loaded as they lie, and
// the other rows (the first, the last, fy < 256 or > 0xFF00) take the same
// form with their records in words (WordRow): the pair loop 179 instructions
// (152 vector operations), one row 84 per 32 columns.
bool ServesBytes(uint32_t fy) { return fy >= 0x100 && fy <= 0xFF00; }

// The packed weights of 16 columns: (w0, w1) and (w2, w3) byte pairs.
struct WeightPairs {
    __m256i upper, lower;
};
template <RowKind Kind>
struct ByteRow {
    using V = __m256i;
    using Weights = WeightPairs;
    Rules::BilinearRow<Kind> row;
    explicit ByteRow(uint32_t fy) : row(fy) {}
    Weights From(V fx, V gx) const
    {
        V hi2 = _mm256_mulhi_epu16(gx, row.fy);
        if constexpr (Kind == RowKind::kExact) hi2 = Avx2::SelectWhereZero(fx, row.fy, hi2);
        const V w3High = _mm256_and_si256(_mm256_add_epi16(_mm256_mulhi_epu16(fx, row.fy), Avx2::Set16(128)),
                                          Avx2::Set16(int16_t(0xFF00)));
        const V lower = _mm256_or_si256(Rules::RoundedWeight(hi2), w3High);
        const V rest = _mm256_sub_epi16(Avx2::Set16(kRecordOne), _mm256_maddubs_epi16(lower, _mm256_set1_epi8(1)));
        const V w1 = _mm256_min_epi16(Rules::RoundedWeight(_mm256_mulhi_epu16(fx, row.gy)), rest);
        return {_mm256_add_epi16(rest, _mm256_mullo_epi16(w1, Avx2::Set16(255))), lower};
    }
};
// Any row, its records in words (BilinearRow's): for the rows of signed pair
// rows whose weights do not all fit a byte. A weight may be 256 there, and
// a line's part of a column p' = w0 a' + w1 b' of the signed samples still
// lies in -32768 .. 32512, so 16-bit products and their sum give it exactly.
template <RowKind Kind>
struct WordRow {
    using Weights = Rules::Weights;
    Rules::BilinearRow<Kind> row;
    explicit WordRow(uint32_t fy) : row(fy) {}
    Weights From(__m256i fx, __m256i gx) const { return row.From(fx, gx); }
};

// The block's tap runs t, t + 1 as signed samples interleaved by column, in
// two vectors (lo, hi) of 16 columns each, the order the lines give them in,
// and a term plane's entries in the same order; Lines::Order puts a row's two
// output vectors back in column order.
struct Halves {
    __m256i lo, hi;
};

// Byte tap planes: the samples biased and interleaved by in-lane unpacks,
// which leave columns 0 .. 7, 16 .. 23 in lo and 8 .. 15, 24 .. 31 in hi; the
// terms loaded so (two dword blends), the output put back by two lane permutes.
struct PlanarLines {
    static Halves SamplesOf(const uint8_t* taps, size_t n, size_t i, int32_t t)
    {
        const __m256i bias = _mm256_set1_epi8(int8_t(kSignedTapBias));
        const __m256i a = _mm256_xor_si256(Avx2::Load(taps + t * n + i), bias);
        const __m256i b = _mm256_xor_si256(Avx2::Load(taps + (t + 1) * n + i), bias);
        return {_mm256_unpacklo_epi8(a, b), _mm256_unpackhi_epi8(a, b)};
    }
    static Halves TermsOf(const uint16_t* plane)
    {
        const __m256i a = Avx2::Load(plane), b = Avx2::Load(plane + 8), c = Avx2::Load(plane + 16);
        return {_mm256_blend_epi32(a, b, 0xF0), _mm256_blend_epi32(b, c, 0xF0)};
    }
    static void Order(__m256i& lo, __m256i& hi)
    {
        const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
        hi = _mm256_permute2x128_si256(lo, hi, 0x31);
        lo = first;
    }
};

// Signed pair rows (SignedTapIndex): the samples as they lie, in column order.
struct SignedLines {
    static Halves SamplesOf(const uint8_t* taps, size_t n, size_t i, int32_t t)
    {
        const uint8_t* run = taps + size_t(t) * n + 2 * i;
        return {Avx2::Load(run), Avx2::Load(run + Avx2::kBytes)};
    }
    static Halves TermsOf(const uint16_t* plane) { return {Avx2::Load(plane), Avx2::Load(plane + Avx2::kLanes)}; }
    static void Order(__m256i&, __m256i&) {}
};

template <int Shift>
__m256i TermOf(__m256i upper, __m256i lower, const WeightPairs& w)
{
    return _mm256_add_epi16(_mm256_srai_epi16(_mm256_maddubs_epi16(w.upper, upper), Shift),
                            _mm256_srai_epi16(_mm256_maddubs_epi16(w.lower, lower), Shift));
}
template <int Shift>
__m256i TermOf(__m256i upper, __m256i lower, const Rules::Weights& w)
{
    const auto part = [](__m256i pairs, __m256i first, __m256i second) {
        const __m256i a = _mm256_srai_epi16(_mm256_slli_epi16(pairs, 8), 8), b = _mm256_srai_epi16(pairs, 8);
        return _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, first), _mm256_mullo_epi16(b, second)), Shift);
    };
    return _mm256_add_epi16(part(upper, w.w0, w.w1), part(lower, w.w2, w.w3));
}

// Panorama rows on signed pair rows. Their weights sum to S = 254 .. 256 by
// the column, so the bias of the signed samples is no constant: a line's part
// of a column is p = p' + 128 (its two weights), and the luma rule's
// (p0 / 2 + p1 / 2) = floor(p0' / 2) + floor(p1' / 2) + 64 S, the chroma
// rule's per column floor(p0' / 4) + floor(p1' / 4) + 32 S, which the terms
// add (luma, chroma: 64 S, 32 S); the sums are then the rule's own, below
// 32768, and the output bytes need no flip. Every weight but the first row's
// is at most hi(256 * 0xFFFF) = 255 (c0, c1 <= 16), so those rows take byte
// pairs; the first row (fy = 0, weights 16 c0 and 16 c1) words.
template <class Weights>
struct Biased {
    Weights w;
    __m256i luma, chroma;
};
template <class W>
constexpr bool kFlipsOutput = true;
template <class W>
constexpr bool kFlipsOutput<Biased<W>> = false;

template <int Shift, class W>
__m256i TermOf(__m256i upper, __m256i lower, const Biased<W>& b)
{
    return _mm256_add_epi16(TermOf<Shift>(upper, lower, b.w), Shift == 1 ? b.luma : b.chroma);
}

// The biased records of a panorama row: bytes where it is not the first.
template <bool First>
struct PanoramaSignedRow {
    using Weights = std::conditional_t<First, Biased<Rules::Weights>, Biased<WeightPairs>>;
    Rules::PanoramaRow<First> row;
    explicit PanoramaSignedRow(uint32_t fy) : row(fy) {}
    Weights From(__m256i left, __m256i right) const
    {
        const Rules::Weights w = row.From(left, right);
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(w.w0, w.w1), _mm256_add_epi16(w.w2, w.w3));
        const __m256i chroma = _mm256_slli_epi16(sum, 5), luma = _mm256_add_epi16(chroma, chroma);
        if constexpr (First) {
            return {w, luma, chroma};
        } else {
            return {{_mm256_or_si256(w.w0, _mm256_slli_epi16(w.w1, 8)), _mm256_or_si256(w.w2, _mm256_slli_epi16(w.w3, 8))},
                    luma,
                    chroma};
        }
    }
};

template <class Lines>
struct BytePairs {
    using V = __m256i;
    static constexpr int32_t kColumns = 32;
    static constexpr size_t kVectors = 2;

    template <class Row, class... Rows>
    [[gnu::always_inline]] static Rules::Output<1 + sizeof...(Rows), 2> Combine(const uint8_t* upper, const uint8_t* lower,
                                                                               const uint16_t* colTerms, size_t n,
                                                                               size_t i, const Row& row0,
                                                                               const Rows&... rows)
    {
        constexpr size_t count = 1 + sizeof...(Rows);
        using W = typename Row::Weights;
        const Halves fx = Lines::TermsOf(colTerms + kTermFraction * n + i);
        const Halves gx = Lines::TermsOf(colTerms + kTermComplement * n + i);
        const std::array<W, count> w[2] = {{row0.From(fx.lo, gx.lo), rows.From(fx.lo, gx.lo)...},
                                           {row0.From(fx.hi, gx.hi), rows.From(fx.hi, gx.hi)...}};
        const V twos = Avx2::Set16(2), highByte = Avx2::Set16(int16_t(0xFF00));
        const V flip = _mm256_set1_epi8(int8_t(kSignedTapBias));
        Rules::Output<count, 2> chroma, out;
        {
            const Halves a = Lines::SamplesOf(upper, n, i, kTapU0), b = Lines::SamplesOf(lower, n, i, kTapU0);
            for (size_t r = 0; r < count; ++r) {
                chroma[r][0] = _mm256_madd_epi16(TermOf<2>(a.lo, b.lo, w[0][r]), twos);
                chroma[r][1] = _mm256_madd_epi16(TermOf<2>(a.hi, b.hi, w[1][r]), twos);
            }
        }
        {
            const Halves a = Lines::SamplesOf(upper, n, i, kTapV0), b = Lines::SamplesOf(lower, n, i, kTapV0);
            const auto merge = [&](V u, V v) {
                return _mm256_blend_epi16(u, _mm256_slli_epi32(_mm256_madd_epi16(v, twos), 16), 0xAA);
            };
            for (size_t r = 0; r < count; ++r) {
                chroma[r][0] = merge(chroma[r][0], TermOf<2>(a.lo, b.lo, w[0][r]));
                chroma[r][1] = merge(chroma[r][1], TermOf<2>(a.hi, b.hi, w[1][r]));
            }
        }
        const Halves a = Lines::SamplesOf(upper, n, i, kTapY0), b = Lines::SamplesOf(lower, n, i, kTapY0);
        const auto output = [&](V y, V c) {
            const V bytes = _mm256_blendv_epi8(_mm256_srli_epi16(y, 7), c, highByte);
            if constexpr (kFlipsOutput<W>) return _mm256_xor_si256(bytes, flip);
            return bytes;
        };
        for (size_t r = 0; r < count; ++r) {
            out[r][0] = output(TermOf<1>(a.lo, b.lo, w[0][r]), chroma[r][0]);
            out[r][1] = output(TermOf<1>(a.hi, b.hi, w[1][r]), chroma[r][1]);
            Lines::Order(out[r][0], out[r][1]);
        }
        return out;
    }
};

// The streaming combination for large outputs (StreamsOutput): the columns
// before a row's first 64-byte boundary (StreamHeadColumns) stored
// ordinarily, each whole 64-byte line after it by streaming stores of the
// vectors of whole blocks, and the rest ordinarily, so that no ordinary
// store touches a streamed line (AVX2 has no byte-masked store to move a
// block's words across lanes with, as AVX-512 does: the head is the first
// bytes of the blocks from column 0, the tail stored from blocks on the
// grid of the block's columns through a step buffer). A row that does not
// start on a macropixel boundary, too short for a line, or a pair whose rows
// lie differently against the lines, is stored ordinarily throughout.
template <class Block>
struct Streaming {
    using Plain = Rules::Combination<Block>;
    static constexpr int32_t kBlockBytes = 2 * Block::kColumns;
    static_assert(int32_t(kStreamLineBytes) % kBlockBytes == 0, "whole blocks fill a line");

    template <size_t Rows, class... RowKinds>
    static void Run(const OutputRows<Rows> dst, const uint8_t* upper, const uint8_t* lower,
                    const uint16_t* colTerms, int32_t padded, int32_t width, const RowKinds... rows)
    {
        constexpr int32_t lineColumns = int32_t(kStreamLineBytes) / 2;
        const int32_t head = StreamHeadOfRows(dst);
        if (head < 0 || head + lineColumns > width)
            return Plain::Run(dst, upper, lower, colTerms, padded, width, rows...);
        const size_t n = size_t(padded);
        for (int32_t i = 0; i < head; i += Block::kColumns)
            Plain::template Store<Block>(dst, i, 2 * (head - i < Block::kColumns ? head - i : Block::kColumns), upper,
                                         lower, colTerms, n, rows...);
        int32_t i = head;
        for (; i + lineColumns <= width; i += lineColumns)
            for (int32_t b = 0; b < lineColumns; b += Block::kColumns) {
                const auto out = Block::Combine(upper, lower, colTerms, n, size_t(i + b), rows...);
                for (size_t r = 0; r < Rows; ++r)
                    for (size_t k = 0; k < Block::kVectors; ++k)
                        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst[r] + 2 * size_t(i + b) + k * Avx2::kBytes),
                                            out[r][k]);
            }
        // The rest from blocks on the grid of the block's columns, which lie
        // in the padded planes, each stored from column i on.
        for (int32_t j = i / Block::kColumns * Block::kColumns; j < width; j += Block::kColumns) {
            const auto out = Block::Combine(upper, lower, colTerms, n, size_t(j), rows...);
            // Ternaries, not std::min and std::max: a template instance made in this
            // file would be code of this set's flags that the linker may share.
            const int32_t from = i > j ? i : j, to = width < j + Block::kColumns ? width : j + Block::kColumns;
            for (size_t r = 0; r < Rows; ++r)
                StoreSliceThroughBuffer<kBlockBytes>(dst[r] + 2 * size_t(from), 2 * (from - j), 2 * (to - from),
                                                     [&](uint8_t* step) {
                                                         for (size_t k = 0; k < Block::kVectors; ++k)
                                                             Avx2::Store(step + k * Avx2::kBytes, out[r][k]);
                                                     });
        }
    }
};
using StreamingRows = Rules::Combines<Streaming<Block>>;

// The rows whose weights all fit a byte, one or a pair, through Driver by
// their kind (never the first row).
template <class Driver>
struct ByteRows {
    static void Line(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                     int32_t padded, int32_t width)
    {
        const OutputRows<1> rows{{dst}};
        if (RowKindOf(fy) == RowKind::kExact)
            return Driver::Run(rows, upper, lower, colTerms, padded, width, ByteRow<RowKind::kExact>(fy));
        Driver::Run(rows, upper, lower, colTerms, padded, width, ByteRow<RowKind::kFast>(fy));
    }
    static void Pair(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                     uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
    {
        using Fast = ByteRow<RowKind::kFast>;
        using Exact = ByteRow<RowKind::kExact>;
        const OutputRows<2> rows{{dst0, dst1}};
        switch (PairFormOf(fy0, fy1)) {
        case 0:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, Fast(fy0), Fast(fy1));
        case 1:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, Fast(fy0), Exact(fy1));
        case 2:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, Exact(fy0), Fast(fy1));
        default:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, Exact(fy0), Exact(fy1));
        }
    }
};

// Byte tap planes: the rows whose weights all fit a byte by BytePairs, the
// others through Fallback's entries (Rules::Combines over Widened).
template <class Driver, class Fallback>
struct PlanarCombines {
    static void Lines(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
    {
        if (!ServesBytes(fy)) return Fallback::Lines(dst, upper, lower, colTerms, fy, padded, width);
        ByteRows<Driver>::Line(dst, upper, lower, colTerms, fy, padded, width);
    }
    static void Pair(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                     uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
    {
        if (!ServesBytes(fy0) || !ServesBytes(fy1))
            return Fallback::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
        ByteRows<Driver>::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
    }
};
using PlanarBlock = BytePairs<PlanarLines>;
using ByteCombined = PlanarCombines<Rules::Combination<PlanarBlock>, Rows>;
using ByteStreamingCombined = PlanarCombines<Streaming<PlanarBlock>, StreamingRows>;

// Signed pair rows: every row by BytePairs, with byte records where they fit
// (a pair only where both rows' do), else with word records one row at a time;
// panorama rows with their biased records.
template <class Driver>
struct SignedCombines {
    static void Lines(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
    {
        if (ServesBytes(fy)) return ByteRows<Driver>::Line(dst, upper, lower, colTerms, fy, padded, width);
        const OutputRows<1> rows{{dst}};
        switch (RowKindOf(fy)) {
        case RowKind::kFirst:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, WordRow<RowKind::kFirst>(fy));
        case RowKind::kExact:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, WordRow<RowKind::kExact>(fy));
        case RowKind::kFast:
            return Driver::Run(rows, upper, lower, colTerms, padded, width, WordRow<RowKind::kFast>(fy));
        }
    }
    static void Panorama(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
    {
        const OutputRows<1> rows{{dst}};
        if (fy == 0) return Driver::Run(rows, upper, lower, colTerms, padded, width, PanoramaSignedRow<true>(fy));
        Driver::Run(rows, upper, lower, colTerms, padded, width, PanoramaSignedRow<false>(fy));
    }
    static void Pair(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                     uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
    {
        if (ServesBytes(fy0) && ServesBytes(fy1))
            return ByteRows<Driver>::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
        Lines(dst0, upper, lower, colTerms, fy0, padded, width);
        Lines(dst1, upper, lower, colTerms, fy1, padded, width);
    }
};
using SignedBlock = BytePairs<SignedLines>;
using SignedCombined = SignedCombines<Rules::Combination<SignedBlock>>;
using SignedStreamingCombined = SignedCombines<Streaming<SignedBlock>>;

void StoreU(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

}  // namespace

// Per block of sixteen columns, both parities at once: each 16-byte window
// in both 128-bit lanes, and the masks of the even columns (PairWindow,
// parity 0) in the low lane and of the odd ones in the high lane, so that one
// byte shuffle per kind gives every column's sample pair K0 | K1 << 8 as a
// word; one multiply-add of its bytes with (-8, 8) gives 8 d = 8 (K1 - K0),
// and K0 + ((8 d a1 + 2^14) >> 15) is the rule, as on tap planes
// (HorizontalPlanes, linear_rows_simd.h). The sum's low byte is the result
// (K0 + that lies in 0 .. 255, so nothing carries into K1), which is all a
// chroma run keeps: its even and odd columns' bytes, the U runs' and the V
// runs' lanes joined, are averaged as bytes. The Y(2k) | U(k) << 8 words of
// the low lane and the Y(2k + 1) | V(k) << 8 words of the high one
// interleave to the output by a permute of 64-bit quarters and a byte
// shuffle: 20 vector operations, with no tap row stored and loaded again.
// The last columns are a padded step. (Streaming the whole 64-byte lines of
// large outputs measured level to 8 % slower with fresh frames.)
void HorizontalWindowsAvx2(uint8_t* dst, const uint8_t* planes, int32_t sourceWidth, const PairWindow* windows,
                           int32_t, int32_t width)
{
    static_assert(sizeof(PairWindow::luma) == 32 && sizeof(PairWindow::chroma) == 32 &&
                      sizeof(PairWindow::rightWeight) == 32,
                  "both parities of a mask or weight in one load");
    const auto p = SplitPlanesOf(planes, sourceWidth);
    const __m256i eights = _mm256_set1_epi16(int16_t(0x08f8)), low = _mm256_set1_epi16(0x00ff);
    const __m256i interleave =
        _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6,
                         7, 14, 15);
    const auto window = [](const uint8_t* at) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    };
    const auto block = [&](const PairWindow& w) {
        const __m256i luma = Avx2::Load(w.luma), chroma = Avx2::Load(w.chroma), a1 = Avx2::Load(w.rightWeight);
        const auto blend = [&](__m256i win, __m256i order) {
            const __m256i pairs = _mm256_shuffle_epi8(win, order);
            return _mm256_add_epi16(pairs, _mm256_mulhrs_epi16(_mm256_maddubs_epi16(pairs, eights), a1));
        };
        const __m256i y = _mm256_and_si256(blend(window(p.y + w.lumaBase), luma), low);
        const __m256i u = blend(window(p.u + w.chromaBase), chroma), v = blend(window(p.v + w.chromaBase), chroma);
        const __m256i mean =
            _mm256_avg_epu8(_mm256_permute2x128_si256(u, v, 0x20), _mm256_permute2x128_si256(u, v, 0x31));
        const __m256i words = _mm256_or_si256(y, _mm256_slli_epi16(mean, 8));
        return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0)), interleave);
    };
    // Block by block, so the window of step i is the next one.
    const PairWindow* w = windows;
    EachStep<kWindowColumns>(
        0, width, [&](int32_t i) { StoreU(dst + 2 * size_t(i), block(*w++)); },
        [&](int32_t i, int32_t rest) { Avx2::StorePart(dst + 2 * size_t(i), block(*w), 2 * rest); });
}

// Blocks of 32 pixels: the even bytes packed are Y, the odd bytes packed are
// U V U V ..., whose even and odd bytes packed are U and V; each in-lane pack
// leaves its 8-byte quarters in the order 0, 2, 1, 3, which the permutation
// mends. The last pixels by the rule. Each block prefetches its 64 bytes of
// the line ahead.
void SplitLineAvx2(uint8_t* planes, const uint8_t* line, int32_t sourceWidth, const uint8_t* ahead)
{
    uint8_t* y = planes;
    uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
    const auto load = [](const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    const auto pack = [](__m256i a, __m256i b) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    };
    int32_t p = 0;
    size_t fetched = 0;
    for (; p + 32 <= sourceWidth; p += 32) {
        PrefetchAlong(ahead, fetched, 2 * size_t(p) + 64);
        const __m256i a = load(line + 2 * size_t(p)), b = load(line + 2 * size_t(p) + 32);
        StoreU(y + p, pack(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes)));
        const __m256i chroma = pack(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
        const __m256i planar = pack(_mm256_and_si256(chroma, lowBytes), _mm256_srli_epi16(chroma, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + p / 2), _mm256_castsi256_si128(planar));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + p / 2), _mm256_extracti128_si256(planar, 1));
    }
    for (int32_t m = p / 2; m < sourceWidth / 2; ++m) {
        y[2 * m] = line[4 * m];
        u[m] = line[4 * m + 1];
        y[2 * m + 1] = line[4 * m + 2];
        v[m] = line[4 * m + 3];
    }
    PrefetchAlong(ahead, fetched, 2 * size_t(sourceWidth));
}

// Per block of sixteen columns four window loads and six byte shuffles.
void ExpandWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                       int32_t padded)
{
    const size_t n = size_t(padded);
    const uint8_t* y = planes;
    const uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    const uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto store = [](uint8_t* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); };
    for (size_t i = 0; i < n; i += kWindowColumns, ++windows) {
        const __m128i luma = load(windows->luma), first = load(windows->first), second = load(windows->second);
        const __m128i yw = load(y + windows->lumaBase), yw1 = load(y + windows->lumaBase + 1);
        const __m128i uw = load(u + windows->chromaBase), vw = load(v + windows->chromaBase);
        store(taps + kTapY0 * n + i, _mm_shuffle_epi8(yw, luma));
        store(taps + kTapY1 * n + i, _mm_shuffle_epi8(yw1, luma));
        store(taps + kTapU0 * n + i, _mm_shuffle_epi8(uw, first));
        store(taps + kTapU1 * n + i, _mm_shuffle_epi8(uw, second));
        store(taps + kTapV0 * n + i, _mm_shuffle_epi8(vw, first));
        store(taps + kTapV1 * n + i, _mm_shuffle_epi8(vw, second));
    }
}

// Signed pair rows, per block of sixteen columns: each window in both lanes,
// one byte shuffle by the window's pair offsets per sample kind, and the bias.
void ExpandSignedWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const SignedWindow* windows,
                             int32_t padded)
{
    const size_t n = size_t(padded);
    const SplitPlanes<const uint8_t> p = SplitPlanesOf(planes, sourceWidth);
    const auto window = [](const uint8_t* at) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    };
    const __m256i bias = _mm256_set1_epi8(int8_t(kSignedTapBias));
    const auto store = [&](uint8_t* at, __m256i pairs) { StoreU(at, _mm256_xor_si256(pairs, bias)); };
    for (size_t i = 0; i < n; i += kWindowColumns, ++windows) {
        const __m256i luma = Avx2::Load(windows->luma), chroma = Avx2::Load(windows->chroma);
        store(taps + kTapY0 * n + 2 * i, _mm256_shuffle_epi8(window(p.y + windows->lumaBase[0]), luma));
        store(taps + kTapU0 * n + 2 * i, _mm256_shuffle_epi8(window(p.u + windows->chromaBase[0]), chroma));
        store(taps + kTapV0 * n + 2 * i, _mm256_shuffle_epi8(window(p.v + windows->chromaBase[0]), chroma));
    }
}

// The same through narrow windows: each half block's window in its own lane.
void ExpandSignedNarrowWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                                   const SignedWindow* windows, int32_t padded)
{
    const size_t n = size_t(padded);
    const SplitPlanes<const uint8_t> p = SplitPlanesOf(planes, sourceWidth);
    const auto lanes = [](const uint8_t* plane, const uint32_t (&bases)[2]) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(plane + bases[1]),
                                   reinterpret_cast<const __m128i*>(plane + bases[0]));
    };
    const __m256i bias = _mm256_set1_epi8(int8_t(kSignedTapBias));
    const auto store = [&](uint8_t* at, __m256i pairs) { StoreU(at, _mm256_xor_si256(pairs, bias)); };
    for (size_t i = 0; i < n; i += kWindowColumns, ++windows) {
        const __m256i luma = Avx2::Load(windows->luma), chroma = Avx2::Load(windows->chroma);
        store(taps + kTapY0 * n + 2 * i, _mm256_shuffle_epi8(lanes(p.y, windows->lumaBase), luma));
        store(taps + kTapU0 * n + 2 * i, _mm256_shuffle_epi8(lanes(p.u, windows->chromaBase), chroma));
        store(taps + kTapV0 * n + 2 * i, _mm256_shuffle_epi8(lanes(p.v, windows->chromaBase), chroma));
    }
}

void HorizontalPlanesAvx2(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                          int32_t width)
{
    Rules::HorizontalPlanes(dst, taps, rightWeights, padded, width);
}


// Per two narrow windows (sixteen columns) one 256-bit byte shuffle per tap
// run, window and mask of each in its own 128-bit lane; the zero mask bytes
// leave each lane's eight taps followed by zeros, which one permutation of
// 64-bit quarters packs into sixteen bytes.
void ExpandNarrowWindowsAvx2(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth,
                             const ColumnWindow* windows, int32_t padded)
{
    const size_t n = size_t(padded);
    const uint8_t* y = planes;
    const uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    const uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const auto lanes = [](const uint8_t* low, const uint8_t* high) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(a), _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    };
    const auto store = [](uint8_t* p, __m256i x) {
        const __m256i packed = _mm256_permute4x64_epi64(x, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    };
    for (size_t i = 0; i < n; i += 2 * kNarrowColumns, windows += 2) {
        const ColumnWindow& a = windows[0];
        const ColumnWindow& b = windows[1];
        const __m256i luma = lanes(a.luma, b.luma), first = lanes(a.first, b.first), second = lanes(a.second, b.second);
        const __m256i yw = lanes(y + a.lumaBase, y + b.lumaBase), yw1 = lanes(y + a.lumaBase + 1, y + b.lumaBase + 1);
        const __m256i uw = lanes(u + a.chromaBase, u + b.chromaBase), vw = lanes(v + a.chromaBase, v + b.chromaBase);
        store(taps + kTapY0 * n + i, _mm256_shuffle_epi8(yw, luma));
        store(taps + kTapY1 * n + i, _mm256_shuffle_epi8(yw1, luma));
        store(taps + kTapU0 * n + i, _mm256_shuffle_epi8(uw, first));
        store(taps + kTapU1 * n + i, _mm256_shuffle_epi8(uw, second));
        store(taps + kTapV0 * n + i, _mm256_shuffle_epi8(vw, first));
        store(taps + kTapV1 * n + i, _mm256_shuffle_epi8(vw, second));
    }
}

void DeriveRecordsAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DeriveRecords(records, colTerms, fy, padded);
}

void DerivePanoramaAvx2(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DerivePanorama(records, colTerms, fy, padded);
}

void CombineLinesAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    ByteCombined::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    ByteCombined::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineLinesStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                               uint32_t fy, int32_t padded, int32_t width)
{
    ByteStreamingCombined::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairStreamingAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                 const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    ByteStreamingCombined::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                  uint32_t fy, int32_t padded, int32_t width)
{
    StreamingRows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineSignedAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                       int32_t padded, int32_t width)
{
    SignedCombined::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineSignedPairAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                           const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    SignedCombined::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombineSignedStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                uint32_t fy, int32_t padded, int32_t width)
{
    SignedStreamingCombined::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineSignedPairStreamingAvx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                    const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    SignedStreamingCombined::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombineSignedPanoramaAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                               uint32_t fy, int32_t padded, int32_t width)
{
    SignedCombined::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineSignedPanoramaStreamingAvx2(uint8_t* dst, const uint8_t* upper, const uint8_t* lower,
                                        const uint16_t* colTerms, uint32_t fy, int32_t padded, int32_t width)
{
    SignedStreamingCombined::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

}  // namespace zant
