// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F and BW) forms of the general path's derived records and row
// combination; the same bytes as their scalar forms in linear_rows.cpp, by the
// sequences of the SSE2 forms (see there for why they are the rule) on 32
// 16-bit lanes. Every step is lane-wise or within 128-bit lanes, so the
// output bytes come out in order.
#include <immintrin.h>

// GCC 12's 32-bit shift intrinsics pass _mm512_undefined_epi32(), a
// deliberately uninitialised value, as the unused merge source, and then warn
// about it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "linear/linear_format.h"
#include "linear/linear_kernels_avx512.h"

namespace zant {

namespace {

__m512i LoadU(const uint16_t* p) { return _mm512_loadu_si512(reinterpret_cast<const __m512i*>(p)); }
void StoreU(void* p, __m512i v) { _mm512_storeu_si512(static_cast<__m512i*>(p), v); }

inline __m512i RoundedWeight(__m512i hi) { return _mm512_avg_epu16(_mm512_srli_epi16(hi, 7), _mm512_setzero_si512()); }

struct Weights {
    __m512i w0, w1, w2, w3;
};

// The three row kinds of RowKindOf, as in the SSE2 form.
template <RowKind Kind>
struct BilinearRow {
    __m512i fy, gy;
    explicit BilinearRow(uint32_t f)
        : fy(_mm512_set1_epi16(int16_t(f))), gy(_mm512_set1_epi16(int16_t(uint32_t(kPositionOne) - f)))
    {
    }
    Weights At(const uint16_t* colTerms, size_t n, size_t i) const
    {
        return From(LoadU(colTerms + kTermFraction * n + i), LoadU(colTerms + kTermComplement * n + i));
    }
    // The weights from the column terms fx and 0x10000 - fx of 32 columns.
    Weights From(__m512i fx, __m512i gx) const
    {
        const __m512i one = _mm512_set1_epi16(kRecordOne), zero = _mm512_setzero_si512();
        if constexpr (Kind == RowKind::kFirst) {
            (void)gx;
            const __m512i w1 = RoundedWeight(fx);
            return {_mm512_sub_epi16(one, w1), w1, zero, zero};
        } else {
            __m512i hi2 = _mm512_mulhi_epu16(gx, fy);
            if constexpr (Kind == RowKind::kExact) {
                hi2 = _mm512_mask_mov_epi16(hi2, _mm512_cmpeq_epi16_mask(fx, zero), fy);
            }
            const __m512i w3 = RoundedWeight(_mm512_mulhi_epu16(fx, fy));
            const __m512i w2 = RoundedWeight(hi2);
            const __m512i rest = _mm512_sub_epi16(one, _mm512_add_epi16(w2, w3));  // 0 .. 256
            const __m512i w1 = _mm512_min_epi16(RoundedWeight(_mm512_mulhi_epu16(fx, gy)), rest);
            return {_mm512_sub_epi16(rest, w1), w1, w2, w3};
        }
    }
};

struct PanoramaRow {
    __m512i fy, gy, fyZero;
    explicit PanoramaRow(uint32_t f)
        : fy(_mm512_set1_epi16(int16_t(f))), gy(_mm512_set1_epi16(int16_t(uint32_t(kPositionOne) - f))),
          fyZero(_mm512_set1_epi16(f == 0 ? -1 : 0))
    {
    }
    Weights At(const uint16_t* colTerms, size_t n, size_t i) const
    {
        return From(LoadU(colTerms + kTermLeft * n + i), LoadU(colTerms + kTermRight * n + i));
    }
    // The weights from the column terms 16 c0 and 16 c1 of 32 columns.
    Weights From(__m512i left, __m512i right) const
    {
        return {_mm512_or_si512(_mm512_mulhi_epu16(left, gy), _mm512_and_si512(fyZero, left)),
                _mm512_or_si512(_mm512_mulhi_epu16(right, gy), _mm512_and_si512(fyZero, right)),
                _mm512_mulhi_epu16(left, fy), _mm512_mulhi_epu16(right, fy)};
    }
};

template <class Row>
void DeriveRow(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    const Row row(fy);
    const size_t n = size_t(padded);
    for (size_t i = 0; i < n; i += 32) {
        const Weights w = row.At(colTerms, n, i);
        StoreU(records + i, w.w0);
        StoreU(records + n + i, w.w1);
        StoreU(records + 2 * n + i, w.w2);
        StoreU(records + 3 * n + i, w.w3);
    }
}

// Thirty-two columns of the rule, as 64 output bytes (16-bit lanes Y | chroma << 8).
inline __m512i CombineBlock(const uint8_t* upper, const uint8_t* lower, size_t n, const Weights& w)
{
    const auto sample = [&](const uint8_t* taps, int32_t t) {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps + t * n)));
    };
    const auto pair = [&](const uint8_t* taps, int32_t t, __m512i wa, __m512i wb) {
        return _mm512_add_epi16(_mm512_mullo_epi16(sample(taps, t), wa), _mm512_mullo_epi16(sample(taps, t + 1), wb));
    };
    const auto term = [&](int32_t t, int shift) {
        return _mm512_add_epi16(_mm512_srli_epi16(pair(upper, t, w.w0, w.w1), shift),
                                _mm512_srli_epi16(pair(lower, t, w.w2, w.w3), shift));
    };
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i y = _mm512_srli_epi16(term(kTapY0, 1), 7);
    const __m512i u = _mm512_srli_epi32(_mm512_madd_epi16(term(kTapU0, 2), ones), 7);
    const __m512i v = _mm512_srli_epi32(_mm512_madd_epi16(term(kTapV0, 2), ones), 7);
    return _mm512_or_si512(y, _mm512_slli_epi16(_mm512_or_si512(u, _mm512_slli_epi32(v, 16)), 8));
}

