// SPDX-License-Identifier: BSD-2-Clause

#include "scaler.h"

#include "report.h"

namespace zscale {

Scaler::Scaler() : m_processor(ZantCreateVideoScalingProcessor()) {}

Scaler::~Scaler() { ZantDeleteVideoScalingProcessor(m_processor); }

std::string Scaler::Configure(const ScaleSettings& settings)
{
    if (!m_processor) return "the library could not create a processor";
    m_settings = settings;
    const int32_t outW = settings.OutputWidth();
    const int32_t outH = settings.OutputHeight();
    const bool ownSource = settings.sourceAspectX == 0 || settings.sourceAspectY == 0;
    const bool ownOutput = settings.outputAspectX == 0 || settings.outputAspectY == 0;
    const int32_t frame[6] = {
        outW,
        outH,
        int32_t(ownSource ? uint32_t(settings.inputWidth) : settings.sourceAspectX),
        int32_t(ownSource ? uint32_t(settings.inputHeight) : settings.sourceAspectY),
        int32_t(ownOutput ? uint32_t(outW) : settings.outputAspectX),
        int32_t(ownOutput ? uint32_t(outH) : settings.outputAspectY),
    };
    const int32_t mode[7] = {settings.algorithm, int32_t(settings.stretchPercent), int32_t(settings.linearPercent),
                             int32_t(settings.maxBorder), 0, 0, 0};

    // The library keeps output widths even; an odd one would leave a column
    // of every output row unwritten.
    if (settings.outputWidth % 2 != 0)
        return "the output width must be even (YUY2 stores pixel pairs), got " + SizeText(outW, outH);
    m_processor->SetInputSize(settings.inputWidth, settings.inputHeight);
    if (m_processor->SetProperty(PROPERTY_OUTPUT_FRAME, frame) != S_OK)
        return "the library refuses the output size " + SizeText(outW, outH) + " (width and height 16..4000)";
    m_processor->SetProperty(PROPERTY_SCALING_MODE, mode);
    // The setters re-plan already; Initialize plans once more and says
    // whether the processor will serve this configuration.
    if (m_processor->Initialize() != S_OK)
        return "the library refuses to scale " + SizeText(settings.inputWidth, settings.inputHeight) + " to " +
               SizeText(outW, outH) + " with these settings (input width even, 4..32768; height 4..32768), "
               "or could not allocate its tables";
    return std::string();
}

int32_t Scaler::Scale(const uint8_t* source, uint8_t* output)
{
    return m_processor->ProcessFrame(source, output, 2 * m_settings.inputWidth, 2 * m_settings.OutputWidth());
}

}  // namespace zscale
