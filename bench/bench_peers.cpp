// SPDX-License-Identifier: BSD-2-Clause
// The library against the general-purpose scalers a host would otherwise
// pick, in one process, frame for frame.
//
// The library is driven as a host drives it: the exported factory, the
// header's interface, the property records. Each peer scales the same packed
// YUY2 sources into the same output frames with one thread, and whatever it
// needs around its own scaler (unpacking to planes, packing back, painting the
// side borders of a pillarbox frame) is part of its time.
//
// Every contender is timed in two ways, on the same frames, with the same
// warm-up and the same number of frames:
//  - fresh frames: each frame reads the next source and writes the next output
//    of a pool of frame buffers of more than twice the last-level cache, so no
//    frame finds its data in the cache, as a host scaling a stream out of
//    buffer pools finds it. The goals are judged on these figures.
//  - the same two buffers for every frame, once enough frames have warmed the
//    caches: what a per-kernel benchmark measures. Where both frames fit in
//    the cache that is the cost of the arithmetic alone; for a 4K job (20 MB a
//    frame) it depends on how much of the frame the last-level cache keeps.
// The contenders run in rounds, each once per round in an order shuffled
// anew every round, so that a noisy neighbour hits all of them alike and no
// contender always follows the same other; every figure is a median over the
// rounds.
//
// CPU time is the sum of the CPU clocks of the process's threads over the
// timed frames, so that it includes the cubic scaler's worker thread. The
// process clock does not serve: Linux adds another thread's running time to
// it only at a scheduler tick or when that thread sleeps, so over a few
// frames it misses most of the worker's time.
//
// Memory is measured apart, first, each processor in a child process of its
// own: the anonymous resident memory (smaps_rollup) and the heap bytes in use
// (mallinfo2) that creating, configuring and scaling the first frames adds,
// with the frame buffers allocated and touched beforehand.
//
// Usage: zant_bench_peers [--rounds N] [--frames N] [--only SUBSTRING]
//                         [--csv FILE] [--check] [--library LABEL=PATH]...
//                         [--library-two-destructor-slots LABEL=PATH]...
//
// --frames sets how many frames each timed block holds (by default enough for
// the fastest contender's block to last about a millisecond, 8 to 64).
//
// --library loads another build of the shared library (as a host would, with
// dlopen) and measures it beside the linked one: before and after a change,
// side by side in one run. The second form is for builds from before slot 0
// became one entry under GCC and Clang.
//
// --check prints, instead of timing, how far each contender's output lies
// from the library's bilinear output on a smooth picture.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zantvideoscaling.h"

#if ZANT_BENCH_SWSCALE
extern "C" {
#include <libswscale/swscale.h>
}
#endif
#if ZANT_BENCH_ZIMG
#include <zimg.h>
#endif
#if ZANT_BENCH_LIBYUV
#include <libyuv.h>
#endif

namespace {

// ---------------------------------------------------------------- scenarios

struct Scenario {
    const char* name;
    const char* path;  // which of the library's paths the bilinear scaler takes
    int32_t inW, inH, outW, outH;
    int32_t srcAspectX, srcAspectY, dstAspectX, dstAspectY;
    int32_t linearPercent;
    bool cubic;        // the cubic scaler has no panorama mapping
    int32_t peerW;     // the width the peers scale to (the active width)
    int32_t peerOffset;  // bytes into each output row where the peers' picture starts
};

// Equal aspects (1:1 both) make the active area the whole output frame. The
// pillarbox frame is a 4:3 picture 1440 wide between two 240-pixel black
// borders; the peers scale into the same area and paint the same borders. Its
// panorama form widens the picture over the full width, which for a peer is
// the plain 720x480 -> 1920x1080 scale.
const Scenario kScenarios[] = {
    {"720x480->1440x1080", "general", 720, 480, 1440, 1080, 1, 1, 1, 1, 100, true, 1440, 0},
    {"720x480->1920x1080", "general", 720, 480, 1920, 1080, 1, 1, 1, 1, 100, true, 1920, 0},
    {"720x480->640x480", "720-to-640", 720, 480, 640, 480, 1, 1, 1, 1, 100, true, 640, 0},
    {"720x576->704x576", "720-to-704", 720, 576, 704, 576, 1, 1, 1, 1, 100, true, 704, 0},
    {"720x480->720x240", "row copy", 720, 480, 720, 240, 1, 1, 1, 1, 100, true, 720, 0},
    {"720x480->1280x480", "horizontal-only", 720, 480, 1280, 480, 1, 1, 1, 1, 100, true, 1280, 0},
    {"1920x1080->1280x720", "general, shrinking", 1920, 1080, 1280, 720, 1, 1, 1, 1, 100, true, 1280, 0},
    {"1280x720->1920x1080", "general", 1280, 720, 1920, 1080, 1, 1, 1, 1, 100, true, 1920, 0},
    {"1920x1080->3840x2160", "general", 1920, 1080, 3840, 2160, 1, 1, 1, 1, 100, true, 3840, 0},
    {"720x576->1024x576", "horizontal-only", 720, 576, 1024, 576, 1, 1, 1, 1, 100, true, 1024, 0},
    {"720x480 4:3 pillarboxed in 1920x1080 16:9", "general + fill", 720, 480, 1920, 1080, 4, 3, 16, 9, 100, true,
     1440, 480},
    {"720x480 4:3 panorama in 1920x1080 16:9", "panorama", 720, 480, 1920, 1080, 4, 3, 16, 9, 50, false, 1920, 0},
};

size_t InBytes(const Scenario& s) { return size_t(s.inW) * 2 * size_t(s.inH); }
size_t OutBytes(const Scenario& s) { return size_t(s.outW) * 2 * size_t(s.outH); }

// ---------------------------------------------------------------- buffers

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// 64-byte aligned and touched, so that no contender pays for first faults.
Buffer Allocate(size_t bytes)
{
    const size_t rounded = (bytes + 63) / 64 * 64;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, rounded ? rounded : 64));
    if (!p) {
        std::fprintf(stderr, "out of memory\n");
        std::exit(1);
    }
    std::memset(p, 0, rounded);
    return Buffer(p);
}

size_t AlignedStride(size_t bytes) { return (bytes + 63) / 64 * 64; }