// Sixty-four columns of the rule with the even columns (E, lane k: column
// 2k) and the odd ones (O) in separate registers, as 128 output bytes. A
// 64-byte load of a tap run holds both: E is its low bytes, O its high bytes,
// so no sample needs widening by a shuffle. The column terms are put in E
// and O order by word permutations. A macropixel's chroma is then the plain
// sum of its E and O terms, and each output dword, Y(2k) U(k) Y(2k + 1) V(k),
// interleaves an E word (Y | U << 8) with an O word (Y | V << 8); the
// in-lane interleave leaves the dwords' 16-byte quarters in the order 0, 2,
// 1, 3 of each register pair, which two permutations mend.
// The column terms of 64 columns in E and O order.
struct WideTerms {
    __m512i fxE, gxE, fxO, gxO;
};

inline WideTerms LoadWideTerms(const uint16_t* colTerms, size_t n, size_t i)
{
    alignas(64) static constexpr uint16_t kEvenOdd[2][32] = {
        {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
         32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62},
        {1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31,
         33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63}};
    const __m512i even = _mm512_load_si512(kEvenOdd[0]), odd = _mm512_load_si512(kEvenOdd[1]);
    const __m512i a0 = LoadU(colTerms + i), b0 = LoadU(colTerms + i + 32);
    const __m512i a1 = LoadU(colTerms + n + i), b1 = LoadU(colTerms + n + i + 32);
    return {_mm512_permutex2var_epi16(a0, even, b0), _mm512_permutex2var_epi16(a1, even, b1),
            _mm512_permutex2var_epi16(a0, odd, b0), _mm512_permutex2var_epi16(a1, odd, b1)};
}

// The E and O lanes of one tap run of 64 columns.
struct Split {
    __m512i e, o;
};

inline Split SplitTaps(const uint8_t* taps)
{
    const __m512i v = _mm512_loadu_si512(taps);
    return Split{_mm512_and_si512(v, _mm512_set1_epi16(0x00ff)), _mm512_srli_epi16(v, 8)};
}

