// SPDX-License-Identifier: BSD-2-Clause

#include "scaler.h"

#include "report.h"

namespace zscale {

std::string Scaler::Configure(const ScaleSettings& settings)
{
    m_settings = settings;
    const int32_t outW = settings.OutputWidth();
    const int32_t outH = settings.OutputHeight();
    // Square pixels: the frame's own shape, for a field too.
    const bool ownSource = settings.sourceAspectX == 0 || settings.sourceAspectY == 0;
    const bool ownOutput = settings.outputAspectX == 0 || settings.outputAspectY == 0;
    const zant_host::FramePlan plan{
        settings.inputWidth,
        settings.inputHeight,
        {
            outW,
            outH,
            int32_t(ownSource ? uint32_t(settings.inputWidth) : settings.sourceAspectX),
            int32_t(ownSource ? uint32_t(settings.inputHeight) : settings.sourceAspectY),
            int32_t(ownOutput ? uint32_t(outW) : settings.outputAspectX),
            int32_t(ownOutput ? uint32_t(outH) : settings.outputAspectY),
        },
        {settings.algorithm, int32_t(settings.stretchPercent), int32_t(settings.linearPercent),
         int32_t(settings.maxBorder), 0, 0, 0},
    };

    // The library keeps output widths even; an odd one would leave a column
    // of every output row unwritten.
    if (settings.outputWidth % 2 != 0)
        return "the output width must be even (YUY2 stores pixel pairs), got " + SizeText(outW, outH);
    const std::string job = SizeText(settings.inputWidth, settings.inputHeight) + " to " + SizeText(outW, outH);
    switch (m_scaler.Configure(plan, settings.byFields)) {
    case zant_host::Configured::kServed: return std::string();
    case zant_host::Configured::kNoProcessor: return "the library could not create a processor";
    case zant_host::Configured::kFieldHeights:
        return "interlaced frames are scaled field by field, which needs an even input height and an even "
               "output height of at least " +
               std::to_string(zant_host::kMinFieldOutputHeight) + ": cannot scale " + job + " by fields";
    case zant_host::Configured::kOutputFrame:
        return "the library refuses the output size " + SizeText(outW, outH) + " (width and height 16..4000)";
    case zant_host::Configured::kNoMemory:
        return "cannot allocate " + std::to_string(m_scaler.FieldBufferBytes()) + " bytes for an output field";
    case zant_host::Configured::kRefused: break;
    }
    if (settings.byFields)
        return "the library refuses to scale " + job + " by fields (" +
               SizeText(settings.inputWidth, settings.inputHeight / 2) + " to " + SizeText(outW, outH / 2) +
               ") with these settings (input width even, 4..32768; field height 4..32768), "
               "or could not allocate its tables";
    return "the library refuses to scale " + job + " with these settings (input width even, 4..32768; height "
           "4..32768), or could not allocate its tables";
}

int32_t Scaler::Scale(const uint8_t* source, uint8_t* output)
{
    return m_scaler.Scale(source, output, 2 * m_settings.inputWidth, 2 * m_settings.OutputWidth());
}

}  // namespace zscale
