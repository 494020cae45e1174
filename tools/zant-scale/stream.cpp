// SPDX-License-Identifier: BSD-2-Clause

#include "stream.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "picture.h"
#include "report.h"
#include "y4m.h"

namespace zscale {
namespace {

// Frames done and frames per second on standard error, when a person is
// watching it.
class Progress {
public:
    Progress() : m_enabled(isatty(STDERR_FILENO) != 0), m_start(Clock::now()), m_last(m_start) {}

    void Frame(int64_t frames)
    {
        if (!m_enabled) return;
        const Clock::time_point now = Clock::now();
        if (now - m_last < std::chrono::milliseconds(250)) return;
        m_last = now;
        Print(frames, now);
    }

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
        m_data.reset(new (std::nothrow) uint8_t[bytes]);
        if (m_data) return std::string();
        return "cannot allocate " + std::to_string(bytes) + " bytes for " + what;
    }
    uint8_t* Data() const { return m_data.get(); }

private:
    std::unique_ptr<uint8_t[]> m_data;
};

// The input file or standard input. The bytes read to tell a YUV4MPEG2
// stream from raw frames are kept for the first raw frame.
class Input {
public:
    ~Input()
    {
        if (m_owned) std::fclose(m_file);
    }

    std::string Open(const std::string& path)
    {
        if (path.empty()) {
            m_file = stdin;
            m_name = "standard input";
            if (isatty(STDIN_FILENO)) return "standard input is a terminal: name an INPUT file or pipe frames in";
            return std::string();
        }
        m_name = "'" + path + "'";
        m_file = std::fopen(path.c_str(), "rb");
        m_owned = m_file != nullptr;
        return m_file ? std::string() : "cannot open " + m_name + ": " + std::strerror(errno);
    }

    const std::string& Name() const { return m_name; }

    // Reads a YUV4MPEG2 stream header when the input begins with one.
    std::string Sniff(bool* y4m, Y4mHeader* header)
    {
        m_pending.resize(kY4mSignatureLength);
        m_pending.resize(std::fread(m_pending.data(), 1, m_pending.size(), m_file));
        if (std::ferror(m_file)) return ReadError();
        *y4m = m_pending == kY4mSignature;
        if (!*y4m) return std::string();
        m_pending.clear();
        std::string line;
        switch (ReadLine(&line)) {
        case Line::kWhole: break;
        case Line::kError: return ReadError();
        case Line::kTooLong:
            return m_name + " has a YUV4MPEG2 header longer than " + std::to_string(kY4mMaxLine) + " bytes";
        default: return m_name + " ends inside its YUV4MPEG2 header";
        }
        const std::string error = ParseY4mHeader(line, header);
        return error.empty() ? error : m_name + ": " + error;
    }

    // Up to `bytes` bytes; fewer only at the end of the input or on an error.
    size_t Read(uint8_t* data, size_t bytes)
    {
        const size_t kept = std::min(bytes, m_pending.size());
        std::memcpy(data, m_pending.data(), kept);
        m_pending.erase(0, kept);
        return kept + std::fread(data + kept, 1, bytes - kept, m_file);
    }

    bool Failed() const { return std::ferror(m_file) != 0; }
    std::string ReadError() const { return "cannot read " + m_name + ": " + std::strerror(errno); }

    // A line without its newline: whole, none (the input ended before it),
    // cut (it ended within it), too long or an error.
    enum class Line { kWhole, kNone, kCut, kTooLong, kError };
    Line ReadLine(std::string* line)
    {
        line->clear();
        for (;;) {
            const int c = std::getc(m_file);
            if (c == '\n') return Line::kWhole;
            if (c == EOF) return Failed() ? Line::kError : line->empty() ? Line::kNone : Line::kCut;
            if (line->size() + 1 >= kY4mMaxLine) return Line::kTooLong;
            line->push_back(char(c));
        }
    }

private:
    std::FILE* m_file = nullptr;
    bool m_owned = false;
    std::string m_name;
    std::string m_pending;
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
    FrameReader(Input& in, const ScaleSettings& s, bool y4m) : m_in(in), m_settings(s), m_y4m(y4m) {}

    std::string Allocate()
    {
        return m_y4m ? m_planar.Allocate(Planar422Bytes(m_settings.inputWidth, m_settings.inputHeight),
                                         "an input frame")
                     : std::string();
    }