// The four tap runs (t and t + 1 of both lines) of one sample kind.
struct SampleTaps {
    Split a, b, c, d;
};

inline SampleTaps LoadSamples(const uint8_t* upper, const uint8_t* lower, size_t n, size_t i, int32_t t)
{
    return {SplitTaps(upper + t * n + i), SplitTaps(upper + (t + 1) * n + i), SplitTaps(lower + t * n + i),
            SplitTaps(lower + (t + 1) * n + i)};
}

// The halved (luma) or quartered (chroma) row terms of one lane set.
inline __m512i RowTerm(__m512i s0, __m512i s1, __m512i s2, __m512i s3, const Weights& w, unsigned shift)
{
    const __m512i p0 = _mm512_add_epi16(_mm512_mullo_epi16(s0, w.w0), _mm512_mullo_epi16(s1, w.w1));
    const __m512i p1 = _mm512_add_epi16(_mm512_mullo_epi16(s2, w.w2), _mm512_mullo_epi16(s3, w.w3));
    return _mm512_add_epi16(_mm512_srli_epi16(p0, shift), _mm512_srli_epi16(p1, shift));
}

inline Split RowTerms(const SampleTaps& s, const Weights& we, const Weights& wo, unsigned shift)
{
    return {RowTerm(s.a.e, s.b.e, s.c.e, s.d.e, we, shift), RowTerm(s.a.o, s.b.o, s.c.o, s.d.o, wo, shift)};
}

// A macropixel's chroma term: the sum of its E and O terms.
inline __m512i ChromaSum(const Split& t) { return _mm512_add_epi16(t.e, t.o); }

// A 64-byte block of output: an ordinary store, or a streaming one (Stream),
// which writes the line without reading it first and needs a 64-byte aligned
// address.
template <bool Stream>
inline void StoreBlock(uint8_t* p, __m512i v)
{
    if constexpr (Stream) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v);
    } else {
        StoreU(p, v);
    }
}

// The 128 output bytes from the luma terms and the chroma sums. A chroma sum
// is below 32768, so (sum >> 7) << 8 is (sum << 1) with its low byte cleared,
// which one ternary logic step merges with the luma.
template <bool Stream>
inline void StoreWide(uint8_t* out, const Split& y, __m512i uSum, __m512i vSum)
{
    const __m512i highBytes = _mm512_set1_epi16(int16_t(0xff00));
    const auto merge = [&](__m512i luma, __m512i chroma) {
        return _mm512_ternarylogic_epi32(_mm512_srli_epi16(luma, 7), _mm512_slli_epi16(chroma, 1), highBytes, 0xF8);
    };
    const __m512i lo = merge(y.e, uSum), hi = merge(y.o, vSum);
    const __m512i first = _mm512_unpacklo_epi16(lo, hi), second = _mm512_unpackhi_epi16(lo, hi);
    const __m512i order0 = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i order1 = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    StoreBlock<Stream>(out, _mm512_permutex2var_epi64(first, order0, second));
    StoreBlock<Stream>(out + 64, _mm512_permutex2var_epi64(first, order1, second));
}

// Sixty-four columns of the rule with the even columns (E, lane k: column
// 2k) and the odd ones (O) in separate registers, as 128 output bytes. A
// 64-byte load of a tap run holds both: E is its low bytes, O its high bytes,
// so no sample needs widening by a shuffle. The column terms are put in E
// and O order by word permutations. A macropixel's chroma is then the plain
// sum of its E and O terms, and each output dword, Y(2k) U(k) Y(2k + 1) V(k),
// interleaves an E word (Y | U << 8) with an O word (Y | V << 8); the
// in-lane interleave leaves the dwords' 16-byte quarters in the order 0, 2,
// 1, 3 of each register pair, which two permutations mend.
template <bool Stream, class Row>
inline void CombineWide(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, size_t n,
                        size_t i, const Row& row)
{
    const WideTerms t = LoadWideTerms(colTerms, n, i);
    const Weights we = row.From(t.fxE, t.gxE), wo = row.From(t.fxO, t.gxO);
    const __m512i uSum = ChromaSum(RowTerms(LoadSamples(upper, lower, n, i, kTapU0), we, wo, 2));
    const __m512i vSum = ChromaSum(RowTerms(LoadSamples(upper, lower, n, i, kTapV0), we, wo, 2));
    StoreWide<Stream>(dst + 2 * i, RowTerms(LoadSamples(upper, lower, n, i, kTapY0), we, wo, 1), uSum, vSum);
}

