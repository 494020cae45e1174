// SPDX-License-Identifier: BSD-2-Clause
// AVX-512 (F and BW) forms of the general path's kernels and of the
// horizontal rule on tap planes; the same bytes as their scalar forms in
// linear_rows.cpp. The derived records, the row combination (split blocks of
// 64 columns, the rest in widened blocks of 32) and the horizontal rule are
// the shared bodies of linear_rows_simd.h on AVX-512; the streaming
// combination's head and tail and the window shuffles are AVX-512's own.
#include <immintrin.h>

#include <cstddef>

#include "common/simd_avx512.h"
#include "linear/linear_format.h"
#include "linear/linear_kernels_avx512.h"
#include "linear/linear_rows_simd.h"

namespace zant {

namespace {

using Rules = LinearSimd<Avx512>;
// Blocks of 64 columns in the split form, their terms from the reordered
// planes (the prepare steps of the set build them), the rest in widened
// blocks of 32.
using SplitBlock = Rules::Split<Rules::SplitPlaneTerms>;
using Block = Rules::Widened;
using Plain = Rules::Combination<SplitBlock, Block>;

// The streaming combination of one row or the two rows of a pair, for large
// outputs (StreamsOutput). The columns before the row's first 64-byte
// boundary (StreamHeadColumns) and those after its last whole 128-byte block
// are stored ordinarily, the blocks between with streaming stores; a row
// that does not start on a macropixel-aligned address, or is too short for
// one block, is stored ordinarily throughout (Plain), and so is a pair whose
// two rows lie differently against the 64-byte lines.
//
// The head and the tail of a streamed row, each one block computed where it
// reads only inside the padded planes (a head from column 0, a tail as the
// block that ends at the row's end; width >= 64 here) and moved across lanes
// so that its store ends at the row's first line boundary or starts at its
// last one (Avx512::StoreWordsEndingAt, StoreWordsFrom): no store touches a
// streamed line (a pillarboxed 1920x1080 frame, whose rows start mid-line,
// took twice as long with the same buffers when one did).
struct Streaming {
    template <size_t Rows, class... RowKinds>
    static void Run(const OutputRows<Rows> dst, const uint8_t* upper, const uint8_t* lower,
                    const uint16_t* colTerms, int32_t padded, int32_t width, const RowKinds... rows)
    {
        const int32_t head = StreamHeadOfRows(dst);
        if (head < 0 || head + SplitBlock::kColumns > width)
            return Plain::Run(dst, upper, lower, colTerms, padded, width, rows...);
        const size_t n = size_t(padded);
        if (head > 0) {
            const auto block = Block::Combine(upper, lower, colTerms, n, 0, rows...);
            for (size_t r = 0; r < Rows; ++r) Avx512::StoreWordsEndingAt(dst[r] + 2 * size_t(head), block[r][0], head);
        }
        int32_t i = head;
        for (; i + SplitBlock::kColumns <= width; i += SplitBlock::kColumns) {
            const auto out = SplitBlock::Combine(upper, lower, colTerms, n, size_t(i), rows...);
            for (size_t r = 0; r < Rows; ++r)
                for (size_t k = 0; k < 2; ++k)
                    _mm512_stream_si512(reinterpret_cast<__m512i*>(dst[r] + 2 * size_t(i) + 64 * k), out[r][k]);
        }
        for (; i + Block::kColumns <= width; i += Block::kColumns) {
            const auto out = Block::Combine(upper, lower, colTerms, n, size_t(i), rows...);
            for (size_t r = 0; r < Rows; ++r) Avx512::Store(dst[r] + 2 * size_t(i), out[r][0]);
        }
        if (i == width) return;
        const int32_t last = width - Block::kColumns;  // the block that ends at the row's end
        const auto block = Block::Combine(upper, lower, colTerms, n, size_t(last), rows...);
        for (size_t r = 0; r < Rows; ++r)
            Avx512::StoreWordsFrom(dst[r] + 2 * size_t(i), block[r][0], i - last, width - i);
    }
};

using Rows = Rules::Combines<Plain>;
using StreamingRows = Rules::Combines<Streaming>;

}  // namespace

void HorizontalPlanesAvx512(uint8_t* dst, const uint8_t* taps, const uint16_t* rightWeights, int32_t padded,
                            int32_t width)
{
    Rules::HorizontalPlanes(dst, taps, rightWeights, padded, width);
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
    Rules::DeriveRecords(records, colTerms, fy, padded);
}

void DerivePanoramaAvx512(uint16_t* records, const uint16_t* colTerms, uint32_t fy, int32_t padded)
{
    Rules::DerivePanorama(records, colTerms, fy, padded);
}

void CombineLinesAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms, uint32_t fy,
                        int32_t padded, int32_t width)
{
    Rows::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                          const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Rows::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                           uint32_t fy, int32_t padded, int32_t width)
{
    Rows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaPairAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                               const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    Rows::PanoramaPair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombineLinesStreamingAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                 uint32_t fy, int32_t padded, int32_t width)
{
    StreamingRows::Lines(dst, upper, lower, colTerms, fy, padded, width);
}

void CombineRowPairStreamingAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                   const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded, int32_t width)
{
    StreamingRows::Pair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

void CombinePanoramaStreamingAvx512(uint8_t* dst, const uint8_t* upper, const uint8_t* lower, const uint16_t* colTerms,
                                    uint32_t fy, int32_t padded, int32_t width)
{
    StreamingRows::Panorama(dst, upper, lower, colTerms, fy, padded, width);
}

void CombinePanoramaPairStreamingAvx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* upper, const uint8_t* lower,
                                        const uint16_t* colTerms, uint32_t fy0, uint32_t fy1, int32_t padded,
                                        int32_t width)
{
    StreamingRows::PanoramaPair(dst0, dst1, upper, lower, colTerms, fy0, fy1, padded, width);
}

}  // namespace zant
