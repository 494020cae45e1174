#include "stream.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture.h"
#include "report.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  define isatty _isatty
#  define fileno _fileno
#else
#  include <unistd.h>
#endif

namespace zscale {
namespace {

// Frames done and frames per second on standard error, when a person is
// watching it.
class Progress {
public:
    Progress() : m_enabled(isatty(fileno(stderr)) != 0), m_start(Clock::now()), m_last(m_start) {}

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
        std::fprintf(stderr, "\rzant-scale: %lld frames, %.1f fps", static_cast<long long>(frames),
                     seconds > 0 ? double(frames) / seconds : 0.0);
    }

    bool m_enabled;
    Clock::time_point m_start, m_last;
};

// A file the stream owns, or one of the standard streams, which it does not close.
struct Stream {
    std::FILE* file = nullptr;
    bool owned = false;
    std::string name;

    ~Stream()
    {
        if (owned && file) std::fclose(file);
    }
    // Opens `path` for frames, or takes the standard stream when it is empty,
    // unless that is a terminal. Returns an empty string, or what went wrong.
    std::string Open(const std::string& path, bool writing)
    {
        if (path.empty()) {
            file = writing ? stdout : stdin;
            name = writing ? "standard output" : "standard input";
            if (isatty(fileno(file)))
                return name + " is a terminal: " +
                       (writing ? "give -o FILE or pipe the frames on" : "name an INPUT file or pipe frames in");
#if defined(_WIN32)
            _setmode(_fileno(file), _O_BINARY);
#endif
            return std::string();
        }
        name = "'" + path + "'";
        file = std::fopen(path.c_str(), writing ? "wb" : "rb");
        owned = file != nullptr;
        if (!file) return "cannot open " + name + (writing ? " for writing: " : ": ") + std::strerror(errno);
        return std::string();
    }

    // Closes an owned file and says whether everything written reached it.
    bool Close()
    {
        const bool ok = std::fflush(file) == 0 && !std::ferror(file);
        const bool closed = !owned || std::fclose(file) == 0;
        file = nullptr;
        return ok && closed;
    }
};

// Reads, scales and writes frames until the input or --frames ends, counting
// them in *done. Returns an empty string, or what went wrong.
std::string ScaleFrames(Scaler& scaler, const Options& o, Stream& in, Stream& out, Progress& progress,
                        int64_t* done)
{
    const bool rawOutput = out.file != nullptr;
    std::vector<uint8_t> source(scaler.InputFrameBytes());
    std::vector<uint8_t> output(scaler.OutputFrameBytes());
    bool pngWritten = false;
    while (o.frames < 0 || *done < o.frames) {
        const size_t got = std::fread(source.data(), 1, source.size(), in.file);
        if (got < source.size() && std::ferror(in.file)) return "cannot read " + in.name + ": " + std::strerror(errno);
        if (got == 0) break;
        if (got < source.size())
            return in.name + " ends in a partial frame: " + std::to_string(got) + " of " +
                   std::to_string(source.size()) + " bytes after " + std::to_string(*done) +
                   " whole frames; it was not scaled";
        if (!scaler.Scale(source.data(), output.data()))
            return "the library did not scale frame " + std::to_string(*done);
        if (rawOutput && std::fwrite(output.data(), 1, output.size(), out.file) != output.size())
            return "cannot write " + out.name + ": " + std::strerror(errno);
        if (!o.png.empty() && *done == o.pngFrame) {
            const std::string error = WritePng(
                o.png, Yuy2ToRgb(output.data(), o.settings.OutputWidth(), o.settings.OutputHeight(),
                                 2 * size_t(o.settings.OutputWidth())));
            if (!error.empty()) return error;
            pngWritten = true;
        }
        ++*done;
        progress.Frame(*done);
        if (!rawOutput && pngWritten) break;  // the snapshot was all that was asked for
    }
    if (!o.png.empty() && !pngWritten)
        return "no PNG written: the input has " + std::to_string(*done) + " frames, --png-frame is " +
               std::to_string(o.pngFrame);
    return std::string();
}

}  // namespace

int RunStream(const Options& o)
{
    Scaler scaler;
    const std::string refused = scaler.Configure(o.settings);
    if (!refused.empty()) return Fail(refused);

    const bool rawOutput = o.outputGiven || o.png.empty();

    Stream in, out;
    std::string error = in.Open(o.input == "-" ? std::string() : o.input, false);
    if (error.empty() && rawOutput) error = out.Open(o.output, true);
    if (!error.empty()) return Fail(error);

    Progress progress;
    int64_t done = 0;
    error = ScaleFrames(scaler, o, in, out, progress, &done);
    progress.Finish(done);  // ends the progress line before any message
    if (error.empty() && rawOutput && !out.Close()) error = "cannot write " + out.name + ": " + std::strerror(errno);
    return error.empty() ? 0 : Fail(error);
}

}  // namespace zscale