// The same for two rows of one line pair, which share the column terms and
// the split taps.
template <bool Stream, class Row0, class Row1>
[[gnu::always_inline]] inline void CombineWidePair(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                            const uint16_t* colTerms, size_t n, size_t i, const Row0& row0, const Row1& row1)
{
    const WideTerms t = LoadWideTerms(colTerms, n, i);
    const Weights we0 = row0.From(t.fxE, t.gxE), wo0 = row0.From(t.fxO, t.gxO);
    const Weights we1 = row1.From(t.fxE, t.gxE), wo1 = row1.From(t.fxO, t.gxO);
    const SampleTaps u = LoadSamples(upper, lower, n, i, kTapU0);
    const __m512i uSum0 = ChromaSum(RowTerms(u, we0, wo0, 2)), uSum1 = ChromaSum(RowTerms(u, we1, wo1, 2));
    const SampleTaps v = LoadSamples(upper, lower, n, i, kTapV0);
    const __m512i vSum0 = ChromaSum(RowTerms(v, we0, wo0, 2)), vSum1 = ChromaSum(RowTerms(v, we1, wo1, 2));
    const SampleTaps y = LoadSamples(upper, lower, n, i, kTapY0);
    StoreWide<Stream>(dst0 + 2 * i, RowTerms(y, we0, wo0, 1), uSum0, vSum0);
    StoreWide<Stream>(dst1 + 2 * i, RowTerms(y, we1, wo1, 1), uSum1, vSum1);
}

// Blocks of 64 columns, then of 32; a last 2 .. 30 columns computed whole
// from the padded planes and stored under a mask of their 16-bit lanes.
template <class Row>
void CombineRow(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                int32_t padded, int32_t width)
{
    const Row row(fy);
    const size_t n = size_t(padded);
    int32_t i = 0;
    for (; i + 64 <= width; i += 64) CombineWide<false>(dst, upper, lower, colTerms, n, size_t(i), row);
    for (; i + 32 <= width; i += 32)
        StoreU(dst + 2 * size_t(i), CombineBlock(upper + i, lower + i, n, row.At(colTerms, n, size_t(i))));
    if (i == width) return;
    const __mmask32 lanes = __mmask32((uint64_t{1} << (width - i)) - 1);
    _mm512_mask_storeu_epi16(dst + 2 * size_t(i), lanes, CombineBlock(upper + i, lower + i, n, row.At(colTerms, n, size_t(i))));
}

// Two rows of one line pair; only whole blocks of 64 columns share their
// taps, the rest are combined row by row.
template <class Row0, class Row1>
void CombineTwoRows(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                    uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    const Row0 row0(fy0);
    const Row1 row1(fy1);
    const size_t n = size_t(padded);
    int32_t i = 0;
    for (; i + 64 <= width; i += 64)
        CombineWidePair<false>(dst0, dst1, upper, lower, colTerms, n, size_t(i), row0, row1);
    if (i == width) return;
    CombineRow<Row0>(dst0 + 2 * size_t(i), upper + i, lower + i, colTerms + i, fy0, padded, width - i);
    CombineRow<Row1>(dst1 + 2 * size_t(i), upper + i, lower + i, colTerms + i, fy1, padded, width - i);
}

