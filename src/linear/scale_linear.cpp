// SPDX-License-Identifier: BSD-2-Clause
// The bilinear scaler's frame driver and the choice of its path.
#include <cstddef>
#include <cstring>

#include "common/line_prefetch.h"
#include "linear/linear_format.h"
#include "linear/linear_frame.h"
#include "linear/linear_scaler.h"

namespace zant {

// Picks a scaling path from the frame's geometry, sizes the tables that path needs, and runs it
// over a frame. ScaleLinearFrame switches on the path kept in the LinearFrame and drives the
// frame's kernels. On the general path ScaleGeneral selects how a source line is expanded and
// which combine kernels apply, then CombineRows walks the output rows. The general and the
// windowed horizontal paths write into the frame's lineTaps scratch, so calls that share a frame
// must not overlap there.
LinearPath ChooseLinearPath(int32_t inW, int32_t inH, int32_t width, int32_t height, bool panorama)
{
    // The height divides here, so it must not be zero. Remainder 0 means a whole number of source
    // lines per output row: 576 lines to 288 rows pass with a step of 2, while 288 to 576 leaves
    // 288 and falls through. Being first, this test wins over the horizontal path when the heights
    // are equal.
    if (inW == kFixedSourceWidth && uint32_t(inH) % uint32_t(height) == 0) {
        if (width == kFixedWidth640) return LinearPath::kFixed640;
        if (width == kFixedWidth704) return LinearPath::kFixed704;
    }
    if (!panorama && inW != width && inH == height) return LinearPath::kHorizontal;
    // Doubled in 64 bits, so a large height cannot overflow the comparison.
    if (inW == width && int64_t{inH} == 2 * int64_t{height}) return LinearPath::kRowCopy;
    return LinearPath::kGeneral;
}

LinearTableSizes LinearTableSizesFor(LinearPath path, int32_t inW, int32_t width, int32_t height,
                                     const LinearLayout& layout)
{
    LinearTableSizes n{};
    const bool general = path == LinearPath::kGeneral;
    if (!general && path != LinearPath::kHorizontal) return n;  // the fixed-ratio and copy paths read no block
    const int32_t padded = PaddedColumns(width);
    if (layout.packedGroups != 0) {
        n.packedWindows = PackedWindowCount(padded);
        n.lineTaps = general ? 2 * TapRowBytes(padded, false) : 0;  // the horizontal rows come from the line
    } else if (layout.pairWindows) {
        n.pairWindows = uint64_t(padded / kWindowColumns);  // with the right weights
        n.lineTaps = SplitPlaneBytes(inW);
    } else if (layout.signedTaps) {
        n.signedWindows = uint64_t(padded / kWindowColumns);
        n.lineTaps = 2 * TapRowBytes(padded, false) + SplitPlaneBytes(inW);
    } else if (layout.windowColumns != 0) {
        n.windows = uint64_t(padded / layout.windowColumns);
        n.lineTaps = (general ? 2 : 1) * TapRowBytes(padded, false) + SplitPlaneBytes(inW);
    } else if (layout.quadWindows) {
        n.quadWindows = uint64_t(padded / kColumnBlock);
        n.lineTaps = 2 * TapRowBytes(padded, false);
    } else if (general) {
        n.colIndex = uint64_t(padded);
        // The source tap table, or where lines are expanded straight from the
        // frame, nothing more (byte rows) or the copy of its last line (word rows).
        const uint64_t through = !ExpandsFromLine(inW, width) ? SourceTapTableBytes(inW)
                                 : layout.wordTaps            ? LineCopyBytes(inW)
                                                              : 0;
        n.lineTaps = 2 * TapRowBytes(padded, layout.wordTaps) + through;
    } else {
        n.colIndex = uint64_t(width);
        n.pixelWeight = 2 * uint64_t(width);
    }
    if (general) {
        n.rowIndex = uint64_t(height);
        n.rowTerms = uint64_t(height);
        n.colTerms = uint64_t(layout.splitTerms ? kColumnTermRuns : kTermSplit) * uint64_t(padded);
    } else if (n.pixelWeight == 0 && n.pairWindows == 0) {
        n.rightWeights = uint64_t(padded);
    }
    return n;
}

namespace {

// Where the output is large (PrefetchesOutputPages), the pages of the output
// row kOutputPrefetchRows below row j.
[[gnu::always_inline]] inline void PrefetchOutputAhead(const LinearFrame& f, uint8_t* dst, int32_t dstStride, int32_t j)
{
    if (f.prefetchOutput && j + kOutputPrefetchRows < f.height)
        PrefetchOutputPages(dst + (j + kOutputPrefetchRows) * ptrdiff_t{dstStride}, 2 * f.width);
}

// General path. The two tap rows of the scratch block hold two expanded
// source lines; a line is expanded only when the row needs it and neither row
// holds it, and never into the row that holds the other line of the pair, so
// an enlargement by k expands each line once for about k rows. Each row's
// records are derived by the combine kernel as it goes. Where the kernel set
// has a pair form, two rows of one line pair are combined in one pass, which
// reads their taps once. The tap rows are of bytes or of words (Tap);
// expand(slot, line, ahead) fills one and prefetches the line `ahead` (the
// used line kPrefetchLineDistance lines on, or null), along its reads where
// its kernel can, else after it; source(line) is the line in the frame.
template <class Tap, class Source, class Expand>
void CombineRows(const LinearFrame& f, uint8_t* dst, int32_t dstStride, Tap* const (&taps)[2], Source source,
                 Expand expand,
                 void (*combine)(uint8_t*, const Tap*, const Tap*, const uint16_t*, uint32_t, int32_t, int32_t),
                 void (*pair)(uint8_t*, uint8_t*, const Tap*, const Tap*, const uint16_t*, uint32_t, uint32_t, int32_t,
                              int32_t))
{
    const auto row = [&](int32_t j) { return dst + j * ptrdiff_t{dstStride}; };
    int64_t held[2] = {-1, -1};
    UsedLines ahead(f.rowIndex, 0, f.height, 0, 1);
    ahead.Skip(kPrefetchLineDistance);
    const auto fill = [&](int32_t slot, int64_t line) {
        const int64_t next = ahead.Next();
        expand(slot, line, next >= 0 ? source(next) : nullptr);
        held[slot] = line;
    };
    for (int32_t j = 0; j < f.height;) {
        const int64_t r = f.rowIndex[j];
        PrefetchOutputAhead(f, dst, dstStride, j);
        int32_t upper = held[0] == r ? 0 : held[1] == r ? 1 : -1;
        int32_t lower = held[0] == r + 1 ? 0 : held[1] == r + 1 ? 1 : -1;
        if (upper < 0) {
            upper = lower == 0 ? 1 : 0;
            fill(upper, r);
        }
        if (lower < 0) {
            lower = 1 - upper;
            fill(lower, r + 1);
        }
        if (pair && j + 1 < f.height && f.rowIndex[j + 1] == r) {
            PrefetchOutputAhead(f, dst, dstStride, j + 1);
            pair(row(j), row(j + 1), taps[upper], taps[lower], f.colTerms, f.rowTerms[j], f.rowTerms[j + 1], f.padded,
                 f.width);
            j += 2;
            continue;
        }
        combine(row(j), taps[upper], taps[lower], f.colTerms, f.rowTerms[j], f.padded, f.width);
        ++j;
    }
}

void ScaleGeneral(const LinearFrame& f, uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    const LinearKernels& k = *f.kernels;
    const size_t plane = size_t(f.padded);
    const auto line = [&](int64_t r) { return src + r * srcStride; };
    if (f.layout.wordTaps) {
        uint16_t* const first = reinterpret_cast<uint16_t*>(f.lineTaps);
        uint16_t* const taps[2] = {first, first + kTapRuns * plane};
        uint8_t* const table = f.lineTaps + 2 * TapRowBytes(f.padded, true);
        const auto expand = [&](int32_t slot, int64_t r, const uint8_t* ahead) {
            if (ExpandsFromLine(f.inW, f.width)) {
                // The frame's last line from a copy after the tap rows,
                // followed by zeros, which the expansion may read.
                const uint8_t* from = line(r);
                if (r == f.inH - 1) {
                    std::memcpy(table, from, 2 * size_t(f.inW));
                    std::memset(table + 2 * size_t(f.inW), 0, kWordLineOverread);
                    from = table;
                }
                k.expandLineWords(taps[slot], from, f.colIndex, f.padded, ahead);
            } else {
                k.sourceTaps(table, line(r), f.inW);
                k.gatherWords(taps[slot], table, f.colIndex, f.padded);
                if (ahead) PrefetchLine(ahead, 2 * f.inW);
            }
        };
        CombineRows(f, dst, dstStride, taps, line, expand, f.panorama ? k.combinePanoramaWords : k.combineWords,
                    f.panorama ? nullptr : k.combineWordPair);
        return;
    }
    uint8_t* const taps[2] = {f.lineTaps, f.lineTaps + kTapRuns * plane};
    uint8_t* const table = f.lineTaps + 2 * TapRowBytes(f.padded, false);  // the source taps or the split planes
    const LinearLayout& l = f.layout;
    const auto expand = [&](int32_t slot, int64_t r, const uint8_t* ahead) {
        // The quad and packed windows and the split read the line from its
        // start and prefetch the line ahead along their reads; the others
        // after them.
        if (l.quadWindows) return k.expandQuads(taps[slot], line(r), f.quadWindows, f.padded, ahead);
        if (l.packedGroups != 0)
            return k.expandPacked(taps[slot], line(r), f.inW, f.packedWindows, l.packedGroups, f.padded, ahead);
        if (l.signedTaps || l.windowColumns != 0) {
            k.splitLine(table, line(r), f.inW, ahead);
            const bool wide = l.windowColumns == kWindowColumns;
            if (l.signedTaps)
                return (wide ? k.expandSignedWindows : k.expandSignedNarrowWindows)(taps[slot], table, f.inW,
                                                                                    f.signedWindows, f.padded);
            return (wide ? k.expandWindows : k.expandNarrowWindows)(taps[slot], table, f.inW, f.windows, f.padded);
        }
        if (ExpandsFromLine(f.inW, f.width)) {
            k.expandLine(taps[slot], line(r), f.colIndex, f.padded);
        } else {
            k.sourceTaps(table, line(r), f.inW);
            k.gatherTaps(taps[slot], table, f.colIndex, f.padded);
        }
        if (ahead) PrefetchLine(ahead, 2 * f.inW);
    };
    if (l.signedTaps) {
        if (f.streamOutput) {
            CombineRows(f, dst, dstStride, taps, line, expand,
                        f.panorama ? k.combineSignedPanoramaStreaming : k.combineSignedStreaming,
                        f.panorama ? nullptr : k.combineSignedPairStreaming);
            FenceStreamedStores();
            return;
        }
        CombineRows(f, dst, dstStride, taps, line, expand, f.panorama ? k.combineSignedPanorama : k.combineSigned,
                    f.panorama ? nullptr : k.combineSignedPair);
        return;
    }
    if (f.streamOutput) {
        CombineRows(f, dst, dstStride, taps, line, expand,
                    f.panorama ? k.combinePanoramaStreaming : k.combineLinesStreaming,
                    f.panorama ? k.combinePanoramaPairStreaming : k.combineRowPairStreaming);
        FenceStreamedStores();
        return;
    }
    CombineRows(f, dst, dstStride, taps, line, expand, f.panorama ? k.combinePanorama : k.combineLines,
                f.panorama ? k.combinePanoramaPair : k.combineRowPair);
}

}  // namespace

void ScaleLinearFrame(const LinearFrame& f, uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    const LinearKernels& k = *f.kernels;
    const ptrdiff_t dstStep = dstStride;
    switch (f.path) {
    case LinearPath::kFixed640:
    case LinearPath::kFixed704: {
        const FixedRowFn row = f.path == LinearPath::kFixed640 ? k.row720To640 : k.row720To704;
        const ptrdiff_t srcStep = ptrdiff_t{srcStride} * (uint32_t(f.inH) / uint32_t(f.height));
        for (int32_t j = 0; j < f.height; ++j) row(dst + j * dstStep, src + j * srcStep);
        return;
    }
    case LinearPath::kHorizontal:
        if (f.layout.packedGroups != 0) {
            const HorizontalPackedFn row = f.streamOutput ? k.horizontalPackedStreaming : k.horizontalPacked;
            for (int32_t j = 0; j < f.height; ++j)
                row(dst + j * dstStep, src + j * ptrdiff_t{srcStride}, f.inW, f.packedWindows, f.layout.packedGroups,
                    f.rightWeights, f.padded, f.width);
            if (f.streamOutput) FenceStreamedStores();
            return;
        }
        if (f.layout.pairWindows) {
            uint8_t* const planes = f.lineTaps;
            for (int32_t j = 0; j < f.height; ++j) {
                k.splitLine(planes, src + j * ptrdiff_t{srcStride}, f.inW, nullptr);
                k.horizontalWindows(dst + j * dstStep, planes, f.inW, f.pairWindows, f.padded, f.width);
            }
            return;
        }
        if (f.layout.windowColumns != 0) {
            // Each line split into its planes and expanded by the windows into
            // the tap row, then filtered from its planes.
            const ExpandWindowsFn expandWindows =
                f.layout.windowColumns == kWindowColumns ? k.expandWindows : k.expandNarrowWindows;
            uint8_t* const taps = f.lineTaps;
            uint8_t* const planes = f.lineTaps + TapRowBytes(f.padded, false);
            for (int32_t j = 0; j < f.height; ++j) {
                k.splitLine(planes, src + j * ptrdiff_t{srcStride}, f.inW, nullptr);
                expandWindows(taps, planes, f.inW, f.windows, f.padded);
                k.horizontalPlanes(dst + j * dstStep, taps, f.rightWeights, f.padded, f.width);
            }
            return;
        }
        for (int32_t j = 0; j < f.height; ++j)
            k.horizontalRow(dst + j * dstStep, src + j * ptrdiff_t{srcStride}, f.colIndex, f.pixelWeight, f.width);
        return;
    case LinearPath::kRowCopy:
        k.copyRows(src, dst, 2 * f.width, f.height, 2 * ptrdiff_t{srcStride}, dstStep);
        return;
    case LinearPath::kGeneral:
        ScaleGeneral(f, dst, src, srcStride, dstStride);
        return;
    }
}

void CLinearScaler::ScaleLinear(uint8_t* dst, const uint8_t* src, int32_t srcStride, int32_t dstStride)
{
    if (m_border.painted)
        PaintBorderRows(m_fillBlack, m_border, FrameOf(m_border, dst, dstStride), dstStride, 0, m_border.rows);
    ScaleLinearFrame(m_linearFrame, dst, src, srcStride, dstStride);
    if (m_border.painted && m_borderStreams) FenceStreamedStores();
}

}  // namespace zant
