// SPDX-License-Identifier: BSD-2-Clause
// GetProperty and SetProperty: the property records.
#include "processor/video_scaling.h"

namespace zant {

namespace {

// Copies configuration between caller records and the scaler's fields, and rebuilds the scaler
// when a change affects the plan. SetProperty holds the lock across the store, Uninitialize and
// Initialize, so ProcessFrame, which takes the same lock, can't run between new settings and their
// tables. GetProperty only reads the stored values, which may differ from those passed in because
// sizes are rounded and percentages clamped.
constexpr uint32_t kMinOutputSize = 16;
constexpr uint32_t kMaxOutputSize = 4000;

// Percentages compare as unsigned words: anything above 100, every negative
// value included, becomes 100.
uint32_t ClampPercent(int32_t word) { return uint32_t(word) > 100u ? 100u : uint32_t(word); }

// The unsigned comparison also rejects negative words, since -1 becomes the largest value.
bool OutputSizeAccepted(int32_t word) { return uint32_t(word) >= kMinOutputSize && uint32_t(word) <= kMaxOutputSize; }

}  // namespace

// Takes no lock and loads the fields one at a time, so a record is not a single snapshot while
// another thread is in SetProperty. The caller's record must hold 4, 7 or 1 words, depending on
// id.
int32_t CZantVideoScaling::GetProperty(int32_t id, int32_t* record)
{
    if (!record) return E_POINTER;
    if (id == PROPERTY_OUTPUT_FRAME) {
        // Words 4 and 5 (the output aspect) are not reported: a four-word record reads it.
        record[0] = int32_t(m_nOutputWidth.load());
        record[1] = int32_t(m_nOutputHeight.load());
        record[2] = int32_t(m_nSrcAspectX.load());
        record[3] = int32_t(m_nSrcAspectY.load());
        return S_OK;
    }
    if (id == PROPERTY_SCALING_MODE) {
        record[0] = m_nAlgorithm.load();
        record[1] = int32_t(m_nStretchPercent.load());
        record[2] = int32_t(m_nLinearPercent.load());
        record[3] = int32_t(m_nMaxBorder.load());
        record[4] = int32_t(m_nReserved4.load());
        record[5] = m_nReserved5.load();
        record[6] = m_nReserved6;
        return S_OK;
    }
    if (id == PROPERTY_CAPABILITY) {
        record[0] = m_nCapability;
        return S_OK;
    }
    return S_FALSE;
}

int32_t CZantVideoScaling::SetProperty(int32_t id, const int32_t* record)
{
    if (!record) return E_POINTER;
    // Uninitialize and Initialize take m_csLock again below, so the lock must allow re-entry by
    // the same thread.
    CLockGuard hold(m_csLock);

    if (id == PROPERTY_OUTPUT_FRAME) {
        // All six words are checked before the first store, so a rejected record leaves the old
        // configuration and scaler intact.
        if (!OutputSizeAccepted(record[0]) || !OutputSizeAccepted(record[1])) return S_FALSE;
        for (int k = 2; k < 6; ++k)
            if (record[k] == 0) return S_FALSE;
        // Odd widths are rounded down, 721 to 720, because a YUY2 pixel pair shares its chroma.
        m_nOutputWidth = uint32_t(record[0]) & ~1u;
        m_nOutputHeight = uint32_t(record[1]);
        m_nSrcAspectX = uint32_t(record[2]);
        m_nSrcAspectY = uint32_t(record[3]);
        m_nDstAspectX = uint32_t(record[4]);
        m_nDstAspectY = uint32_t(record[5]);
        Uninitialize();
        // The result is dropped: S_OK means the record was accepted. A refused plan shows later,
        // when ProcessFrame returns S_FALSE.
        Initialize();
        return S_OK;
    }

    if (id == PROPERTY_SCALING_MODE) {
        // Saved before the stores below, so the comparison sees clamped values on both sides:
        // sending 150 where 100 is stored rebuilds nothing.
        const int32_t oldAlgorithm = m_nAlgorithm;
        const uint32_t oldStretch = m_nStretchPercent;
        const uint32_t oldLinear = m_nLinearPercent;
        const uint32_t oldMaxBorder = m_nMaxBorder;

        m_nStretchPercent = ClampPercent(record[1]);
        m_nReserved4 = ClampPercent(record[4]);
        m_nLinearPercent = ClampPercent(record[2]);
        m_nMaxBorder = uint32_t(record[3]);
        m_nReserved5 = record[5];

        // An unrecognised mode word is not an error; the capability bits decide which algorithm it
        // selects.
        const bool cubicExAllowed = (m_nCapability & kCapabilityCubicExMask) != 0;
        int32_t algorithm;
        if (record[0] == SCALING_LINEAR || record[0] == SCALING_CUBIC)
            algorithm = record[0];
        else
            algorithm = cubicExAllowed ? SCALING_CUBIC_EX : SCALING_LINEAR;

        // The reserved words are stored but don't count as a change, so the existing scaler and
        // its tables survive.
        if (algorithm != oldAlgorithm || m_nStretchPercent != oldStretch || m_nLinearPercent != oldLinear ||
            m_nMaxBorder != oldMaxBorder) {
            Uninitialize();
            // Changed only between release and rebuild, so the old scaler is gone before the new
            // algorithm is in force and Initialize plans for the new one.
            m_nAlgorithm = algorithm;
            Initialize();
        }
        return S_OK;
    }

    if (id == PROPERTY_CORNER_QUAD) {
        // The x terms are fixed: points 0 and 2 on the left edge, 1 and 3 on the right.
        const int32_t right = int32_t(m_nOutputWidth.load() - 1u);
        // For a width of 720, words 2 and 6 must be 719. The y words are stored unchecked, and
        // nothing is rebuilt.
        if (record[0] != 0 || record[4] != 0 || record[2] != right || record[6] != right) return E_FAIL;
        for (int k = 0; k < 8; ++k) m_nCornerQuad[k] = record[k];
        return S_OK;
    }

    return S_FALSE;
}

}  // namespace zant
