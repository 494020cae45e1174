// BuildLinearTables: index tables and weights of the bilinear scaler.
//
// Common start: the steps are 16.16 source distances between neighbouring
// output pixels, ((in - 1) << 16) / (out - 1) as 64-bit quotients; positions
// accumulate them in 32 bits (wrapping), index = position >> 16 (arithmetic),
// fraction = its low 16 bits. The last row's index is forced to in_h - 2.
//
// Then one of three branches, in this order:
//   panorama (m_bPanorama)          column taps in sixteenths from the panorama
//                                   mapping, records (c0, c1) x (1 - fy, fy) truncated
//   horizontal-only (in_h = H,      weight pairs in 4096ths, one per column,
//     in_w != A)                    position computed afresh per column
//   two-dimensional (otherwise)     records in 256ths, each weight rounded half
//                                   up, the sum corrected from 257 to 256
// The last column and row take index in - 2 and fraction 0xFFFF, so their
// weight is on the last source pixel and line whatever the step's rounding.
#include "linear/linear_format.h"
#include "linear/panorama.h"
#include "processor/geometry.h"
#include "processor/video_scaling.h"

namespace zant {

namespace {

int32_t Step(int64_t in, int64_t out) { return static_cast<int32_t>(((in - 1) * kPositionOne) / (out - 1)); }

int32_t IndexOf(uint32_t position) { return static_cast<int32_t>(position) >> kPositionBits; }

// Fraction of row or column k of count, from the accumulated position.
uint32_t FractionOf(uint32_t position, int32_t k, int32_t count)
{
    return k == count - 1 ? kLastFraction : (position & 0xFFFFu);
}

struct Sizes {
    int32_t inW, inH, width, height;
    int32_t ystep;
};

void BuildTwoDimensional(const Sizes& s, uint32_t* colIndex, uint16_t* records)
{
    const int32_t xstep = Step(s.inW, s.width);
    uint32_t rowPosition = 0;
    for (int32_t j = 0; j < s.height; ++j, rowPosition += uint32_t(s.ystep)) {
        const uint64_t fy = FractionOf(rowPosition, j, s.height);
        uint16_t* record = records + 4 * size_t(j) * size_t(s.width);
        uint32_t colPosition = 0;
        for (int32_t i = 0; i < s.width; ++i, colPosition += uint32_t(xstep), record += 4) {
            const uint64_t fx = FractionOf(colPosition, i, s.width);
            constexpr uint64_t one = kPositionOne, round = uint64_t{1} << 23;
            uint32_t w3 = uint32_t((fx * fy + round) >> 24);
            uint32_t w2 = uint32_t(((one - fx) * fy + round) >> 24);
            uint32_t w1 = uint32_t((fx * (one - fy) + round) >> 24);
            // Three roundings up can give 257 in all, never more.
            if (w1 + w2 + w3 > uint32_t(kRecordOne)) {
                if (w1 != 0)
                    --w1;
                else if (w2 != 0)
                    --w2;
                else
                    --w3;
            }
            record[0] = uint16_t(kRecordOne - w1 - w2 - w3);
            record[1] = uint16_t(w1);
            record[2] = uint16_t(w2);
            record[3] = uint16_t(w3);
        }
    }
    uint32_t position = 0;
    for (int32_t i = 0; i < s.width; ++i, position += uint32_t(xstep)) colIndex[i] = uint32_t(IndexOf(position));
    colIndex[s.width - 1] = uint32_t(s.inW - 2);
}

void BuildHorizontal(const Sizes& s, uint32_t* colIndex, uint16_t* pairs)
{
    for (int32_t i = 0; i < s.width - 1; ++i) {
        const int64_t p = (int64_t{i} * (s.inW - 1) * kPairOne) / (s.width - 1);
        const auto f = uint16_t(p & (kPairOne - 1));
        pairs[2 * size_t(i)] = uint16_t(kPairOne - f);
        pairs[2 * size_t(i) + 1] = f;
        colIndex[i] = uint32_t(static_cast<int32_t>(p) >> kPairBits);
    }
    colIndex[s.width - 1] = uint32_t(s.inW - 2);
    pairs[2 * size_t(s.width) - 2] = 0;
    pairs[2 * size_t(s.width) - 1] = uint16_t(kPairOne);
}

// Records of the panorama mapping: each column's pair in sixteenths times the
// row's (65536 - fy, fy), truncated to 256ths; no correction, so a record
// sums to 254, 255 or 256.
void BuildPanoramaRecords(const Sizes& s, const uint16_t* colWeight, uint16_t* records)
{
    uint32_t rowPosition = 0;
    for (int32_t j = 0; j < s.height; ++j, rowPosition += uint32_t(s.ystep)) {
        const uint32_t fy = FractionOf(rowPosition, j, s.height);
        const uint32_t gy = uint32_t(kPositionOne) - fy;
        uint16_t* record = records + 4 * size_t(j) * size_t(s.width);
        for (int32_t i = 0; i < s.width; ++i, record += 4) {
            const uint32_t c0 = colWeight[2 * size_t(i)], c1 = colWeight[2 * size_t(i) + 1];
            record[0] = uint16_t((c0 * gy) >> 12);
            record[1] = uint16_t((c1 * gy) >> 12);
            record[2] = uint16_t((c0 * fy) >> 12);
            record[3] = uint16_t((c1 * fy) >> 12);
        }
    }
}

}  // namespace

void CZantVideoScaling::BuildLinearTables()
{
    const Sizes s{InputWidth(), InputHeight(), m_nActiveWidth, m_nActiveHeight,
                  Step(InputHeight(), m_nActiveHeight)};

    uint32_t rowPosition = 0;
    for (int32_t j = 0; j < s.height; ++j, rowPosition += uint32_t(s.ystep))
        m_pRowIndex[j] = uint32_t(IndexOf(rowPosition));
    m_pRowIndex[s.height - 1] = uint32_t(s.inH - 2);

    if (m_bPanorama) {
        int64_t natural = 0;
        PanoramaMap map;
        // The planner chose the mapping only where it is defined and every
        // column index lies in the row, so both calls succeed here; should
        // they not, the uniform mapping keeps the tables filled.
        if (NaturalWidth(uint32_t(s.inW), m_nSrcAspectX, m_nSrcAspectY, m_nDstAspectX, m_nDstAspectY,
                         m_nStretchPercent, m_nOutputWidth, &natural) &&
            MakePanoramaMap(uint32_t(s.inW), natural, m_nLinearPercent, s.width, &map)) {
            for (int32_t i = 0; i < s.width; ++i) {
                const PanoramaColumn column = PanoramaColumnAt(map, i);
                m_pColIndex[i] = uint32_t(column.index);
                m_pColWeight[2 * size_t(i)] = column.c0;
                m_pColWeight[2 * size_t(i) + 1] = column.c1;
            }
            BuildPanoramaRecords(s, m_pColWeight, m_pPixelWeight);
            return;
        }
    } else if (s.inH == s.height && s.inW != s.width) {
        BuildHorizontal(s, m_pColIndex, m_pPixelWeight);
        return;
    }
    BuildTwoDimensional(s, m_pColIndex, m_pPixelWeight);
}

}  // namespace zant