// The streaming forms of the two above. The columns before the row's first
// 64-byte boundary (StreamHeadColumns) and those after its last whole
// 128-byte block are stored ordinarily, the blocks between with streaming
// stores; a row that does not start on a macropixel-aligned address, or is
// too short for one block, is stored ordinarily throughout, and so is a pair
// whose two rows lie differently against the 64-byte lines.
//
// The head and the tail of a streamed row, each one block computed where it
// reads only inside the padded planes (a head from column 0, a tail as the
// block that ends at the row's end; width >= 64 here) and moved across lanes
// so that the store, under a mask of its columns, ends at the row's first
// line boundary (its masked-off lanes lie before the row and are neither
// written nor faulted on) or starts at its last one. No store touches a
// streamed line, not even with masked-off lanes: an ordinary store into a
// line still being streamed makes the CPU read that line back from memory
// (a pillarboxed 1920x1080 frame, whose rows start mid-line, took twice as
// long with the same buffers).
inline __m512i LaneIndex()
{
    return _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8,
                            7, 6, 5, 4, 3, 2, 1, 0);
}

template <class Row>
void CombineHead(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, size_t n,
                 const Row& row, int32_t head)
{
    if (head == 0) return;
    const int32_t shift = 32 - head;  // lane k of the store holds column k - shift
    const __m512i block = CombineBlock(upper, lower, n, row.At(colTerms, n, 0));
    const __m512i moved = _mm512_permutexvar_epi16(_mm512_sub_epi16(LaneIndex(), _mm512_set1_epi16(int16_t(shift))), block);
    _mm512_mask_storeu_epi16(dst + 2 * size_t(head) - 64, __mmask32(~uint32_t{0} << shift), moved);
}

template <class Row>
void CombineTail(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, size_t n,
                 const Row& row, int32_t i, int32_t width)
{
    const auto block = [&](int32_t c) { return CombineBlock(upper + c, lower + c, n, row.At(colTerms, n, size_t(c))); };
    for (; i + 32 <= width; i += 32) StoreU(dst + 2 * size_t(i), block(i));
    if (i == width) return;
    const int32_t last = width - 32;  // lane k of the store holds lane k + (i - last) of this block
    const __m512i moved =
        _mm512_permutexvar_epi16(_mm512_add_epi16(LaneIndex(), _mm512_set1_epi16(int16_t(i - last))), block(last));
    _mm512_mask_storeu_epi16(dst + 2 * size_t(i), __mmask32((uint64_t{1} << (width - i)) - 1), moved);
}

template <class Row>
void CombineRowStreaming(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    const int32_t head = StreamHeadColumns(dst);
    if (head < 0 || head + 64 > width) return CombineRow<Row>(dst, upper, lower, colTerms, fy, padded, width);
    const Row row(fy);
    const size_t n = size_t(padded);
    CombineHead(dst, upper, lower, colTerms, n, row, head);
    int32_t i = head;
    for (; i + 64 <= width; i += 64) CombineWide<true>(dst, upper, lower, colTerms, n, size_t(i), row);
    CombineTail(dst, upper, lower, colTerms, n, row, i, width);
}