// A planar 4:2:2 picture: Y, then U and V of half the width, 64-byte aligned rows.
struct Planes {
    size_t w = 0, h = 0, strideY = 0, strideC = 0;
    Buffer y, u, v;
    Planes() = default;
    Planes(size_t width, size_t height)
        : w(width), h(height), strideY(AlignedStride(width)), strideC(AlignedStride(width / 2)),
          y(Allocate(strideY * height)), u(Allocate(strideC * height)), v(Allocate(strideC * height))
    {
    }
};

#if ZANT_BENCH_ZIMG
// Packed YUY2 rows into planes and back, for the peer that scales planes
// only (libyuv brings its own conversions).
void UnpackYuy2(const uint8_t* src, size_t srcStride, Planes& dst)
{
    for (size_t r = 0; r < dst.h; ++r) {
        const uint8_t* s = src + r * srcStride;
        uint8_t* y = dst.y.get() + r * dst.strideY;
        uint8_t* u = dst.u.get() + r * dst.strideC;
        uint8_t* v = dst.v.get() + r * dst.strideC;
        size_t x = 0;
#if defined(__SSE2__)
        const __m128i low = _mm_set1_epi16(0x00ff);
        for (; x + 32 <= dst.w; x += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x),
                             _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x + 16),
                             _mm_packus_epi16(_mm_and_si128(c, low), _mm_and_si128(d, low)));
            const __m128i uv0 = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
            const __m128i uv1 = _mm_packus_epi16(_mm_srli_epi16(c, 8), _mm_srli_epi16(d, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2),
                             _mm_packus_epi16(_mm_and_si128(uv0, low), _mm_and_si128(uv1, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2),
                             _mm_packus_epi16(_mm_srli_epi16(uv0, 8), _mm_srli_epi16(uv1, 8)));
        }
#endif
        for (; x < dst.w; x += 2) {
            y[x] = s[2 * x];
            u[x / 2] = s[2 * x + 1];
            y[x + 1] = s[2 * x + 2];
            v[x / 2] = s[2 * x + 3];
        }
    }
}

void PackYuy2(const Planes& src, uint8_t* dst, size_t dstStride)
{
    for (size_t r = 0; r < src.h; ++r) {
        const uint8_t* y = src.y.get() + r * src.strideY;
        const uint8_t* u = src.u.get() + r * src.strideC;
        const uint8_t* v = src.v.get() + r * src.strideC;
        uint8_t* d = dst + r * dstStride;
        size_t x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= src.w; x += 16) {
            const __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
            const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm_unpacklo_epi8(yy, uv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x + 16), _mm_unpackhi_epi8(yy, uv));
        }
#endif
        for (; x < src.w; x += 2) {
            d[2 * x] = y[x];
            d[2 * x + 1] = u[x / 2];
            d[2 * x + 2] = y[x + 1];
            d[2 * x + 3] = v[x / 2];
        }
    }
}
#endif

// One output row of black pixel pairs (Y 0x00, chroma 0x80), as the library
// paints its borders.
std::vector<uint8_t> BlackRow(const Scenario& s)
{
    static const uint8_t kBlack[4] = {0x00, 0x80, 0x00, 0x80};
    std::vector<uint8_t> row(size_t(s.outW) * 2);
    for (size_t i = 0; i < row.size(); ++i) row[i] = kBlack[i & 3];
    return row;
}

// The side borders of a pillarbox frame and nothing else, as a host paints
// them, from a black row built once.
[[maybe_unused]] void PaintSideBorders(const Scenario& s, const std::vector<uint8_t>& black, uint8_t* frame)
{
    if (s.peerOffset == 0) return;
    const size_t stride = black.size(), left = size_t(s.peerOffset);
    const size_t right = size_t(s.peerOffset) + size_t(s.peerW) * 2;
    for (int32_t r = 0; r < s.outH; ++r) {
        uint8_t* row = frame + size_t(r) * stride;
        std::memcpy(row, black.data(), left);
        std::memcpy(row + right, black.data() + right, stride - right);
    }
}

// ---------------------------------------------------------------- contenders

enum class Family { Project, Bilinear, Cubic, Memcpy };

// How the frames are used: the next pair of the pool each frame, or the same
// pair every frame.
enum class Regime { Fresh, Same };

// Per frame, one entry per round: wall time and the threads' CPU time.
struct Series {
    std::vector<double> ms, cpuMs;
};

