// SPDX-License-Identifier: BSD-2-Clause

#include "stream.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "input.h"
#include "picture.h"
#include "report.h"
#include "signals.h"
#include "y4m.h"

namespace zscale {
namespace {

// Frames done and frames per second on standard error, when a person is
// watching it.
class Progress {
public:
    // m_last copies m_start, which works because members are initialized in the order they are
    // declared; keep m_start ahead of m_last.
    Progress() : m_enabled(isatty(STDERR_FILENO) != 0), m_start(Clock::now()), m_last(m_start) {}

    void Frame(int64_t frames)
    {
        if (!m_enabled) return;
        const Clock::time_point now = Clock::now();
        // Limits output to about four updates a second however fast frames arrive. The steady
        // clock keeps the interval right when the system time is changed.
        if (now - m_last < std::chrono::milliseconds(250)) return;
        m_last = now;
        Print(frames, now);
    }

    // Prints without the interval check, so the final count is shown even if the last update was
    // skipped, then ends the line that the carriage returns kept overwriting.
    void Finish(int64_t frames)
    {
        if (!m_enabled) return;
        Print(frames, Clock::now());
        std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;

    void Print(int64_t frames, Clock::time_point now) const
    {
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        // The rate is the average since construction, not the current speed: 50 frames after 2
        // seconds show 25.0 fps. The test on seconds avoids a division by zero when no time has
        // passed.
        std::fprintf(stderr, "\rzant-scale: %s, %.1f fps", Count(frames, "frame").c_str(),
                     seconds > 0 ? double(frames) / seconds : 0.0);
    }

    bool m_enabled;
    Clock::time_point m_start, m_last;
};

// A frame buffer of the tool's own, left untouched until used: an input the
// library serves but memory cannot hold is reported, not an abort.
class Buffer {
public:
    std::string Allocate(size_t bytes, const char* what)
    {
        // The nothrow form yields null instead of throwing, which is what the next line tests. The
        // array has no initializer, so its contents are indeterminate until a frame is written
        // into it.
        m_data.reset(new (std::nothrow) uint8_t[bytes]);
        if (m_data) return std::string();
        return "cannot allocate " + std::to_string(bytes) + " bytes for " + what;
    }
    uint8_t* Data() const { return m_data.get(); }

private:
    std::unique_ptr<uint8_t[]> m_data;
};

// The input's geometry and rate, and what a YUV4MPEG2 output says of itself.
struct Setup {
    ScaleSettings settings;
    Y4mHeader output;
};

// Resolves the input's size and the aspects: those given, else the stream
// header's. Returns 0, or the exit status after the message.
int Resolve(const Options& o, const Y4mHeader* y4m, const std::string& inputName, Setup* setup)
{
    ScaleSettings& s = setup->settings;
    s = o.settings;
    if (y4m) {
        if (o.inputSizeGiven && (s.inputWidth != y4m->width || s.inputHeight != y4m->height))
            return FailCommandLine("--input-size " + SizeText(s.inputWidth, s.inputHeight) + " does not match " +
                                   inputName + ", a YUV4MPEG2 stream of " + SizeText(y4m->width, y4m->height));
        if (o.rate.Given())
            return FailCommandLine("--rate applies to raw input only: " + inputName +
                                   " is a YUV4MPEG2 stream with a rate of its own");
        if (o.interlace)
            return FailCommandLine("--interlace applies to raw input only: " + inputName +
                                   " is a YUV4MPEG2 stream, whose I tag says whether it is interlaced");
        if (y4m->interlacing == 'm')
            return Fail(inputName + " is tagged Im (mixed: each frame says whether it is interlaced), which "
                        "zant-scale does not scale; have ffmpeg tag the stream as a whole with -vf setfield=tff, "
                        "setfield=bff or setfield=prog");
        s.inputWidth = y4m->width;
        s.inputHeight = y4m->height;
        s.byFields = y4m->interlacing == 't' || y4m->interlacing == 'b';
    } else if (!o.inputSizeGiven) {
        return FailCommandLine("--input-size WxH is required: " + inputName +
                               " holds raw frames (it does not begin with YUV4MPEG2)");
    } else {
        s.byFields = o.interlace != 0;
    }

    // A side's display aspect from a pixel aspect.
    auto fromPar = [](int32_t w, int32_t h, Ratio par, const std::string& what, uint32_t* x, uint32_t* y) {
        Ratio display;
        std::string error = DisplayAspect(w, h, par, "the " + SizeText(w, h) + what, &display);
        *x = display.num;
        *y = display.den;
        return error;
    };
    std::string error;
    if (o.sourcePar.Given()) {
        error = fromPar(s.inputWidth, s.inputHeight, o.sourcePar, " input at --source-par", &s.sourceAspectX,
                        &s.sourceAspectY);
        if (!error.empty()) return FailCommandLine(error);
    } else if (s.sourceAspectX == 0 && y4m && y4m->pixelAspect.Given()) {
        error = fromPar(s.inputWidth, s.inputHeight, y4m->pixelAspect,
                        " input of pixel aspect A" + RatioText(y4m->pixelAspect), &s.sourceAspectX, &s.sourceAspectY);
        if (!error.empty()) return Fail(error);
    }
    if (o.outputPar.Given()) {
        error = fromPar(s.OutputWidth(), s.OutputHeight(), o.outputPar, " output at --output-par", &s.outputAspectX,
                        &s.outputAspectY);
        if (!error.empty()) return FailCommandLine(error);
    }

    Y4mHeader& h = setup->output;
    h.width = s.OutputWidth();
    h.height = s.OutputHeight();
    h.rate = y4m ? y4m->rate : o.rate;
    if (!h.rate.Given()) h.rate = Ratio{25, 1};
    h.interlacing = y4m ? y4m->interlacing : o.interlace ? o.interlace : 'p';
    if (y4m) {
        h.extensions = y4m->extensions;
        h.fullRange = y4m->fullRange;
    }
    h.pixelAspect = Ratio{1, 1};
    const Ratio outputAspect{s.outputAspectX, s.outputAspectY};
    if (outputAspect.Given() && o.Y4mOutput()) {
        const std::string what = "the " + SizeText(h.width, h.height) + " output at " + RatioText(outputAspect);
        error = PixelAspect(h.width, h.height, outputAspect, what, &h.pixelAspect);
        if (!error.empty()) return FailCommandLine(error + ", more than a YUV4MPEG2 header holds");
    }
    return 0;
}

// Frames one at a time, as YUY2, from raw or YUV4MPEG2 input.
class FrameReader {
public:
    // Keeps references to the input and the settings, so both must outlive the reader.
    FrameReader(Input& in, const ScaleSettings& s, bool y4m) : m_in(in), m_settings(s), m_y4m(y4m) {}