template <class Row0, class Row1>
void CombineTwoRowsStreaming(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                             const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    const int32_t head = StreamHeadColumns(dst0);
    if (head < 0 || head != StreamHeadColumns(dst1) || head + 64 > width)
        return CombineTwoRows<Row0, Row1>(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
    const Row0 row0(fy0);
    const Row1 row1(fy1);
    const size_t n = size_t(padded);
    CombineHead(dst0, upper, lower, colTerms, n, row0, head);
    CombineHead(dst1, upper, lower, colTerms, n, row1, head);
    int32_t i = head;
    for (; i + 64 <= width; i += 64)
        CombineWidePair<true>(dst0, dst1, upper, lower, colTerms, n, size_t(i), row0, row1);
    CombineTail(dst0, upper, lower, colTerms, n, row0, i, width);
    CombineTail(dst1, upper, lower, colTerms, n, row1, i, width);
}

template <class Row>
struct DeriveWith {
    static void Run(uint32_t fy, uint16_t* records, const uint16_t* colTerms, int32_t padded)
    {
        DeriveRow<Row>(records, colTerms, fy, padded);
    }
};

// The row and row-pair entries, with ordinary stores or streaming ones: the
// form of each row's kind (ForRowKind) and of each pair's (ForRowPair).
template <bool Stream>
struct Combines {
    template <class Row>
    struct With {
        static void Run(uint32_t fy, uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                        int32_t padded, int32_t width)
        {
            if constexpr (Stream) {
                CombineRowStreaming<Row>(dst, upper, lower, colTerms, fy, padded, width);
            } else {
                CombineRow<Row>(dst, upper, lower, colTerms, fy, padded, width);
            }
        }
    };

    template <class Row0, class Row1>
    struct PairWith {
        static void Run(uint32_t fy0, uint32_t fy1, uint8_t* dst0, uint8_t* dst1, const uint8_t* upper,
                        const uint8_t* lower, const uint16_t* colTerms, int32_t padded, int32_t width)
        {
            if constexpr (Stream) {
                CombineTwoRowsStreaming<Row0, Row1>(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
            } else {
                CombineTwoRows<Row0, Row1>(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
            }
        }
    };

    static void Lines(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
    {
        ForRowKind<BilinearRow, With>(fy, dst, upper, lower, colTerms, padded, width);
    }

    static void Pair(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                     uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
    {
        ForRowPair<BilinearRow, With, PairWith>(fy0, fy1, dst0, dst1, upper, lower, colTerms, padded, width);
    }
};

}  // namespace

// The horizontal rule on 32 columns, the AVX2 form's sequence: with d = K(second) - K(first),
// (K(first) a0 + K(second) a1 + 2048) >> 12 = K(first) + ((d a1 + 2048) >> 12),
// the product formed exactly by a multiply-add of (d, 1) with (a1, 2048) in
// 32-bit lanes and shifted arithmetically (d may be negative). The unpacks
// and the pack work within 128-bit lanes and so keep the column order. A
// macropixel's chroma (K_i + K_(i+1) + 1) >> 1 is the unsigned average of
// adjacent lanes.
void HorizontalPlanesAvx512(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                          int32_t width)
{
    const size_t n = size_t(padded);
    const __m512i ones = _mm512_set1_epi16(1), half = _mm512_set1_epi16(kPairOne / 2);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const auto block = [&](size_t i) {
        const __m512i a1 = LoadU(rightWeights + i);
        const __m512i wlo = _mm512_unpacklo_epi16(a1, half), whi = _mm512_unpackhi_epi16(a1, half);
        const auto sample = [&](int32_t t) {
            return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps + t * n + i)));
        };
        const auto blend = [&](int32_t t) {
            const __m512i first = sample(t), d = _mm512_sub_epi16(sample(t + 1), first);
            const __m512i lo = _mm512_srai_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(d, ones), wlo), kPairBits);
            const __m512i hi = _mm512_srai_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(d, ones), whi), kPairBits);
            return _mm512_add_epi16(first, _mm512_packs_epi32(lo, hi));
        };
        const __m512i y = blend(kTapY0), u = blend(kTapU0), v = blend(kTapV0);
        const __m512i uMean = _mm512_avg_epu16(u, _mm512_srli_epi32(u, 16));
        const __m512i vMean = _mm512_avg_epu16(v, _mm512_srli_epi32(v, 16));
        const __m512i chroma = _mm512_or_si512(_mm512_and_si512(uMean, low16), _mm512_slli_epi32(vMean, 16));
        return _mm512_or_si512(y, _mm512_slli_epi16(chroma, 8));
    };
    int32_t i = 0;
    for (; i + 32 <= width; i += 32) StoreU(dst + 2 * size_t(i), block(size_t(i)));
    if (i == width) return;
    _mm512_mask_storeu_epi16(dst + 2 * size_t(i), __mmask32((uint64_t{1} << (width - i)) - 1), block(size_t(i)));
}

