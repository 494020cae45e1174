// SPDX-License-Identifier: BSD-2-Clause

#include "configurations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zant::test {

// A refused output frame or mode ends the process, so a caller never goes on with a processor that
// took only part of c.
void Configure(CZantBaseVideoProcessor& p, const Configuration& c)
{
    p.SetInputSize(c.inWidth, c.inHeight);
    if (p.SetProperty(PROPERTY_OUTPUT_FRAME, c.output) != S_OK) std::abort();
    if (SetScalingMode(p, c.mode[0], c.mode[1], c.mode[2], c.mode[3]) != S_OK) std::abort();
}

namespace {

Frame SourceFor(const std::vector<Configuration>& configurations)
{
    // The maxima are taken separately: inputs of 96 x 64 and 64 x 72 would give a 96 x 72 source.
    int32_t width = 0, height = 0;
    for (const Configuration& c : configurations) {
        width = std::max(width, c.inWidth);
        height = std::max(height, c.inHeight);
    }
    Frame source(width, height, 2 * width, 0);
    FillRandom(source, 2026);
    return source;
}

}  // namespace

ExpectedFrames::ExpectedFrames(const std::vector<Configuration>& configurations, uint8_t canary)
    : m_canary(canary), m_source(SourceFor(configurations))
{
    // The common size must be final before the first Blank() below. Outputs of 192 x 108 and 160 x
    // 120 give frames of 192 x 120 with a stride of 384.
    for (const Configuration& c : configurations) {
        m_width = std::max(m_width, c.output[0]);
        m_height = std::max(m_height, c.output[1]);
    }
    m_stride = 2 * m_width;
    for (const Configuration& c : configurations) {
        auto p = NewProcessor();
        Configure(*p, c);
        if (p->Initialize() != S_OK) std::abort();  // only served configurations belong here
        Frame dst = Blank();
        if (p->ProcessFrame(m_source.bytes.data(), dst.bytes.data(), m_source.stride, m_stride) != S_OK) std::abort();
        m_pictures.push_back(dst.bytes);
        p->Uninitialize();
        dst = Blank();
        if (p->ProcessFrame(m_source.bytes.data(), dst.bytes.data(), m_source.stride, m_stride) != S_OK) std::abort();
        m_noPictures.push_back(dst.bytes);
    }
}

int ExpectedFrames::Match(const uint8_t* bytes, bool* noPicture) const
{
    // Whole buffers are compared, so canary bytes changed outside a configuration's own output
    // also prevent a match. When two configurations give equal frames the lower index is returned,
    // and on -1 noPicture is left unwritten.
    const size_t n = m_pictures.empty() ? 0 : m_pictures[0].size();
    for (size_t k = 0; k < m_pictures.size(); ++k) {
        if (std::memcmp(bytes, m_pictures[k].data(), n) == 0) {
            *noPicture = false;
            return int(k);
        }
        if (std::memcmp(bytes, m_noPictures[k].data(), n) == 0) {
            *noPicture = true;
            return int(k);
        }
    }
    return -1;
}

}  // namespace zant::test