    std::string Allocate()
    {
        // Raw frames are read straight into the caller's YUY2 buffer; only planar input needs a
        // buffer in between.
        return m_y4m ? m_planar.Allocate(Planar422Bytes(m_settings.inputWidth, m_settings.inputHeight),
                                         "an input frame")
                     : std::string();
    }

    // What a read brought: a whole frame, the end of the input, a stop
    // asked for by a signal, or a failure of the input.
    enum class Got { kFrame, kEnd, kStop, kError };

    // Reads frame number `done` into `yuy2`; *error says why for kError.
    Got Next(uint8_t* yuy2, size_t yuy2Bytes, int64_t done, std::string* error)
    {
        const std::string after = " after " + Count(done, "whole frame") + "; it was not scaled";
        if (m_y4m) {
            std::string line;
            switch (m_in.ReadLine(&line)) {
            case Input::Line::kNone: return Got::kEnd;
            case Input::Line::kStopped: return Got::kStop;
            case Input::Line::kError: *error = m_in.ReadError(); return Got::kError;
            case Input::Line::kWhole:
                if (IsY4mFrameLine(line)) break;
                [[fallthrough]];
            case Input::Line::kTooLong:
                *error = m_in.Name() + ": frame " + std::to_string(done) +
                         " does not begin with a FRAME line (is the stream what its header says?)";
                return Got::kError;
            case Input::Line::kCut: *error = m_in.Name() + " ends in a partial FRAME line" + after; return Got::kError;
            }
        }
        const size_t bytes = m_y4m ? Planar422Bytes(m_settings.inputWidth, m_settings.inputHeight) : yuy2Bytes;
        uint8_t* data = m_y4m ? m_planar.Data() : yuy2;
        const size_t read = m_in.Read(data, bytes);
        if (read < bytes && m_in.Stopped()) return Got::kStop;
        if (read < bytes && m_in.Failed()) {
            *error = m_in.ReadError();
            return Got::kError;
        }
        if (read == 0 && !m_y4m) return Got::kEnd;
        if (read < bytes) {
            *error = m_in.Name() + " ends in a partial frame: " + std::to_string(read) + " of " +
                     std::to_string(bytes) + " bytes" + after;
            return Got::kError;
        }
        if (m_y4m) Planar422ToYuy2(data, m_settings.inputWidth, m_settings.inputHeight, yuy2);
        return Got::kFrame;
    }

private:
    Input& m_in;
    const ScaleSettings& m_settings;
    bool m_y4m;
    Buffer m_planar;
};

// Scaled frames to the output, raw YUY2 or YUV4MPEG2 4:2:2 planar.
class FrameWriter {
public:
    // Holds references to the output file and the header. RunStream constructs the writer before
    // it opens the file, so nothing may be written until Open has succeeded.
    FrameWriter(OutputFile& out, const Y4mHeader& header, bool y4m) : m_out(out), m_header(header), m_y4m(y4m) {}