struct Contender {
    Contender(std::string n, Family f) : name(std::move(n)), family(f) {}
    std::string name;
    std::string library;  // the project's contenders: which build
    bool optIn = false;   // a peer with a setting its users must ask for
    Family family;
    std::function<void()> frame;  // scales one frame
    std::function<void()> teardown;
    Series fresh, same;
    const Series& Of(Regime regime) const { return regime == Regime::Fresh ? fresh : same; }
};

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ClockMs(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return NAN;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The CPU clocks of the process's threads (the library's workers start when
// a processor is configured, before any timing). A thread's own clock counts
// its running time up to the moment it is read, even while the thread runs
// on another core; the process clock (CLOCK_PROCESS_CPUTIME_ID) adds that
// time only at the next scheduler tick or when the thread sleeps.
struct ThreadClocks {
    std::vector<clockid_t> clocks;  // the calling thread's last

    ThreadClocks()
    {
        const pid_t self = pid_t(gettid());
        if (DIR* dir = opendir("/proc/self/task")) {
            while (const dirent* e = readdir(dir)) {
                const pid_t tid = pid_t(std::atoi(e->d_name));
                // Linux's clock id of a thread's CPU clock: the tid, inverted,
                // above the per-thread bit and the scheduler-clock kind.
                if (tid > 0 && tid != self) clocks.push_back(clockid_t((~unsigned(tid)) << 3 | 6u));
            }
            closedir(dir);
        }
        clocks.push_back(CLOCK_THREAD_CPUTIME_ID);
    }
    // The calling thread's clock last before a block and first after it, so
    // that reading the others stays out of its own time.
    std::vector<double> Read(bool selfFirst) const
    {
        std::vector<double> ms(clocks.size());
        for (size_t k = 0; k < clocks.size(); ++k) {
            const size_t i = selfFirst ? (k + clocks.size() - 1) % clocks.size() : k;
            ms[i] = ClockMs(clocks[i]);
        }
        return ms;
    }
    // The time the threads ran between two readings; a thread that ended
    // meanwhile counts nothing.
    static double Spent(const std::vector<double>& before, const std::vector<double>& after)
    {
        double sum = 0;
        for (size_t i = 0; i < before.size(); ++i)
            if (!std::isnan(before[i]) && !std::isnan(after[i])) sum += after[i] - before[i];
        return sum;
    }
};

double Median(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// A build of the library: the one linked in (no label), or one a host-like
// dlopen loaded from a path (--library LABEL=PATH), so that two builds can be
// measured side by side in one run. A loaded build is called by slot number,
// as a host calls it; a build from before slot 0 became one entry on every
// platform has the Itanium ABI's two destructor entries there, and every
// operation one slot further (--library-two-destructor-slots LABEL=PATH).
struct Library {
    std::string label;
    CZantBaseVideoProcessor* (*create)();
    void (*destroy)(CZantBaseVideoProcessor*);
    bool bySlot = false;
    int slotShift = 0;

    std::string Name(const char* algorithm) const
    {
        return std::string("zant ") + algorithm + (label.empty() ? "" : " [" + label + "]");
    }

    template <typename Fn>
    Fn Slot(CZantBaseVideoProcessor* p, int slot) const
    {
        void* const* table = *reinterpret_cast<void* const* const*>(p);
        return reinterpret_cast<Fn>(table[slot + slotShift]);
    }
    void SetInputSize(CZantBaseVideoProcessor* p, int32_t w, int32_t h) const
    {
        if (!bySlot) return p->SetInputSize(w, h);
        Slot<void (*)(CZantBaseVideoProcessor*, int32_t, int32_t)>(p, 2)(p, w, h);
    }
    int32_t Initialize(CZantBaseVideoProcessor* p) const
    {
        if (!bySlot) return p->Initialize();
        return Slot<int32_t (*)(CZantBaseVideoProcessor*)>(p, 3)(p);
    }
    int32_t SetProperty(CZantBaseVideoProcessor* p, int32_t id, const int32_t* record) const
    {
        if (!bySlot) return p->SetProperty(id, record);
        return Slot<int32_t (*)(CZantBaseVideoProcessor*, int32_t, const int32_t*)>(p, 7)(p, id, record);
    }
    int32_t ProcessFrame(CZantBaseVideoProcessor* p, const uint8_t* src, uint8_t* dst, int32_t srcStride,
                         int32_t dstStride) const
    {
        if (!bySlot) return p->ProcessFrame(src, dst, srcStride, dstStride);
        return Slot<int32_t (*)(CZantBaseVideoProcessor*, const uint8_t*, uint8_t*, int32_t, int32_t)>(p, 9)(
            p, src, dst, srcStride, dstStride);
    }
};

bool LoadLibrary(const std::string& label, const std::string& path, int slotShift, Library& out)
{
    // Its own symbols first, so that nothing of it binds to the linked build.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return false;
    }
    out.label = label;
    out.bySlot = true;
    out.slotShift = slotShift;
    out.create = reinterpret_cast<CZantBaseVideoProcessor* (*)()>(dlsym(handle, "ZantCreateVideoScalingProcessor"));
    out.destroy =
        reinterpret_cast<void (*)(CZantBaseVideoProcessor*)>(dlsym(handle, "ZantDeleteVideoScalingProcessor"));
    if (!out.create || !out.destroy) {
        std::fprintf(stderr, "%s lacks the exported factory\n", path.c_str());
        return false;
    }
    return true;
}

// A processor configured as a host configures one; null when refused.
CZantBaseVideoProcessor* CreateProcessor(const Library& lib, const Scenario& s, int32_t algorithm)
{
    CZantBaseVideoProcessor* p = lib.create();
    if (!p) return nullptr;
    lib.SetInputSize(p, s.inW, s.inH);
    const int32_t frame[6] = {s.outW, s.outH, s.srcAspectX, s.srcAspectY, s.dstAspectX, s.dstAspectY};
    const int32_t mode[7] = {algorithm, 0, s.linearPercent, 0, 0, 0, 0};
    if (lib.SetProperty(p, PROPERTY_OUTPUT_FRAME, frame) != S_OK ||
        lib.SetProperty(p, PROPERTY_SCALING_MODE, mode) != S_OK || lib.Initialize(p) != S_OK) {
        lib.destroy(p);
        return nullptr;
    }
    return p;
}

// The frames every contender of a scenario scales: pairs of a source and an
// output buffer. While cycling (fresh frames), each frame takes the next of
// the pairs after the first, going on where the last contender left off, so
// a pair comes round again only after all the others; otherwise every frame
// takes the first pair.
struct Frames {
    std::vector<Buffer> src, dst;
    int32_t srcStride, dstStride;
    std::vector<uint8_t> black;
    size_t slot = 0, next = 1;
    bool cycling = false;

    // Noise for timing; for the check, gradients, which every filter here
    // reproduces away from the picture's edges.
    Frames(const Scenario& s, bool smooth, size_t pairs = 1)
        : srcStride(2 * s.inW), dstStride(2 * s.outW), black(BlackRow(s))
    {
        uint32_t seed = 1;
        for (size_t i = 0; i < pairs; ++i) {
            src.push_back(Allocate(InBytes(s)));
            dst.push_back(Allocate(OutBytes(s)));
            Fill(s, smooth, src.back().get(), seed);
        }
    }
    size_t Pairs() const { return src.size(); }
    uint8_t* Src() const { return src[slot].get(); }
    uint8_t* Dst() const { return dst[slot].get(); }
    void Cycle(bool on)
    {
        cycling = on && src.size() > 1;
        slot = cycling ? next : 0;
    }
    // After each frame.
    void Next()
    {
        if (!cycling) return;
        if (++slot == src.size()) slot = 1;
        next = slot;
    }

    void Fill(const Scenario& s, bool smooth, uint8_t* frame, uint32_t& seed) const
    {
        for (int32_t y = 0; y < s.inH; ++y)
            for (int32_t x = 0; x < s.inW; x += 2) {
                uint8_t* p = frame + size_t(y) * size_t(srcStride) + 2 * size_t(x);
                for (int i = 0; i < 4; ++i) p[i] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
                if (smooth) {
                    p[0] = uint8_t(16 + 219 * x / s.inW);
                    p[1] = uint8_t(16 + 224 * y / s.inH);
                    p[2] = uint8_t(16 + 219 * (x + 1) / s.inW);
                    p[3] = uint8_t(240 - 224 * x / s.inW);
                }
            }
    }
};

void AddProject(std::vector<Contender>& out, const Scenario& s, Frames& f, const Library& lib, int32_t algorithm)
{
    const std::string name = lib.Name(algorithm == SCALING_LINEAR ? "linear" : "cubic");
    CZantBaseVideoProcessor* p = CreateProcessor(lib, s, algorithm);
    if (!p) {
        std::fprintf(stderr, "%s: %s refused the configuration\n", s.name, name.c_str());
        return;
    }
    Contender c(name, Family::Project);
    c.library = lib.label;
    c.frame = [p, &f, &lib] {
        if (lib.ProcessFrame(p, f.Src(), f.Dst(), f.srcStride, f.dstStride) != S_OK) {
            std::fprintf(stderr, "ProcessFrame failed\n");
            std::exit(1);
        }
    };
    c.teardown = [p, &lib] { lib.destroy(p); };
    out.push_back(std::move(c));
}

#if ZANT_BENCH_SWSCALE
void AddSwscale(std::vector<Contender>& out, const Scenario& s, Frames& f, const char* name, Family family, int flags,
                const double* param)
{
    SwsContext* ctx = sws_getContext(s.inW, s.inH, AV_PIX_FMT_YUYV422, s.peerW, s.outH, AV_PIX_FMT_YUYV422, flags,
                                     nullptr, nullptr, param);
    if (!ctx) {
        std::fprintf(stderr, "%s: %s: no context\n", s.name, name);
        return;
    }
    Contender c(name, family);
    c.frame = [ctx, &f, &s] {
        const uint8_t* const src[4] = {f.Src(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {f.srcStride, 0, 0, 0};
        uint8_t* const dst[4] = {f.Dst() + s.peerOffset, nullptr, nullptr, nullptr};
        const int dstStride[4] = {f.dstStride, 0, 0, 0};
        sws_scale(ctx, src, srcStride, 0, s.inH, dst, dstStride);
        PaintSideBorders(s, f.black, f.Dst());
    };
    c.teardown = [ctx] { sws_freeContext(ctx); };
    out.push_back(std::move(c));
}
#endif

#if ZANT_BENCH_ZIMG
struct ZimgJob {
    zimg_filter_graph* graph = nullptr;
    Planes in, out;
    Buffer tmp;
};

void AddZimg(std::vector<Contender>& out, const Scenario& s, Frames& f, const char* name, Family family,
             zimg_resample_filter_e filter, double b, double c, zimg_cpu_type_e cpu)
{
    zimg_image_format inFormat, outFormat;
    zimg_image_format_default(&inFormat, ZIMG_API_VERSION);
    zimg_image_format_default(&outFormat, ZIMG_API_VERSION);
    for (zimg_image_format* fmt : {&inFormat, &outFormat}) {
        fmt->pixel_type = ZIMG_PIXEL_BYTE;
        fmt->subsample_w = 1;
        fmt->subsample_h = 0;
        fmt->color_family = ZIMG_COLOR_YUV;
        fmt->matrix_coefficients = ZIMG_MATRIX_BT470_BG;
        fmt->pixel_range = ZIMG_RANGE_LIMITED;
    }
    inFormat.width = unsigned(s.inW);
    inFormat.height = unsigned(s.inH);
    outFormat.width = unsigned(s.peerW);
    outFormat.height = unsigned(s.outH);
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    params.resample_filter = params.resample_filter_uv = filter;
    params.filter_param_a = params.filter_param_a_uv = b;
    params.filter_param_b = params.filter_param_b_uv = c;
    params.cpu_type = cpu;  // ZIMG_CPU_AUTO_64B needs 64-byte alignment, which every buffer here has

    auto job = std::make_shared<ZimgJob>();
    job->graph = zimg_filter_graph_build(&inFormat, &outFormat, &params);
    size_t tmpSize = 0;
    if (!job->graph || zimg_filter_graph_get_tmp_size(job->graph, &tmpSize) != ZIMG_ERROR_SUCCESS) {
        char message[256];
        zimg_get_last_error(message, sizeof message);
        std::fprintf(stderr, "%s: %s: %s\n", s.name, name, message);
        if (job->graph) zimg_filter_graph_free(job->graph);
        return;
    }
    job->in = Planes(size_t(s.inW), size_t(s.inH));
    job->out = Planes(size_t(s.peerW), size_t(s.outH));
    job->tmp = Allocate(tmpSize);

    Contender con(name, family);
    con.frame = [job, &f, &s] {
        UnpackYuy2(f.Src(), size_t(f.srcStride), job->in);
        zimg_image_buffer_const src{};
        src.version = ZIMG_API_VERSION;
        zimg_image_buffer dst{};
        dst.version = ZIMG_API_VERSION;
        const Planes* planes[2] = {&job->in, &job->out};
        for (int i = 0; i < 3; ++i) {
            src.plane[i].data = i == 0 ? planes[0]->y.get() : i == 1 ? planes[0]->u.get() : planes[0]->v.get();
            src.plane[i].stride = ptrdiff_t(i == 0 ? planes[0]->strideY : planes[0]->strideC);
            src.plane[i].mask = ZIMG_BUFFER_MAX;
            dst.plane[i].data = i == 0 ? planes[1]->y.get() : i == 1 ? planes[1]->u.get() : planes[1]->v.get();
            dst.plane[i].stride = ptrdiff_t(i == 0 ? planes[1]->strideY : planes[1]->strideC);
            dst.plane[i].mask = ZIMG_BUFFER_MAX;
        }
        if (zimg_filter_graph_process(job->graph, &src, &dst, job->tmp.get(), nullptr, nullptr, nullptr, nullptr) !=
            ZIMG_ERROR_SUCCESS) {
            std::fprintf(stderr, "zimg_filter_graph_process failed\n");
            std::exit(1);
        }
        PackYuy2(job->out, f.Dst() + s.peerOffset, size_t(f.dstStride));
        PaintSideBorders(s, f.black, f.Dst());
    };
    con.teardown = [job] { zimg_filter_graph_free(job->graph); };
    con.optIn = cpu != ZIMG_CPU_AUTO;
    out.push_back(std::move(con));
}
#endif

#if ZANT_BENCH_LIBYUV
void AddLibyuv(std::vector<Contender>& out, const Scenario& s, Frames& f)
{
    auto in = std::make_shared<Planes>(size_t(s.inW), size_t(s.inH));
    auto scaled = std::make_shared<Planes>(size_t(s.peerW), size_t(s.outH));
    Contender c("libyuv bilinear", Family::Bilinear);
    c.frame = [in, scaled, &f, &s] {
        const int sy = int(in->strideY), sc = int(in->strideC), dy = int(scaled->strideY), dc = int(scaled->strideC);
        libyuv::YUY2ToI422(f.Src(), f.srcStride, in->y.get(), sy, in->u.get(), sc, in->v.get(), sc, s.inW, s.inH);
        libyuv::I422Scale(in->y.get(), sy, in->u.get(), sc, in->v.get(), sc, s.inW, s.inH, scaled->y.get(), dy,
                          scaled->u.get(), dc, scaled->v.get(), dc, s.peerW, s.outH, libyuv::kFilterBilinear);
        libyuv::I422ToYUY2(scaled->y.get(), dy, scaled->u.get(), dc, scaled->v.get(), dc, f.Dst() + s.peerOffset,
                           f.dstStride, s.peerW, s.outH);
        PaintSideBorders(s, f.black, f.Dst());
    };
    c.teardown = [] {};
    out.push_back(std::move(c));
}
#endif

// One memcpy of as many bytes as the frame's input and output together,
// from and to buffers of its own, a pool of them as large as the frames'.
void AddMemcpy(std::vector<Contender>& out, const Scenario& s, Frames& f)
{
    const size_t bytes = InBytes(s) + OutBytes(s);
    auto from = std::make_shared<std::vector<Buffer>>(), to = std::make_shared<std::vector<Buffer>>();
    for (size_t i = 0; i < f.Pairs(); ++i) {
        from->push_back(Allocate(bytes));
        to->push_back(Allocate(bytes));
    }
    Contender c("memcpy in+out", Family::Memcpy);
    c.frame = [from, to, bytes, &f] {
        std::memcpy((*to)[f.slot].get(), (*from)[f.slot].get(), bytes);
        asm volatile("" ::"r"((*to)[f.slot].get()) : "memory");
    };
    c.teardown = [] {};
    out.push_back(std::move(c));
}

std::vector<Contender> MakeContenders(const Scenario& s, Frames& f, const std::vector<Library>& libraries)
{
    std::vector<Contender> all;
    for (const Library& lib : libraries) {
        AddProject(all, s, f, lib, SCALING_LINEAR);
        if (s.cubic) AddProject(all, s, f, lib, SCALING_CUBIC);
    }
#if ZANT_BENCH_SWSCALE
    static const double kBSpline[2] = {1.0, 0.0};
    AddSwscale(all, s, f, "swscale fast_bilinear", Family::Bilinear, SWS_FAST_BILINEAR, nullptr);
    AddSwscale(all, s, f, "swscale bilinear", Family::Bilinear, SWS_BILINEAR, nullptr);
    AddSwscale(all, s, f, "swscale bicubic", Family::Cubic, SWS_BICUBIC, nullptr);
    AddSwscale(all, s, f, "swscale B-spline", Family::Cubic, SWS_BICUBIC, kBSpline);
#endif
#if ZANT_BENCH_ZIMG
    // Its default CPU choice, and its opt-in 512-bit forms where the CPU has them.
    AddZimg(all, s, f, "zimg bilinear", Family::Bilinear, ZIMG_RESIZE_BILINEAR, NAN, NAN, ZIMG_CPU_AUTO);
    AddZimg(all, s, f, "zimg B-spline", Family::Cubic, ZIMG_RESIZE_BICUBIC, 1.0, 0.0, ZIMG_CPU_AUTO);
    AddZimg(all, s, f, "zimg bilinear 64B", Family::Bilinear, ZIMG_RESIZE_BILINEAR, NAN, NAN, ZIMG_CPU_AUTO_64B);
    AddZimg(all, s, f, "zimg B-spline 64B", Family::Cubic, ZIMG_RESIZE_BICUBIC, 1.0, 0.0, ZIMG_CPU_AUTO_64B);
#endif
#if ZANT_BENCH_LIBYUV
    AddLibyuv(all, s, f);
#endif
    AddMemcpy(all, s, f);
    return all;
}

// Each contender's mean and largest absolute difference from the library's
// bilinear output on a smooth picture: a peer that scales the wrong area or
// writes it to the wrong place stands out.
void Check(const Scenario& s, const std::vector<Library>& libraries)
{
    Frames f(s, true);
    std::vector<Contender> all = MakeContenders(s, f, libraries);
    std::vector<uint8_t> reference;
    for (Contender& c : all) {
        if (c.family == Family::Memcpy) continue;
        std::memset(f.Dst(), 0x55, OutBytes(s));
        c.frame();
        if (reference.empty()) {  // the first contender is the linked build's bilinear scaler
            reference.assign(f.Dst(), f.Dst() + OutBytes(s));
            continue;
        }
        double sum = 0;
        int worst = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            const int d = std::abs(int(f.Dst()[i]) - int(reference[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        std::printf("%-42s %-22s mean |difference| %6.3f  largest %3d\n", s.name, c.name.c_str(),
                    sum / double(reference.size()), worst);
    }
    for (Contender& c : all) c.teardown();
}

// Warm-up before each timed block: with fresh frames, enough to bring a
// contender's own tables and code back after the others ran; with the same
// buffers, enough for the caches to settle (a 4K job's frame time still
// falls over its first five or six frames). Either lasts at least
// kWarmUpMs, so that another contender's threads have gone idle.
constexpr int kFreshWarmUp = 3;
constexpr int kSameWarmUp = 8;
constexpr double kWarmUpMs = 1.0;

void WarmUp(Contender& c, Frames& f, int frames)
{
    const double t0 = WallMs();
    for (int i = 0; i < frames || WallMs() - t0 < kWarmUpMs; ++i) {
        c.frame();
        f.Next();
    }
}

// Frames per timed block, the same for every contender of a scenario: enough
// for the fastest contender's block to last about blockMs, 8 to 64.
int FramesPerBlock(std::vector<Contender>& all, double blockMs)
{
    double fastest = 1e9;
    for (Contender& c : all) {
        for (int i = 0; i < 3; ++i) c.frame();
        for (int i = 0; i < 3; ++i) {
            const double t0 = WallMs();
            c.frame();
            fastest = std::min(fastest, WallMs() - t0);
        }
    }
    return std::clamp(int(std::ceil(blockMs / std::max(fastest, 1e-4))), 8, 64);
}

// One timed block of a contender: the wall time and the threads' CPU time
// per frame.
void TimeBlock(Contender& c, Frames& f, int frames, Series& out)
{
    const ThreadClocks threads;
    const std::vector<double> cpu0 = threads.Read(false);
    const double t0 = WallMs();
    for (int i = 0; i < frames; ++i) {
        c.frame();
        f.Next();
    }
    const double t1 = WallMs();
    const std::vector<double> cpu1 = threads.Read(true);
    out.ms.push_back((t1 - t0) / frames);
    out.cpuMs.push_back(ThreadClocks::Spent(cpu0, cpu1) / frames);
}

// The rounds: every round runs every contender once, in an order shuffled
// anew each round (with a fixed seed, so runs repeat it), with fresh frames
// and then with the same buffers, each after its warm-up.
void Measure(std::vector<Contender>& all, Frames& f, int rounds, int frames)
{
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 random(20261224);
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), random);
        for (const size_t i : order) {
            Contender& c = all[i];
            f.Cycle(true);
            WarmUp(c, f, kFreshWarmUp);
            TimeBlock(c, f, frames, c.fresh);
            f.Cycle(false);
            WarmUp(c, f, kSameWarmUp);
            TimeBlock(c, f, frames, c.same);
        }
    }
}

// The size of the last-level cache (sysfs), 32 MiB where it is not known.
size_t LastLevelCacheBytes()
{
    size_t bytes = 0;
    for (int index = 3; index >= 2 && bytes == 0; --index) {
        const std::string path = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long kib = 0;
            if (std::fscanf(file, "%luK", &kib) == 1) bytes = size_t(kib) * 1024;
            std::fclose(file);
        }
    }
    return bytes ? bytes : size_t(32) << 20;
}

// Buffer pairs for a scenario: the first for the same-buffer frames, then
// the pool of fresh frames, more than twice the last-level cache (or 64 MiB,
// if more), so that each frame's data left the cache long before the frame.
size_t PoolPairs(const Scenario& s)
{
    const size_t pool = std::max(2 * LastLevelCacheBytes(), size_t(64) << 20);
    return 1 + std::max<size_t>(2, (pool + InBytes(s) + OutBytes(s) - 1) / (InBytes(s) + OutBytes(s)));
}

// ---------------------------------------------------------------- memory

struct Memory {
    double rssKiB = NAN, heapKiB = NAN;
};

double AnonymousKiB()
{
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return NAN;
    char line[256];
    double kib = NAN;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Anonymous: %lf kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

double HeapKiB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

// In a child process, so that neither heap pages freed by an earlier
// contender nor the benchmark's own state hide what one processor adds.
Memory MeasureMemory(const Library& lib, const Scenario& s, int32_t algorithm)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Memory m;
        {
            Frames f(s, false);
            const double rss0 = AnonymousKiB(), heap0 = HeapKiB();
            CZantBaseVideoProcessor* p = CreateProcessor(lib, s, algorithm);
            bool ok = p != nullptr;
            for (int i = 0; ok && i < 3; ++i)
                ok = lib.ProcessFrame(p, f.Src(), f.Dst(), f.srcStride, f.dstStride) == S_OK;
            if (ok) {
                m.rssKiB = AnonymousKiB() - rss0;
                m.heapKiB = HeapKiB() - heap0;
            }
            if (p) lib.destroy(p);
        }
        const ssize_t written = write(fds[1], &m, sizeof m);
        _exit(written == ssize_t(sizeof m) ? 0 : 1);
    }
    close(fds[1]);
    Memory m;
    if (child > 0) {
        if (read(fds[0], &m, sizeof m) != ssize_t(sizeof m)) m = {};
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return m;
}

// ---------------------------------------------------------------- report

struct Result {
    const Scenario* scenario = nullptr;
    std::vector<Contender> contenders;
    std::map<std::string, Memory> memory;  // by contender name
    int frames = 0;    // per timed block
    size_t pairs = 0;  // buffer pairs: the same-buffer pair and the pool
};

const Contender* Find(const Result& r, const std::string& name)
{
    for (const Contender& c : r.contenders)
        if (c.name == name) return &c;
    return nullptr;
}

// The fastest peer of a family; with defaultsOnly, of the peers at their
// default settings.
const Contender* Fastest(const Result& r, Family family, bool defaultsOnly, Regime regime)
{
    const Contender* best = nullptr;
    for (const Contender& c : r.contenders)
        if (c.family == family && !(defaultsOnly && c.optIn) &&
            (!best || Median(c.Of(regime).ms) < Median(best->Of(regime).ms)))
            best = &c;
    return best;
}

Memory MemoryOf(const Result& r, const std::string& name)
{
    const auto it = r.memory.find(name);
    return it == r.memory.end() ? Memory{} : it->second;
}

std::string Format(const char* format, double v)
{
    if (std::isnan(v)) return "-";
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

std::string Ms(double v) { return Format("%.3f", v); }
std::string Kib(double v) { return Format("%.0f", v); }
std::string Ratio(double a, double b) { return b > 0 ? Format("%.2f", a / b) : "-"; }

double MedianOf(const Contender* c, Regime regime) { return c ? Median(c->Of(regime).ms) : NAN; }
double CpuOf(const Contender* c, Regime regime) { return c ? Median(c->Of(regime).cpuMs) : NAN; }

// The largest processor the goals allow, for the largest job (a 4K output).
constexpr double kMemoryGoalKiB = 1024;
bool IsMemoryGoalJob(const Scenario& s) { return s.outW == 3840 && s.outH == 2160; }

// The goals: each algorithm at most half its family's fastest peer, the cubic
// scaler's CPU time at most that peer's time, the row copy within 1.5 memcpy,
// a processor for the 4K job within kMemoryGoalKiB.
std::string Goal(const Result& r, const Library& lib, bool defaultsOnly, Regime regime)
{
    const Contender* lin = Find(r, lib.Name("linear"));
    const Contender* cub = Find(r, lib.Name("cubic"));
    const Contender* bp = Fastest(r, Family::Bilinear, defaultsOnly, regime);
    const Contender* cp = Fastest(r, Family::Cubic, defaultsOnly, regime);
    const Contender* mc = Find(r, "memcpy in+out");
    std::vector<std::string> missed;
    bool judged = false;
    if (lin && bp) {
        judged = true;
        if (MedianOf(lin, regime) > 0.5 * MedianOf(bp, regime)) missed.push_back("linear");
    }
    if (cub && cp) {
        judged = true;
        if (MedianOf(cub, regime) > 0.5 * MedianOf(cp, regime)) missed.push_back("cubic");
        if (CpuOf(cub, regime) > MedianOf(cp, regime)) missed.push_back("cubic CPU");
    }
    if (std::string(r.scenario->path) == "row copy" && lin && mc) {
        judged = true;
        if (MedianOf(lin, regime) > 1.5 * MedianOf(mc, regime)) missed.push_back("memcpy");
    }
    if (IsMemoryGoalJob(*r.scenario))
        for (const char* algorithm : {"linear", "cubic"}) {
            const Memory m = MemoryOf(r, lib.Name(algorithm));
            if (std::isnan(m.rssKiB)) continue;
            judged = true;
            if (m.rssKiB > kMemoryGoalKiB) missed.push_back(std::string(algorithm) + " memory");
        }
    if (!judged) return "-";
    if (missed.empty()) return "met";
    std::string text = "missed:";
    for (const std::string& m : missed) text += " " + m + ",";
    text.pop_back();
    return text;
}

std::string LoadAverage()
{
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "?";
    char b[128] = "";
    if (!std::fgets(b, sizeof b, f)) b[0] = 0;
    std::fclose(f);
    std::string text = b;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// One build against the peers: with full, every column of the goals (and
// the memory); otherwise the times and ratios alone.
void PrintGoalTable(const std::vector<Result>& results, const Library& lib, bool defaultsOnly, Regime regime,
                    bool full)
{
    std::printf("| scenario |%s linear | fastest bilinear peer | linear / peer | cubic | cubic CPU | "
                "fastest cubic peer | cubic / peer | cubic CPU / peer |%s linear / memcpy |%s goal |\n",
                full ? " path |" : "", full ? " memcpy |" : "", full ? " linear KiB | cubic KiB |" : "");
    std::printf("|---|%s---:|---|---:|---:|---:|---|---:|---:|%s---:|%s---|\n", full ? "---|" : "",
                full ? "---:|" : "", full ? "---:|---:|" : "");
    for (const Result& r : results) {
        const Contender* lin = Find(r, lib.Name("linear"));
        const Contender* cub = Find(r, lib.Name("cubic"));
        const Contender* bp = Fastest(r, Family::Bilinear, defaultsOnly, regime);
        const Contender* cp = Fastest(r, Family::Cubic, defaultsOnly, regime);
        const Contender* mc = Find(r, "memcpy in+out");
        const double linMs = MedianOf(lin, regime), cubMs = MedianOf(cub, regime), cubCpu = CpuOf(cub, regime);
        const double bpMs = MedianOf(bp, regime), cpMs = MedianOf(cp, regime), mcMs = MedianOf(mc, regime);
        const std::string bpText = bp ? bp->name + " " + Ms(bpMs) : "-";
        const std::string cpText = cp ? cp->name + " " + Ms(cpMs) : "-";
        std::printf("| %s |", r.scenario->name);
        if (full) std::printf(" %s |", r.scenario->path);
        std::printf(" %s | %s | %s | %s | %s | %s | %s | %s |", Ms(linMs).c_str(), bpText.c_str(),
                    Ratio(linMs, bpMs).c_str(), Ms(cubMs).c_str(), Ms(cubCpu).c_str(), cpText.c_str(),
                    Ratio(cubMs, cpMs).c_str(), Ratio(cubCpu, cpMs).c_str());
        if (full) std::printf(" %s |", Ms(mcMs).c_str());
        std::printf(" %s |", Ratio(linMs, mcMs).c_str());
        if (full)
            std::printf(" %s | %s |", Kib(MemoryOf(r, lib.Name("linear")).rssKiB).c_str(),
                        Kib(MemoryOf(r, lib.Name("cubic")).rssKiB).c_str());
        std::printf(" %s |\n", Goal(r, lib, defaultsOnly, regime).c_str());
    }
}

void PrintSummary(const std::vector<Result>& results, const Library& lib)
{
    const std::string build = lib.label.empty() ? "This build" : "Build \"" + lib.label + "\"";
    std::printf("\n%s, fresh frames:\n\n", build.c_str());
    PrintGoalTable(results, lib, false, Regime::Fresh, true);
    std::printf("\n%s, fresh frames, against the peers at their default settings (zimg without its opt-in "
                "512-bit forms):\n\n", build.c_str());
    PrintGoalTable(results, lib, true, Regime::Fresh, false);
    std::printf("\n%s, the same buffers every frame:\n\n", build.c_str());
    PrintGoalTable(results, lib, false, Regime::Same, false);
    std::printf("\n%s, the same buffers every frame, against the peers at their default settings:\n\n",
                build.c_str());
    PrintGoalTable(results, lib, true, Regime::Same, false);
}

void PrintTables(const std::vector<Result>& results, const std::vector<Library>& libraries, int rounds,
                 const std::string& method, const std::string& loadBefore)
{
    std::printf("\nMedian ms per frame over %d rounds (%s); ratios are to the fastest peer of the family "
                "and to one memcpy of input plus output bytes. Load average before: %s; after: %s.\n",
                rounds, method.c_str(), loadBefore.c_str(), LoadAverage().c_str());
    for (const Library& lib : libraries) PrintSummary(results, lib);

    std::vector<std::string> names;
    for (const Result& r : results)
        for (const Contender& c : r.contenders)
            if (std::find(names.begin(), names.end(), c.name) == names.end()) names.push_back(c.name);
    for (const Regime regime : {Regime::Fresh, Regime::Same}) {
        std::printf("\nEvery contender, median ms per frame, %s:\n\n| scenario | frames a block |",
                    regime == Regime::Fresh ? "fresh frames" : "the same buffers every frame");
        for (const std::string& n : names) std::printf(" %s |", n.c_str());
        std::printf("\n|---|---:|");
        for (size_t i = 0; i < names.size(); ++i) std::printf("---:|");
        std::printf("\n");
        for (const Result& r : results) {
            std::printf("| %s | %d |", r.scenario->name, r.frames);
            for (const std::string& n : names) std::printf(" %s |", Ms(MedianOf(Find(r, n), regime)).c_str());
            std::printf("\n");
        }
    }

    std::printf("\nMemory one processor adds by its first three frames (frame buffers excluded), KiB, "
                "resident / heap:\n\n| scenario |");
    for (const Library& lib : libraries) std::printf(" %s | %s |", lib.Name("linear").c_str(), lib.Name("cubic").c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < libraries.size(); ++i) std::printf("---:|---:|");
    std::printf("\n");
    for (const Result& r : results) {
        std::printf("| %s |", r.scenario->name);
        for (const Library& lib : libraries)
            for (const char* algorithm : {"linear", "cubic"}) {
                const Memory m = MemoryOf(r, lib.Name(algorithm));
                std::printf(" %s |", std::isnan(m.rssKiB) ? "-" : (Kib(m.rssKiB) + " / " + Kib(m.heapKiB)).c_str());
            }
        std::printf("\n");
    }
}

const char* FamilyName(Family f)
{
    switch (f) {
    case Family::Project: return "project";
    case Family::Bilinear: return "bilinear";
    case Family::Cubic: return "cubic";
    case Family::Memcpy: return "memcpy";
    }
    return "";
}

// One row per scenario and contender, with fresh frames (ms, cpu_ms) and
// the same buffers every frame (same_ms, same_cpu_ms); the project's rows
// name their build and carry their memory.
bool WriteCsv(const std::vector<Result>& results, const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "scenario,path,contender,family,opt_in,library,ms,cpu_ms,same_ms,same_cpu_ms,resident_kib,"
                    "heap_kib\n");
    for (const Result& r : results)
        for (const Contender& c : r.contenders) {
            const Memory m = MemoryOf(r, c.name);
            std::fprintf(f, "\"%s\",\"%s\",\"%s\",%s,%d,\"%s\",%.5f,%.5f,%.5f,%.5f,%s,%s\n", r.scenario->name,
                         r.scenario->path, c.name.c_str(), FamilyName(c.family), c.optIn ? 1 : 0, c.library.c_str(),
                         Median(c.fresh.ms), Median(c.fresh.cpuMs), Median(c.same.ms), Median(c.same.cpuMs),
                         std::isnan(m.rssKiB) ? "" : Kib(m.rssKiB).c_str(),
                         std::isnan(m.heapKiB) ? "" : Kib(m.heapKiB).c_str());
        }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 31;
    int framesPerBlock = 0;  // 0: chosen per scenario
    const char* only = nullptr;
    const char* csv = nullptr;
    bool check = false;
    std::vector<Library> libraries{{"", ZantCreateVideoScalingProcessor, ZantDeleteVideoScalingProcessor}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--rounds" && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--frames" && hasValue) {
            framesPerBlock = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--only" && hasValue) {
            only = argv[++i];
        } else if (a == "--csv" && hasValue) {
            csv = argv[++i];
        } else if (a == "--check") {
            check = true;
        } else if ((a == "--library" || a == "--library-two-destructor-slots") && hasValue &&
                   std::strchr(argv[i + 1], '=') && argv[i + 1][0] != '=') {
            const std::string labelAndPath = argv[++i];
            const size_t eq = labelAndPath.find('=');
            Library lib{};
            if (!LoadLibrary(labelAndPath.substr(0, eq), labelAndPath.substr(eq + 1), a == "--library" ? 0 : 1, lib)) return 1;
            libraries.push_back(lib);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--rounds N] [--frames N] [--only SUBSTRING] [--csv FILE] [--check]\n"
                         "          [--library LABEL=PATH]... [--library-two-destructor-slots LABEL=PATH]...\n",
                         argv[0]);
            return 2;
        }
    }

    std::vector<const Scenario*> chosen;
    for (const Scenario& s : kScenarios)
        if (!only || std::strstr(s.name, only)) chosen.push_back(&s);
    if (chosen.empty()) {
        std::fprintf(stderr, "no scenario matches \"%s\"\n", only);
        return 2;
    }

    if (check) {
        for (const Scenario* s : chosen) Check(*s, libraries);
        return 0;
    }

    const std::string loadBefore = LoadAverage();
    std::vector<Result> results;
    for (const Scenario* s : chosen) {
        Result r;
        r.scenario = s;
        for (const Library& lib : libraries) {
            r.memory[lib.Name("linear")] = MeasureMemory(lib, *s, SCALING_LINEAR);
            if (s->cubic) r.memory[lib.Name("cubic")] = MeasureMemory(lib, *s, SCALING_CUBIC);
        }
        results.push_back(std::move(r));
    }
    for (Result& r : results) {
        Frames frames(*r.scenario, false, PoolPairs(*r.scenario));
        r.contenders = MakeContenders(*r.scenario, frames, libraries);
        r.frames = framesPerBlock ? framesPerBlock : FramesPerBlock(r.contenders, 1.0);
        r.pairs = frames.Pairs();
        std::fprintf(stderr, "%s: %d frames a block, %zu buffer pairs\n", r.scenario->name, r.frames, r.pairs);
        Measure(r.contenders, frames, rounds, r.frames);
        for (Contender& c : r.contenders) c.teardown();
        for (Contender& c : r.contenders) c.frame = nullptr;
    }

    char method[256];
    std::snprintf(method, sizeof method,
                  "fresh frames from a pool of more than %zu MiB, twice the last-level cache; timed blocks after "
                  "a warm-up of %d frames with fresh frames, %d with the same buffers, and at least %.0f ms",
                  std::max(2 * LastLevelCacheBytes(), size_t(64) << 20) >> 20, kFreshWarmUp, kSameWarmUp,
                  kWarmUpMs);
    PrintTables(results, libraries, rounds, method, loadBefore);
    if (csv && !WriteCsv(results, csv)) {
        std::fprintf(stderr, "cannot write %s\n", csv);
        return 1;
    }
    return 0;
}