    // Reads frame number `done` into `yuy2`. Returns an empty string with
    // *got set, or what went wrong; at the end of the input *got is false.
    std::string Next(uint8_t* yuy2, size_t yuy2Bytes, int64_t done, bool* got)
    {
        *got = false;
        const std::string after = " after " + Count(done, "whole frame") + "; it was not scaled";
        if (m_y4m) {
            std::string line;
            switch (m_in.ReadLine(&line)) {
            case Input::Line::kNone: return std::string();
            case Input::Line::kError: return m_in.ReadError();
            case Input::Line::kWhole:
                if (IsY4mFrameLine(line)) break;
                [[fallthrough]];
            case Input::Line::kTooLong:
                return m_in.Name() + ": frame " + std::to_string(done) +
                       " does not begin with a FRAME line (is the stream what its header says?)";
            case Input::Line::kCut: return m_in.Name() + " ends in a partial FRAME line" + after;
            }
        }
        const size_t bytes = m_y4m ? Planar422Bytes(m_settings.inputWidth, m_settings.inputHeight) : yuy2Bytes;
        uint8_t* data = m_y4m ? m_planar.Data() : yuy2;
        const size_t read = m_in.Read(data, bytes);
        if (read < bytes && m_in.Failed()) return m_in.ReadError();
        if (read == 0 && !m_y4m) return std::string();
        if (read < bytes)
            return m_in.Name() + " ends in a partial frame: " + std::to_string(read) + " of " +
                   std::to_string(bytes) + " bytes" + after;
        if (m_y4m) Planar422ToYuy2(data, m_settings.inputWidth, m_settings.inputHeight, yuy2);
        *got = true;
        return std::string();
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
    FrameWriter(OutputFile& out, const Y4mHeader& header, bool y4m) : m_out(out), m_header(header), m_y4m(y4m) {}

    std::string Allocate()
    {
        return m_y4m ? m_planar.Allocate(Planar422Bytes(m_header.width, m_header.height), "an output frame")
                     : std::string();
    }

    std::string Begin()
    {
        if (!m_y4m) return std::string();
        const std::string line = Y4mHeaderLine(m_header);
        return Put(line.data(), line.size());
    }

    std::string Frame(const uint8_t* yuy2, size_t bytes)
    {
        if (!m_y4m) return Put(yuy2, bytes);
        Yuy2ToPlanar422(yuy2, m_header.width, m_header.height, m_planar.Data());
        std::string error = Put("FRAME\n", 6);
        return error.empty() ? Put(m_planar.Data(), Planar422Bytes(m_header.width, m_header.height)) : error;
    }

private:
    std::string Put(const void* data, size_t bytes)
    {
        if (std::fwrite(data, 1, bytes, m_out.File()) == bytes) return std::string();
        return "cannot write " + m_out.Name() + ": " + std::strerror(errno);
    }

    OutputFile& m_out;
    const Y4mHeader& m_header;
    bool m_y4m;
    Buffer m_planar;
};

}  // namespace

int RunStream(const Options& o)
{
    // Nothing is read or written before the outputs pass.
    const std::string inputPath = o.input == "-" ? std::string() : o.input;
    std::vector<std::string> outputs;
    if (o.StreamOutput()) outputs.push_back(o.output);
    if (!o.png.empty()) outputs.push_back(o.png);
    std::string error = CheckOutputs(inputPath, outputs, o.replace);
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
    if (!error.empty()) return Fail(error);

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
    if (error.empty() && o.StreamOutput()) error = writer.Begin();
    if (!error.empty()) return Fail(error);

    Progress progress;
    int64_t done = 0;
    bool pngWritten = false;
    while (o.frames < 0 || done < o.frames) {
        bool got = false;
        error = reader.Next(source.Data(), scaler.InputFrameBytes(), done, &got);
        if (!error.empty() || !got) break;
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
        progress.Frame(done);
        if (!o.StreamOutput() && pngWritten) break;  // the snapshot was all that was asked for
    }
    progress.Finish(done);  // ends the progress line before any message
    if (error.empty() && !o.png.empty() && !pngWritten)
        error = "no PNG written: the input has " + Count(done, "frame") + ", --png-frame is " +
                std::to_string(o.pngFrame);
    if (error.empty()) error = out.Commit();
    if (error.empty()) error = png.Commit();
    return error.empty() ? 0 : Fail(error);
}

}  // namespace zscale