    std::string Allocate()
    {
        return m_y4m ? m_planar.Allocate(Planar422Bytes(m_header.width, m_header.height), "an output frame")
                     : std::string();
    }

    // The stream header goes with the first frame: a run without one
    // writes nothing. Each frame leaves whole, so that a reader of a pipe
    // has it without waiting for the next, and a file holds whole frames.
    std::string Frame(const uint8_t* yuy2, size_t bytes)
    {
        std::string error;
        if (m_y4m) {
            if (!m_begun) {
                const std::string line = Y4mHeaderLine(m_header);
                error = Put(line.data(), line.size());
                m_begun = true;
            }
            Yuy2ToPlanar422(yuy2, m_header.width, m_header.height, m_planar.Data());
            if (error.empty()) error = Put("FRAME\n", 6);
            yuy2 = m_planar.Data();
            bytes = Planar422Bytes(m_header.width, m_header.height);
        }
        if (error.empty()) error = Put(yuy2, bytes);
        if (error.empty() && std::fflush(m_out.File()) != 0) error = WriteError();
        return error;
    }

private:
    std::string Put(const void* data, size_t bytes)
    {
        return std::fwrite(data, 1, bytes, m_out.File()) == bytes ? std::string() : WriteError();
    }
    std::string WriteError() const { return "cannot write " + m_out.Name() + ": " + std::strerror(errno); }

