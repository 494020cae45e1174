// SPDX-License-Identifier: BSD-2-Clause
// One configured processor of the library, driven through its public header
// and exported functions only.
#pragma once

#include <cstdint>
#include <string>

#include "frame_scaler.h"
#include "zantvideoscaling.h"

namespace zscale {

struct ScaleSettings {
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    int32_t outputWidth = 0;  // 0: the input size
    int32_t outputHeight = 0;
    // Display aspect ratios; 0:0 means the frame's own width:height (square pixels).
    uint32_t sourceAspectX = 0, sourceAspectY = 0;
    uint32_t outputAspectX = 0, outputAspectY = 0;
    int32_t algorithm = SCALING_LINEAR;
    uint32_t stretchPercent = 0;
    uint32_t linearPercent = 100;
    uint32_t maxBorder = 0;
    // Interlaced frames: each field scaled on its own (frame_scaler.h).
    bool byFields = false;

    int32_t OutputWidth() const { return outputWidth ? outputWidth : inputWidth; }
    int32_t OutputHeight() const { return outputHeight ? outputHeight : inputHeight; }
};

class Scaler {
public:
    // Configures the processor and asks Initialize whether it serves this
    // configuration. Returns an empty string, or why not; Fault() says which
    // setting the refusal blames.
    std::string Configure(const ScaleSettings& settings);

    // What a refusal blames: the input size, the output size, the aspects
    // (with the scaling mode), or neither (no processor, no memory).
    enum class Fault { kNone, kInputSize, kOutputSize, kAspects, kOther };
    Fault LastFault() const { return m_fault; }

    // One frame: the source at 2 * input width bytes per row, the output at
    // 2 * output width bytes per row. Returns ProcessFrame's result: S_OK, or
    // S_FALSE for a frame the library did not scale.
    int32_t Scale(const uint8_t* source, uint8_t* output);

    size_t InputFrameBytes() const { return 2 * size_t(m_settings.inputWidth) * size_t(m_settings.inputHeight); }
    size_t OutputFrameBytes() const
    {
        return 2 * size_t(m_settings.OutputWidth()) * size_t(m_settings.OutputHeight());
    }

private:
    zant_host::FrameScaler m_scaler;
    ScaleSettings m_settings;
    Fault m_fault = Fault::kNone;
};

}  // namespace zscale
