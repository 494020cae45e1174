// SPDX-License-Identifier: BSD-2-Clause

#include "scaler.h"

#include "aspect.h"
#include "report.h"

namespace zscale {

// Turns the tool's settings into a plan for the library's frame scaler, and turns a refusal into a
// message and a fault that names the setting to blame. Configure fills in defaults, asks the
// scaler, and on refusal tests the possible causes in a fixed order, input size first and aspects
// last. Scale then passes frames on, with row sizes taken from the settings Configure stored, so a
// successful Configure has to come first.
std::string Scaler::Configure(const ScaleSettings& settings)
{
    // Stored before the outcome is known, so after a refusal the frame byte counts still describe
    // the refused settings.
    m_settings = settings;
    const int32_t inW = settings.inputWidth, inH = settings.inputHeight;
    const int32_t outW = settings.OutputWidth();
    const int32_t outH = settings.OutputHeight();
    // Square pixels: the frame's own shape, for a field too.
    const bool ownSource = settings.sourceAspectX == 0 || settings.sourceAspectY == 0;
    const bool ownOutput = settings.outputAspectX == 0 || settings.outputAspectY == 0;
    // The refusal of the aspects below reads this list by index: 2 and 3 are the source aspect, 4
    // and 5 the output aspect. With 0:0, a 720x480 input goes in as 720:480.
    const zant_host::FramePlan plan{
        inW,
        inH,
        {
            outW,
            outH,
            int32_t(ownSource ? uint32_t(inW) : settings.sourceAspectX),
            int32_t(ownSource ? uint32_t(inH) : settings.sourceAspectY),
            int32_t(ownOutput ? uint32_t(outW) : settings.outputAspectX),
            int32_t(ownOutput ? uint32_t(outH) : settings.outputAspectY),
        },
        {settings.algorithm, int32_t(settings.stretchPercent), int32_t(settings.linearPercent),
         int32_t(settings.maxBorder), 0, 0, 0},
    };

    // The library keeps output widths even; an odd one would leave a column
    // of every output row unwritten, so the tool refuses it itself.
    const zant_host::Configured configured =
        outW % 2 != 0 ? zant_host::Configured::kOutputFrame : m_scaler.Configure(plan, settings.byFields);
    // Stands for the returns inside the switch that blame no setting; success and the tests below
    // overwrite it.
    m_fault = Fault::kOther;
    switch (configured) {
    case zant_host::Configured::kServed: m_fault = Fault::kNone; return std::string();
    case zant_host::Configured::kNoProcessor: return "the library could not create a processor";
    case zant_host::Configured::kNoMemory:
        return "cannot allocate " + std::to_string(m_scaler.FieldBufferBytes()) + " bytes for an output field";
    default: break;
    }

    // Which setting is at fault, by the library's documented domain: the
    // input's first, since the output size defaults to it.
    const std::string input = SizeText(inW, inH), output = SizeText(outW, outH);
    // A field has half the frame's lines, so 6 interlaced lines give 3 and are refused. An odd 481
    // gives 240 and passes here; its oddness is left to the field height test.
    const int32_t pictureH = settings.byFields ? inH / 2 : inH;
    // Runs whatever the reported cause: an input 721 wide with no output size given is stopped for
    // its odd output width, yet the input is what gets blamed.
    if (inW % 2 != 0 || inW < 4 || inW > 32768 || pictureH < 4 || pictureH > 32768) {
        m_fault = Fault::kInputSize;
        return "the library refuses the input size " + input + ": the width must be even, 4..32768, and the "
               "height 4..32768" + (settings.byFields ? " (of each field: the frames are interlaced)" : "");
    }
    // An odd input height is blamed first; with an even one, the output height must be odd or too
    // small.
    if (configured == zant_host::Configured::kFieldHeights) {
        m_fault = inH % 2 != 0 ? Fault::kInputSize : Fault::kOutputSize;
        return "interlaced frames are scaled field by field, which needs an even input height and an even "
               "output height of at least " +
               std::to_string(zant_host::kMinFieldOutputHeight) + ": cannot scale " + input + " to " + output +
               " by fields";
    }
    // Also reached for an odd output width, in which case m_scaler was not called and keeps its
    // earlier state.
    if (configured == zant_host::Configured::kOutputFrame) {
        m_fault = Fault::kOutputSize;
        return "the library refuses the output size " + output + ": the width must be even, 16..4000, and the "
               "height 16..4000" +
               (settings.outputWidth == 0 ? " (the output size defaults to the input size: give --output-size)" : "");
    }
    // Reached by elimination, once sizes and field heights are ruled out, which is why the message
    // lists several causes.
    m_fault = Fault::kAspects;
    Ratio source, target;
    Reduce(uint32_t(plan.outputFrame[2]), uint32_t(plan.outputFrame[3]), &source);
    Reduce(uint32_t(plan.outputFrame[4]), uint32_t(plan.outputFrame[5]), &target);
    return "the library refuses the aspects: a " + input + " input shown at " + RatioText(source) +
           " leaves no picture it can scale in a " + output + " output shown at " + RatioText(target) +
           (settings.byFields ? ", field by field" : "") +
           " (one under 2 pixels wide or high, or aspect terms too far apart for its arithmetic; or it could not "
           "allocate its tables)";
}

// YUY2 takes 2 bytes per pixel, so a width of 720 gives rows of 1440 bytes. Nothing is checked
// here: the buffers must hold InputFrameBytes and OutputFrameBytes.
int32_t Scaler::Scale(const uint8_t* source, uint8_t* output)
{
    return m_scaler.Scale(source, output, 2 * m_settings.inputWidth, 2 * m_settings.OutputWidth());
}

}  // namespace zscale
