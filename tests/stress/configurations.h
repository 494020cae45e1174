// SPDX-License-Identifier: BSD-2-Clause
// A small set of served configurations and the exact frame each gives, for
// the stress and lifetime tests: any frame they see must be one of these.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures.h"

namespace zant::test {

struct Configuration {
    int32_t inWidth, inHeight;
    int32_t output[6];  // PROPERTY_OUTPUT_FRAME record
    int32_t mode[4];    // algorithm, stretch, linear percent, maximum border
};

// Applies every setting of c (each call re-plans when it changes something).
void Configure(CZantBaseVideoProcessor& p, const Configuration& c);

// One source frame for every configuration (its top-left part is read), and
// output frames of one stride and height that hold every configuration's.
class ExpectedFrames {
public:
    ExpectedFrames(const std::vector<Configuration>& configurations, uint8_t canary);

    const Frame& Source() const { return m_source; }
    Frame Blank() const { return Frame(m_width, m_height, m_stride, m_canary); }
    int32_t Stride() const { return m_stride; }

    // The frame configuration k gives; and the one it gives after the host's
    // own Uninitialize (the border of its plan, no picture).
    const std::vector<uint8_t>& Picture(size_t k) const { return m_pictures[k]; }
    const std::vector<uint8_t>& NoPicture(size_t k) const { return m_noPictures[k]; }

    // Index of the configuration whose picture (or, with noPicture, whose
    // frame without one) the bytes are, or -1.
    int Match(const uint8_t* bytes, bool* noPicture) const;

private:
    int32_t m_width = 0, m_height = 0, m_stride = 0;
    uint8_t m_canary;
    Frame m_source;
    std::vector<std::vector<uint8_t>> m_pictures, m_noPictures;
};

}  // namespace zant::test