    OutputFile& m_out;
    const Y4mHeader& m_header;
    bool m_y4m;
    bool m_begun = false;
    Buffer m_planar;
};

// The exit status of a configuration the library refuses: 2 when the
// setting it blames came from the command line, 1 when from the input's
// own header.
int FailConfiguration(const Options& o, bool y4m, Scaler::Fault fault, const std::string& message)
{
    const ScaleSettings defaults;
    const ScaleSettings& s = o.settings;
    const bool outputSizeGiven = s.outputWidth != 0;
    const bool shapeGiven = outputSizeGiven || s.sourceAspectX != 0 || o.sourcePar.Given() || s.outputAspectX != 0 ||
                            o.outputPar.Given() || s.stretchPercent != defaults.stretchPercent ||
                            s.linearPercent != defaults.linearPercent || s.maxBorder != defaults.maxBorder;
    bool commandLine = false;
    switch (fault) {
    case Scaler::Fault::kInputSize: commandLine = o.inputSizeGiven; break;
    case Scaler::Fault::kOutputSize: commandLine = outputSizeGiven || o.inputSizeGiven; break;
    case Scaler::Fault::kAspects: commandLine = !y4m || shapeGiven; break;
    default: break;
    }
    return commandLine ? FailCommandLine(message) : Fail(message);
}

}  // namespace

int RunStream(const Options& o)
{
    // Nothing is read or written before the outputs pass.
    const std::string inputPath = o.input == "-" ? std::string() : o.input;
    std::vector<OutputPath> outputs;
    if (o.StreamOutput()) outputs.push_back(OutputPath{"-o", o.output});
    if (!o.png.empty()) outputs.push_back(OutputPath{"--png", o.png});
    std::string error = CheckOutputs(&inputPath, outputs, o.replace);
    if (!error.empty()) return Fail(error);

    Input in;
    bool y4m = false;
    Y4mHeader header;
    error = in.Open(inputPath);
    if (error.empty()) error = in.Sniff(&y4m, &header);
    if (!error.empty()) return Fail(error);

    Setup setup;
    if (const int status = Resolve(o, y4m ? &header : nullptr, in.Name(), &setup)) return status;
    const ScaleSettings& s = setup.settings;
    Scaler scaler;
    {
        const SignalsHeld held;  // for the library's threads
        error = scaler.Configure(s);
    }
    if (!error.empty()) return FailConfiguration(o, y4m, scaler.LastFault(), error);

    OutputFile out, png;
    FrameReader reader(in, s, y4m);
    FrameWriter writer(out, setup.output, o.Y4mOutput());
    Buffer source, output;
    error = source.Allocate(scaler.InputFrameBytes(), "the input frame");
    if (error.empty()) error = output.Allocate(scaler.OutputFrameBytes(), "the output frame");
    if (error.empty()) error = reader.Allocate();
    if (error.empty() && o.StreamOutput()) error = writer.Allocate();
    if (error.empty() && o.StreamOutput()) error = out.Open(o.output);
    if (error.empty() && !o.png.empty()) error = png.Open(o.png);
    if (!error.empty()) return Fail(error);

    // From here a first SIGINT, SIGTERM or SIGHUP ends the run after the
    // whole frames read so far; a failure of the input keeps them too. A
    // failure of the library or of an output keeps nothing.
    ArmStop();
    Progress progress;
    int64_t done = 0;
    uint64_t frameStart = in.Consumed();  // where the frame being read began
    bool pngWritten = false;
    std::string inputError;
    while (o.frames < 0 || done < o.frames) {
        if (reader.Next(source.Data(), scaler.InputFrameBytes(), done, &inputError) != FrameReader::Got::kFrame)
            break;
        if (scaler.Scale(source.Data(), output.Data()) != S_OK) {
            error = "the library did not scale frame " + std::to_string(done) +
                    " (ProcessFrame returned S_FALSE: it could not serve this configuration, perhaps for want of "
                    "memory)";
            break;
        }
        if (o.StreamOutput()) error = writer.Frame(output.Data(), scaler.OutputFrameBytes());
        if (error.empty() && !o.png.empty() && done == o.pngFrame) {
            error = WritePng(png.File(), png.Name(),
                             Yuy2ToRgb(output.Data(), s.OutputWidth(), s.OutputHeight(), 2 * size_t(s.OutputWidth()),
                                       setup.output.fullRange ? Range::kFull : Range::kLimited));
            pngWritten = error.empty();
        }
        if (!error.empty()) break;
        ++done;
        frameStart = in.Consumed();
        progress.Frame(done);
        if (!o.StreamOutput() && pngWritten) break;  // the snapshot was all that was asked for
    }
    progress.Finish(done);  // ends the progress line before any message
    if (!error.empty()) return Fail(error);  // the temporaries go with `out` and `png`

    // Each output that holds a whole frame is kept, and said so when the
    // run was cut short.
    const bool outKept = o.StreamOutput() && done > 0 && (error = out.Commit()).empty();
    out.Discard();
    if (pngWritten) {
        std::string pngError = png.Commit();
        pngWritten = pngError.empty();
        if (error.empty()) error = std::move(pngError);
    }
    png.Discard();
    // "3 frames kept in 'out.y4m'; 'snap.png' holds frame 0", or what the
    // run left unwritten.
    const std::string framesKept = outKept ? Count(done, "frame") + " kept in " + out.Name() : "nothing written";
    std::string kept = o.StreamOutput() ? framesKept : std::string();
    if (!o.png.empty()) {
        kept += kept.empty() ? "" : "; ";
        kept += pngWritten ? png.Name() + " holds frame " + std::to_string(o.pngFrame)
                           : "no PNG written: frame " + std::to_string(o.pngFrame) + " was not reached";
    }
    if (const int signal = StopSignal()) {
        const uint64_t dropped = in.Consumed() - frameStart;
        if (!error.empty()) Fail(error);
        Fail("stopped by " + SignalName(signal) + (o.StreamOutput() ? ": " : " after " + Count(done, "frame") + "; ") +
             kept + (dropped ? "; " + Count(int64_t(dropped), "byte") + " of a partial frame dropped" : ""));
        RaiseAgain(signal);
    }
    if (!error.empty()) return Fail(error);
    if (!inputError.empty()) return Fail(inputError + "; " + kept);
    if (!o.png.empty() && !pngWritten)
        return Fail("no PNG written: the input has " + Count(done, "frame") + ", --png-frame is " +
                    std::to_string(o.pngFrame) + (outKept ? "; " + framesKept : ""));
    if (done == 0)
        std::fprintf(stderr, "zant-scale: warning: no frames %s: nothing written\n",
                     o.frames == 0 ? "(--frames 0)" : ("in " + in.Name()).c_str());
    return 0;
}

}  // namespace zscale