// Per four windows (64 columns) one 512-bit byte shuffle per tap run, each
// window and its mask in its own 128-bit lane: the shuffles of the AVX2 form
// in a quarter of the stores. A last two windows (padded is a multiple of 32)
// fill the low lanes, stored under a mask; their high lanes repeat them.
void ExpandWindowsAvx512(uint8_t* taps, const uint8_t* planes, int32_t sourceWidth, const ColumnWindow* windows,
                         int32_t padded)
{
    const size_t n = size_t(padded);
    const uint8_t* y = planes;
    const uint8_t* u = planes + LumaPlaneBytes(sourceWidth);
    const uint8_t* v = u + ChromaPlaneBytes(sourceWidth);
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto block = [&](size_t i, const ColumnWindow* w0, const ColumnWindow* w1, const ColumnWindow* w2,
                           const ColumnWindow* w3, __mmask64 bytes) {
        const auto lanes = [&](const auto& of) {
            const __m512i low = _mm512_inserti32x4(_mm512_castsi128_si512(load(of(*w0))), load(of(*w1)), 1);
            return _mm512_inserti32x4(_mm512_inserti32x4(low, load(of(*w2)), 2), load(of(*w3)), 3);
        };
        const __m512i luma = lanes([](const ColumnWindow& w) { return w.luma; });
        const __m512i first = lanes([](const ColumnWindow& w) { return w.first; });
        const __m512i second = lanes([](const ColumnWindow& w) { return w.second; });
        const __m512i yw = lanes([&](const ColumnWindow& w) { return y + w.lumaBase; });
        const __m512i yw1 = lanes([&](const ColumnWindow& w) { return y + w.lumaBase + 1; });
        const __m512i uw = lanes([&](const ColumnWindow& w) { return u + w.chromaBase; });
        const __m512i vw = lanes([&](const ColumnWindow& w) { return v + w.chromaBase; });
        const auto store = [&](int32_t t, __m512i x) { _mm512_mask_storeu_epi8(taps + t * n + i, bytes, x); };
        store(kTapY0, _mm512_shuffle_epi8(yw, luma));
        store(kTapY1, _mm512_shuffle_epi8(yw1, luma));
        store(kTapU0, _mm512_shuffle_epi8(uw, first));
        store(kTapU1, _mm512_shuffle_epi8(uw, second));
        store(kTapV0, _mm512_shuffle_epi8(vw, first));
        store(kTapV1, _mm512_shuffle_epi8(vw, second));
    };
    size_t i = 0;
    for (; i + 4 * kWindowColumns <= n; i += 4 * kWindowColumns, windows += 4)
        block(i, windows, windows + 1, windows + 2, windows + 3, ~__mmask64{0});
    if (i < n) block(i, windows, windows + 1, windows, windows + 1, __mmask64{0xFFFFFFFF});
}

void DeriveRecordsAvx512(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    ForRowKind<BilinearRow, DeriveWith>(fy, records, colTerms, padded);
}

void DerivePanoramaAvx512(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    DeriveRow<PanoramaRow>(records, colTerms, fy, padded);
}

void CombineLinesAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                      int32_t padded, int32_t width)
{
    Combines<false>::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                          const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Combines<false>::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombineLinesStreamingAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                 uint32_t fy, int32_t padded, int32_t width)
{
    Combines<true>::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairStreamingAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                   const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Combines<true>::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                         uint32_t fy, int32_t padded, int32_t width)
{
    CombineRow<PanoramaRow>(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaStreamingAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                    uint32_t fy, int32_t padded, int32_t width)
{
    CombineRowStreaming<PanoramaRow>(dst, upper, lower, colTerms, fy, padded, width);
}

}  // namespace zant
