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
// Beside them runs the one-thread floor: one thread that reads every source
// byte once and streams the output frame's bytes out with non-temporal
// stores, with no arithmetic, on the same frames. A scaler cannot be faster
// on one thread than the memory traffic its frames need.
//
// Usage: zant_bench_peers [--rounds N] [--frames N] [--only SUBSTRING]
//                         [--csv FILE] [--check] [--isa best|avx2|sse4|sse2]
//                         [--streams N[,N...]] [--stream-cores LIST]
//                         [--library LABEL=PATH]... [--loaded-only]
//                         [--library-two-destructor-slots LABEL=PATH]...
//
// --frames sets how many frames each timed block holds (by default enough for
// the fastest contender's block to last about a millisecond, 8 to 64).
//
// --isa holds the peers to an instruction-set level (libswscale through
// av_force_cpu_flags, libyuv through MaskCpuFlags, zimg through its cpu_type),
// to be measured against a build of the library made for the same level and
// loaded with --library: best (every set the CPU has, zimg's opt-in 64-byte
// forms included), avx2 (x86-64-v3), sse4 (x86-64-v2), sse2 (the baseline).
// The output opens with what each peer's flag query reports after the
// restriction and how its time changed.
//
// --streams measures, after the rounds, N copies of each of the library's
// processors, of the fastest peer of each family and of the floor at once:
// each on a thread pinned to a core of its own (the first N of
// --stream-cores, by default the cores the process may run on), each scaling
// its own fresh frames. The library's workers run on the same N cores.
//
// --library loads another build of the shared library (as a host would, with
// dlopen) and measures it beside the linked one: before and after a change,
// side by side in one run; with --loaded-only, instead of it. The second
// form is for builds from before slot 0 became one entry under GCC and Clang.
//
// --check prints, instead of timing, how far each contender's output lies
// from the library's bilinear output on a smooth picture.
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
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
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zantvideoscaling.h"

#if ZANT_BENCH_SWSCALE
extern "C" {
#include <libavutil/cpu.h>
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
    {"7680x4320->1920x1080", "general, shrinking", 7680, 4320, 1920, 1080, 1, 1, 1, 1, 100, true, 1920, 0},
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

// ---------------------------------------------------------------- instruction-set levels

// The levels --isa holds the peers to, each matching a build of the library
// made with the CMake options its comment names. The order runs down from
// the widest, so a level has a set when it is at most that set's level.
enum class Isa {
    Best,  // every set the CPU has: the full build
    Avx2,  // x86-64-v3 (AVX2, FMA, BMI2): -DZANT_AVX512=OFF -DZANT_AVX512VBMI=OFF
    Sse4,  // x86-64-v2 (SSSE3, SSE4.1, SSE4.2): -DZANT_AVX2=OFF as well, ZANT_SSE41 on
    Sse2,  // the x86-64 baseline: -DZANT_SSE41=OFF as well
};

struct IsaLevel {
    Isa isa;
    const char* name;
    const char* sets;
};

const IsaLevel kIsaLevels[] = {
    {Isa::Best, "best", "every instruction set the CPU has"},
    {Isa::Avx2, "avx2", "x86-64-v3: up to AVX2, FMA and BMI2, no AVX-512"},
    {Isa::Sse4, "sse4", "x86-64-v2: up to SSSE3, SSE4.1 and SSE4.2, no AVX"},
    {Isa::Sse2, "sse2", "the x86-64 baseline: SSE2"},
};

bool Allows(Isa level, Isa set) { return level <= set; }

#if ZANT_BENCH_SWSCALE
// The libswscale flags of a level's sets, with the markers of slow forms
// that its detection adds to them.
int SwscaleFlagsOf(Isa level)
{
    int flags = AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2 | AV_CPU_FLAG_SSE2SLOW |
                AV_CPU_FLAG_CMOV;
    if (Allows(level, Isa::Sse4))
        flags |= AV_CPU_FLAG_SSE3 | AV_CPU_FLAG_SSE3SLOW | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSSE3SLOW | AV_CPU_FLAG_ATOM |
                 AV_CPU_FLAG_SSE4 | AV_CPU_FLAG_SSE42;
    if (Allows(level, Isa::Avx2))
        flags |= AV_CPU_FLAG_AVX | AV_CPU_FLAG_AVXSLOW | AV_CPU_FLAG_AVX2 | AV_CPU_FLAG_FMA3 | AV_CPU_FLAG_BMI1 |
                 AV_CPU_FLAG_BMI2 | AV_CPU_FLAG_SLOW_GATHER;
    return Allows(level, Isa::Best) ? -1 : flags;
}
#endif

#if ZANT_BENCH_LIBYUV
// The libyuv flags of a level's sets (fast string moves are no set's).
int LibyuvFlagsOf(Isa level)
{
    int flags = libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasERMS;
    if (Allows(level, Isa::Sse4)) flags |= libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41 | libyuv::kCpuHasSSE42;
    if (Allows(level, Isa::Avx2))
        flags |= libyuv::kCpuHasAVX | libyuv::kCpuHasAVX2 | libyuv::kCpuHasFMA3 | libyuv::kCpuHasF16C;
    return Allows(level, Isa::Best) ? -1 : flags;
}
#endif

#if ZANT_BENCH_ZIMG
// zimg's CPU choice at a level; at best its own detection (and, as further
// contenders, its opt-in 64-byte forms).
zimg_cpu_type_e ZimgCpuOf(Isa level)
{
    switch (level) {
    case Isa::Best: return ZIMG_CPU_AUTO;
    case Isa::Avx2: return ZIMG_CPU_X86_AVX2;
    case Isa::Sse4: return ZIMG_CPU_X86_SSE42;
    case Isa::Sse2: return ZIMG_CPU_X86_SSE2;
    }
    return ZIMG_CPU_AUTO;
}
#endif

#if ZANT_BENCH_SWSCALE
// The flags to force libswscale to at a level: those it detects of the
// level's sets; -1 (its own detection) at best.
int SwscaleForcedFlags(Isa level)
{
    av_force_cpu_flags(-1);
    return Allows(level, Isa::Best) ? -1 : av_get_cpu_flags() & SwscaleFlagsOf(level);
}
#endif

// Holds the peers whose CPU choice is global (libswscale, libyuv) to a
// level, before any of them is set up.
void RestrictPeers([[maybe_unused]] Isa level)
{
#if ZANT_BENCH_SWSCALE
    av_force_cpu_flags(SwscaleForcedFlags(level));
#endif
#if ZANT_BENCH_LIBYUV
    libyuv::MaskCpuFlags(LibyuvFlagsOf(level));
#endif
}

// ---------------------------------------------------------------- contenders

enum class Family { Project, Bilinear, Cubic, Memcpy, Floor };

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
    std::map<int, Series> streams;  // by the number of streams, fresh frames, wall time per stream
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

// Who takes part: the builds of the library, the level the peers are held
// to, and (for the streams) the names of the contenders wanted, or all.
struct Roster {
    const std::vector<Library>* libraries;
    Isa isa = Isa::Best;
    std::vector<std::string> only;
    bool Wants(const std::string& name) const
    {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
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
    con.optIn = cpu == ZIMG_CPU_AUTO_64B;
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

// The one-thread floor: every source byte read once (16-byte loads, OR-ed
// together so that none is dropped) and the output frame's bytes streamed
// out with non-temporal stores, row by row as a scaler goes down its source,
// one store fence a frame. No arithmetic: what one thread needs to move a
// frame's bytes, against which a scaler's own cost shows.
void StreamFrame(const uint8_t* src, size_t srcBytes, uint8_t* dst, size_t dstBytes, size_t rows)
{
    size_t read = 0, written = 0;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    const __m128i value = _mm_set1_epi8(0x55);
#else
    uint64_t seen = 0;
#endif
    for (size_t r = 1; r <= rows; ++r) {
        // Up to whole 16-byte units until the last row, whose rest is read
        // and written plainly.
        const size_t readTo = r == rows ? srcBytes : srcBytes * r / rows / 16 * 16;
        const size_t writeTo = r == rows ? dstBytes : dstBytes * r / rows / 16 * 16;
#if defined(__SSE2__)
        for (; read + 64 <= readTo; read += 64) {
            const auto* s = reinterpret_cast<const __m128i*>(src + read);
            seen = _mm_or_si128(_mm_or_si128(seen, _mm_loadu_si128(s)),
                                _mm_or_si128(_mm_loadu_si128(s + 1),
                                             _mm_or_si128(_mm_loadu_si128(s + 2), _mm_loadu_si128(s + 3))));
        }
        for (; written + 16 <= writeTo; written += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + written), value);
#endif
        for (; read < readTo; ++read) asm volatile("" ::"r"(src[read]));
        if (written < writeTo) std::memset(dst + written, 0x55, writeTo - written);
        written = writeTo;
    }
#if defined(__SSE2__)
    _mm_sfence();
    asm volatile("" ::"x"(seen));
#else
    asm volatile("" ::"r"(seen));
#endif
}

constexpr char kFloorName[] = "floor";

void AddFloor(std::vector<Contender>& out, const Scenario& s, Frames& f)
{
    Contender c(kFloorName, Family::Floor);
    c.frame = [&f, &s] { StreamFrame(f.Src(), InBytes(s), f.Dst(), OutBytes(s), size_t(s.outH)); };
    c.teardown = [] {};
    out.push_back(std::move(c));
}

std::vector<Contender> MakeContenders(const Scenario& s, Frames& f, const Roster& roster)
{
    std::vector<Contender> all;
    for (const Library& lib : *roster.libraries) {
        if (roster.Wants(lib.Name("linear"))) AddProject(all, s, f, lib, SCALING_LINEAR);
        if (s.cubic && roster.Wants(lib.Name("cubic"))) AddProject(all, s, f, lib, SCALING_CUBIC);
    }
#if ZANT_BENCH_SWSCALE
    static const double kBSpline[2] = {1.0, 0.0};
    const struct {
        const char* name;
        Family family;
        int flags;
        const double* param;
    } swscale[] = {
        {"swscale fast_bilinear", Family::Bilinear, SWS_FAST_BILINEAR, nullptr},
        {"swscale bilinear", Family::Bilinear, SWS_BILINEAR, nullptr},
        {"swscale bicubic", Family::Cubic, SWS_BICUBIC, nullptr},
        {"swscale B-spline", Family::Cubic, SWS_BICUBIC, kBSpline},
    };
    for (const auto& w : swscale)
        if (roster.Wants(w.name)) AddSwscale(all, s, f, w.name, w.family, w.flags, w.param);
#endif
#if ZANT_BENCH_ZIMG
    // Its CPU choice at the level, and at best its opt-in 512-bit forms too.
    const struct {
        const char* name;
        Family family;
        zimg_resample_filter_e filter;
        double b, c;
        zimg_cpu_type_e cpu;
    } zimg[] = {
        {"zimg bilinear", Family::Bilinear, ZIMG_RESIZE_BILINEAR, NAN, NAN, ZimgCpuOf(roster.isa)},
        {"zimg B-spline", Family::Cubic, ZIMG_RESIZE_BICUBIC, 1.0, 0.0, ZimgCpuOf(roster.isa)},
        {"zimg bilinear 64B", Family::Bilinear, ZIMG_RESIZE_BILINEAR, NAN, NAN, ZIMG_CPU_AUTO_64B},
        {"zimg B-spline 64B", Family::Cubic, ZIMG_RESIZE_BICUBIC, 1.0, 0.0, ZIMG_CPU_AUTO_64B},
    };
    for (const auto& z : zimg)
        if (roster.Wants(z.name) && (z.cpu != ZIMG_CPU_AUTO_64B || roster.isa == Isa::Best))
            AddZimg(all, s, f, z.name, z.family, z.filter, z.b, z.c, z.cpu);
#endif
#if ZANT_BENCH_LIBYUV
    if (roster.Wants("libyuv bilinear")) AddLibyuv(all, s, f);
#endif
    if (roster.Wants("memcpy in+out")) AddMemcpy(all, s, f);
    if (roster.Wants(kFloorName)) AddFloor(all, s, f);
    return all;
}

// Each contender's mean and largest absolute difference from the library's
// bilinear output on a smooth picture: a peer that scales the wrong area or
// writes it to the wrong place stands out.
void Check(const Scenario& s, const Roster& roster)
{
    Frames f(s, true);
    std::vector<Contender> all = MakeContenders(s, f, roster);
    std::vector<uint8_t> reference;
    for (Contender& c : all) {
        if (c.family == Family::Memcpy || c.family == Family::Floor) continue;
        std::memset(f.Dst(), 0x55, OutBytes(s));
        c.frame();
        if (reference.empty()) {  // the first contender is the first build's bilinear scaler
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

// The bytes of a pool of fresh frames: twice the last-level cache, or 64 MiB
// if more.
size_t PoolBytes() { return std::max(2 * LastLevelCacheBytes(), size_t(64) << 20); }

// Buffer pairs for a scenario: the first for the same-buffer frames, then
// the pool of fresh frames, more than PoolBytes, so that each frame's data
// left the cache long before the frame.

size_t PoolPairs(const Scenario& s)
{
    const size_t pool = PoolBytes();
    return 1 + std::max<size_t>(2, (pool + InBytes(s) + OutBytes(s) - 1) / (InBytes(s) + OutBytes(s)));
}

// Before each contender's fresh frames the cache is cleared, so that every
// timed block starts alike whatever ran before it: no line of the frames
// and none the previous contender wrote (a peer that stores through the
// cache leaves up to a cache-full of dirty lines), only clean lines of a
// buffer of twice the last-level cache that is written once, when
// allocated, and only read after. Without it a contender that only reads
// through the cache (the floor, a scaler that streams its output) finds
// part of a pool of small sources still there when it follows itself.
struct CacheClear {
    size_t bytes = PoolBytes();
    Buffer lines = Allocate(bytes);
    void operator()() const { StreamFrame(lines.get(), bytes, nullptr, 0, 1); }
};

// Warm-up before each timed block: with fresh frames, enough to bring a
// contender's own tables and code back after the others ran, and for its
// own frames to pass as many bytes as the last-level cache holds, so that a
// contender that stores through the cache is timed with the cache as full of
// its own dirty lines as in a long stream; with the same buffers, enough for
// the caches to settle (a 4K job's frame time still falls over its first
// five or six frames). Either lasts at least kWarmUpMs, so that another
// contender's threads have gone idle.
constexpr int kFreshWarmUp = 3;
constexpr int kSameWarmUp = 8;
constexpr double kWarmUpMs = 1.0;

int FreshWarmUp(const Scenario& s)
{
    const size_t frameBytes = InBytes(s) + OutBytes(s);
    return std::max(kFreshWarmUp, int((LastLevelCacheBytes() + frameBytes - 1) / frameBytes));
}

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
// (after the cache is cleared) and then with the same buffers, each after
// its warm-up.
void Measure(std::vector<Contender>& all, Frames& f, const Scenario& s, const CacheClear& clear, int rounds, int frames)
{
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 random(20261224);
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), random);
        for (const size_t i : order) {
            Contender& c = all[i];
            clear();
            f.Cycle(true);
            WarmUp(c, f, FreshWarmUp(s));
            TimeBlock(c, f, frames, c.fresh);
            f.Cycle(false);
            WarmUp(c, f, kSameWarmUp);
            TimeBlock(c, f, frames, c.same);
        }
    }
}

// ---------------------------------------------------------------- the level's check

// Two set-ups of one peer, each after its own preparation (which sets the
// peer's global CPU choice), in alternating blocks on the same buffers: the
// median ms per frame of each.
std::pair<double, double> Alternate(const std::function<void()>& frameA, const std::function<void()>& prepareA,
                                    const std::function<void()>& frameB, const std::function<void()>& prepareB)
{
    constexpr int kBlocks = 7, kFrames = 8;
    Series a, b;
    for (int i = 0; i < kBlocks; ++i)
        for (auto [frame, prepare, out] : {std::tuple{&frameA, &prepareA, &a}, std::tuple{&frameB, &prepareB, &b}}) {
            (*prepare)();
            for (int k = 0; k < 2; ++k) (*frame)();
            const double t0 = WallMs();
            for (int k = 0; k < kFrames; ++k) (*frame)();
            out->ms.push_back((WallMs() - t0) / kFrames);
        }
    return {Median(a.ms), Median(b.ms)};
}

struct NamedFlag {
    int bit;
    const char* name;
};

std::string Names(int flags, const std::vector<NamedFlag>& table)
{
    std::string text;
    for (const NamedFlag& f : table)
        if (flags & f.bit) text += std::string(text.empty() ? "" : " ") + f.name;
    return text.empty() ? "none" : text;
}

// One line on a peer's restriction: what its flag query reports now and what
// it no longer reports, and its time for a job whose frames stay in the
// cache, restricted against at its own detection.
void PrintRestriction(const char* peer, const std::string& how, const std::string& reports,
                      const std::string& dropped, const char* contender, std::pair<double, double> times,
                      const std::string& more = "")
{
    std::printf("- %s: %s; %s%s%s. %s, %s, same buffers: %.3f ms restricted, %.3f ms at its own choice (%.2fx)%s.\n",
                peer, how.c_str(), reports.c_str(), dropped.empty() ? "" : "; no longer ", dropped.c_str(), contender,
                kScenarios[1].name, times.first, times.second, times.first / times.second, more.c_str());
}

// The output's header on the level: which sets, and for each peer that its
// restriction takes effect, by its own flag query where it has one and by
// how its time changes.
void DescribeLevel(const IsaLevel& level)
{
    std::printf("Instruction sets: %s (%s).", level.name, level.sets);
    if (level.isa == Isa::Best) {
        std::printf(" The peers choose their forms themselves; zimg also with its opt-in 64-byte forms (64B).\n");
        return;
    }
    std::printf(" The library builds measured are to be made for the same level; the peers are held to it:\n");
    const Scenario& s = kScenarios[1];  // 720x480 -> 1920x1080: arithmetic, its frames in the cache
    Frames f(s, false);
#if ZANT_BENCH_SWSCALE
    {
        static const std::vector<NamedFlag> kFlags = {
            {AV_CPU_FLAG_SSE2, "SSE2"},     {AV_CPU_FLAG_SSE3, "SSE3"},        {AV_CPU_FLAG_SSSE3, "SSSE3"},
            {AV_CPU_FLAG_SSE4, "SSE4.1"},   {AV_CPU_FLAG_SSE42, "SSE4.2"},     {AV_CPU_FLAG_AVX, "AVX"},
            {AV_CPU_FLAG_AVX2, "AVX2"},     {AV_CPU_FLAG_FMA3, "FMA3"},        {AV_CPU_FLAG_BMI2, "BMI2"},
            {AV_CPU_FLAG_AVX512, "AVX-512"}, {AV_CPU_FLAG_AVX512ICL, "AVX-512ICL"},
        };
        const int forced = SwscaleForcedFlags(level.isa);
        const int detected = av_get_cpu_flags();
        std::vector<Contender> own, held;
        AddSwscale(own, s, f, "swscale bilinear", Family::Bilinear, SWS_BILINEAR, nullptr);
        av_force_cpu_flags(forced);
        AddSwscale(held, s, f, "swscale bilinear", Family::Bilinear, SWS_BILINEAR, nullptr);
        const int now = av_get_cpu_flags();
        // Where its forms need no more than the level's sets, the time stays;
        // one without any SIMD flag shows that the flags reach the path.
        std::vector<Contender> plain;
        av_force_cpu_flags(0);
        AddSwscale(plain, s, f, "swscale bilinear", Family::Bilinear, SWS_BILINEAR, nullptr);
        if (!own.empty() && !held.empty() && !plain.empty()) {
            char how[64], more[96];
            std::snprintf(how, sizeof how, "av_force_cpu_flags(0x%x)", unsigned(forced));
            const double none = Alternate(plain[0].frame, [] { av_force_cpu_flags(0); }, held[0].frame,
                                          [forced] { av_force_cpu_flags(forced); }).first;
            std::snprintf(more, sizeof more, "; with no SIMD flag at all %.3f ms", none);
            PrintRestriction("libswscale", how, "av_get_cpu_flags() reports " + Names(now, kFlags),
                             detected & ~now ? Names(detected & ~now, kFlags) : "", "swscale bilinear",
                             Alternate(held[0].frame, [forced] { av_force_cpu_flags(forced); }, own[0].frame,
                                       [] { av_force_cpu_flags(-1); }),
                             more);
        }
        av_force_cpu_flags(forced);
        for (std::vector<Contender>* set : {&own, &held, &plain})
            for (Contender& c : *set) c.teardown();
    }
#endif
#if ZANT_BENCH_LIBYUV
    {
        using namespace libyuv;
        static const std::vector<NamedFlag> kFlags = {
            {kCpuHasSSE2, "SSE2"},       {kCpuHasSSSE3, "SSSE3"},         {kCpuHasSSE41, "SSE4.1"},
            {kCpuHasSSE42, "SSE4.2"},    {kCpuHasAVX, "AVX"},             {kCpuHasAVX2, "AVX2"},
            {kCpuHasFMA3, "FMA3"},       {kCpuHasGFNI, "GFNI"},           {kCpuHasAVX512BW, "AVX512BW"},
            {kCpuHasAVX512VL, "AVX512VL"}, {kCpuHasAVX512VBMI, "AVX512VBMI"}, {kCpuHasAVX512VBMI2, "AVX512VBMI2"},
        };
        const int mask = LibyuvFlagsOf(level.isa);
        const int detected = MaskCpuFlags(-1);
        MaskCpuFlags(mask);
        int now = 0;
        for (const NamedFlag& flag : kFlags) now |= TestCpuFlag(flag.bit) ? flag.bit : 0;
        std::vector<Contender> one;
        AddLibyuv(one, s, f);
        char how[64];
        std::snprintf(how, sizeof how, "MaskCpuFlags(0x%x)", unsigned(mask));
        PrintRestriction("libyuv", how, "TestCpuFlag reports " + Names(now, kFlags),
                         detected & ~now ? Names(detected & ~now, kFlags) : "", "libyuv bilinear",
                         Alternate(one[0].frame, [mask] { MaskCpuFlags(mask); }, one[0].frame, [] { MaskCpuFlags(-1); }));
        MaskCpuFlags(mask);
    }
#endif
#if ZANT_BENCH_ZIMG
    {
        std::vector<Contender> held, own;
        AddZimg(held, s, f, "zimg bilinear", Family::Bilinear, ZIMG_RESIZE_BILINEAR, NAN, NAN, ZimgCpuOf(level.isa));
        AddZimg(own, s, f, "zimg bilinear", Family::Bilinear, ZIMG_RESIZE_BILINEAR, NAN, NAN, ZIMG_CPU_AUTO);
        static const char* const kCpuNames[] = {"ZIMG_CPU_X86_AVX2", "ZIMG_CPU_X86_SSE42", "ZIMG_CPU_X86_SSE2"};
        if (!held.empty() && !own.empty())
            PrintRestriction("zimg", std::string("cpu_type ") + kCpuNames[int(level.isa) - 1],
                             "zimg has no query of the forms it chose", "", "zimg bilinear",
                             Alternate(held[0].frame, [] {}, own[0].frame, [] {}));
        for (Contender& c : own) c.teardown();
        for (Contender& c : held) c.teardown();
    }
#endif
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

// ---------------------------------------------------------------- streams

// The cores the process may run on, in order.
std::vector<int> AllowedCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

// Binds the calling thread to those cores; the threads it starts inherit them.
void PinTo(const std::vector<int>& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : cores) CPU_SET(c, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "cannot pin a thread to core %d...: %s\n", cores.empty() ? -1 : cores[0],
                     std::strerror(errno));
        std::exit(1);
    }
}

// N streams at once of each of the library's processors, of the fastest
// peer of each family (in the rounds' fresh frames) and of the floor: N
// copies, each with a pool of fresh frames of its own, each run by a thread
// pinned to one of the first N cores, started together after the cache is
// cleared and their warm-ups, and timed over the same number of frames. The
// processors are set up on those N cores, so that their workers stay there
// too: N cubic streams share N cores with their N workers. Per round, the
// mean over the streams of the wall time per frame; the rounds shuffle the
// contenders as the single-stream rounds do.
void MeasureStreams(Result& r, const Roster& roster, const CacheClear& clear, const std::vector<int>& counts,
                    const std::vector<int>& cores, int rounds)
{
    const Scenario& s = *r.scenario;
    Roster wanted = roster;
    for (const Contender& c : r.contenders)
        if (c.family == Family::Project || c.family == Family::Floor) wanted.only.push_back(c.name);
    for (const Family family : {Family::Bilinear, Family::Cubic})
        if (const Contender* peer = Fastest(r, family, false, Regime::Fresh)) wanted.only.push_back(peer->name);
    const std::vector<int> allowed = AllowedCores();
    for (const int n : counts) {
        if (size_t(n) > cores.size()) {
            std::fprintf(stderr, "%s: %d streams need %d cores, %zu given\n", s.name, n, n, cores.size());
            continue;
        }
        const std::vector<int> mine(cores.begin(), cores.begin() + n);
        std::vector<std::unique_ptr<Frames>> frames;
        std::vector<std::vector<Contender>> copies;
        PinTo(mine);
        for (int i = 0; i < n; ++i) {
            frames.push_back(std::make_unique<Frames>(s, false, PoolPairs(s)));
            copies.push_back(MakeContenders(s, *frames.back(), wanted));
        }
        PinTo(allowed);
        std::vector<size_t> order(copies[0].size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::mt19937 random(20261224 + unsigned(n));
        for (int round = 0; round < rounds; ++round) {
            std::shuffle(order.begin(), order.end(), random);
            for (const size_t k : order) {
                std::vector<double> ms(size_t(n), 0.0);
                std::barrier start(n);
                clear();
                std::vector<std::thread> threads;
                for (int i = 0; i < n; ++i)
                    threads.emplace_back([&, i] {
                        PinTo({mine[size_t(i)]});
                        Contender& c = copies[size_t(i)][k];
                        Frames& f = *frames[size_t(i)];
                        f.Cycle(true);
                        WarmUp(c, f, FreshWarmUp(s));
                        start.arrive_and_wait();
                        const double t0 = WallMs();
                        for (int j = 0; j < r.frames; ++j) {
                            c.frame();
                            f.Next();
                        }
                        ms[size_t(i)] = (WallMs() - t0) / r.frames;
                    });
                for (std::thread& t : threads) t.join();
                double sum = 0;
                for (const double v : ms) sum += v;
                for (Contender& c : r.contenders)
                    if (c.name == copies[0][k].name) c.streams[n].ms.push_back(sum / n);
            }
        }
        for (std::vector<Contender>& copy : copies)
            for (Contender& c : copy) c.teardown();
    }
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

// The largest job (a 4K output): the largest processor the goals allow for
// it, and the bilinear scaler's bound there, where one thread's arithmetic
// bounds it.
constexpr double kMemoryGoalKiB = 1024;
constexpr double kLargestJobLinearGoal = 0.6;
bool IsLargestJob(const Scenario& s) { return s.outW == 3840 && s.outH == 2160; }

// An upscale: the picture grows and shrinks in neither direction.
bool IsUpscale(const Scenario& s)
{
    return s.peerW >= s.inW && s.outH >= s.inH && int64_t(s.peerW) * s.outH > int64_t(s.inW) * s.inH;
}

// The goals on upscales, against the one-thread floor.
constexpr double kLinearFloorGoal = 2.0;
constexpr double kCubicFloorGoal = 1.5;

// The goals: each algorithm at most half its family's fastest peer (the
// bilinear scaler kLargestJobLinearGoal of it for the largest job), the
// cubic scaler's CPU time at most that peer's time, upscales within
// kLinearFloorGoal and kCubicFloorGoal of the floor, the row copy within 1.5
// memcpy, a processor for the largest job within kMemoryGoalKiB.
std::string Goal(const Result& r, const Library& lib, bool defaultsOnly, Regime regime)
{
    const Contender* lin = Find(r, lib.Name("linear"));
    const Contender* cub = Find(r, lib.Name("cubic"));
    const Contender* bp = Fastest(r, Family::Bilinear, defaultsOnly, regime);
    const Contender* cp = Fastest(r, Family::Cubic, defaultsOnly, regime);
    const Contender* mc = Find(r, "memcpy in+out");
    const Contender* floor = Find(r, kFloorName);
    const double linearGoal = IsLargestJob(*r.scenario) ? kLargestJobLinearGoal : 0.5;
    std::vector<std::string> missed;
    bool judged = false;
    if (lin && bp) {
        judged = true;
        if (MedianOf(lin, regime) > linearGoal * MedianOf(bp, regime)) missed.push_back("linear");
    }
    if (cub && cp) {
        judged = true;
        if (MedianOf(cub, regime) > 0.5 * MedianOf(cp, regime)) missed.push_back("cubic");
        if (CpuOf(cub, regime) > MedianOf(cp, regime)) missed.push_back("cubic CPU");
    }
    if (floor && IsUpscale(*r.scenario)) {
        judged = true;
        if (lin && MedianOf(lin, regime) > kLinearFloorGoal * MedianOf(floor, regime)) missed.push_back("linear floor");
        if (cub && MedianOf(cub, regime) > kCubicFloorGoal * MedianOf(floor, regime)) missed.push_back("cubic floor");
    }
    if (std::string(r.scenario->path) == "row copy" && lin && mc) {
        judged = true;
        if (MedianOf(lin, regime) > 1.5 * MedianOf(mc, regime)) missed.push_back("memcpy");
    }
    if (IsLargestJob(*r.scenario))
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
                "fastest cubic peer | cubic / peer | cubic CPU / peer |%s linear / floor | cubic / floor |%s "
                "linear / memcpy |%s goal |\n",
                full ? " path |" : "", full ? " floor |" : "", full ? " memcpy |" : "",
                full ? " linear KiB | cubic KiB |" : "");
    std::printf("|---|%s---:|---|---:|---:|---:|---|---:|---:|%s---:|---:|%s---:|%s---|\n", full ? "---|" : "",
                full ? "---:|" : "", full ? "---:|" : "", full ? "---:|---:|" : "");
    for (const Result& r : results) {
        const Contender* lin = Find(r, lib.Name("linear"));
        const Contender* cub = Find(r, lib.Name("cubic"));
        const Contender* bp = Fastest(r, Family::Bilinear, defaultsOnly, regime);
        const Contender* cp = Fastest(r, Family::Cubic, defaultsOnly, regime);
        const Contender* mc = Find(r, "memcpy in+out");
        const double linMs = MedianOf(lin, regime), cubMs = MedianOf(cub, regime), cubCpu = CpuOf(cub, regime);
        const double bpMs = MedianOf(bp, regime), cpMs = MedianOf(cp, regime), mcMs = MedianOf(mc, regime);
        const double floorMs = MedianOf(Find(r, kFloorName), regime);
        const std::string bpText = bp ? bp->name + " " + Ms(bpMs) : "-";
        const std::string cpText = cp ? cp->name + " " + Ms(cpMs) : "-";
        std::printf("| %s |", r.scenario->name);
        if (full) std::printf(" %s |", r.scenario->path);
        std::printf(" %s | %s | %s | %s | %s | %s | %s | %s |", Ms(linMs).c_str(), bpText.c_str(),
                    Ratio(linMs, bpMs).c_str(), Ms(cubMs).c_str(), Ms(cubCpu).c_str(), cpText.c_str(),
                    Ratio(cubMs, cpMs).c_str(), Ratio(cubCpu, cpMs).c_str());
        if (full) std::printf(" %s |", Ms(floorMs).c_str());
        std::printf(" %s | %s |", Ratio(linMs, floorMs).c_str(), Ratio(cubMs, floorMs).c_str());
        if (full) std::printf(" %s |", Ms(mcMs).c_str());
        std::printf(" %s |", Ratio(linMs, mcMs).c_str());
        if (full)
            std::printf(" %s | %s |", Kib(MemoryOf(r, lib.Name("linear")).rssKiB).c_str(),
                        Kib(MemoryOf(r, lib.Name("cubic")).rssKiB).c_str());
        std::printf(" %s |\n", Goal(r, lib, defaultsOnly, regime).c_str());
    }
}

// Per scenario and number of streams, one build against the fastest peers
// of the single-stream rounds and the floor, each as many times at once.
void PrintStreamTable(const std::vector<Result>& results, const Library& lib, const std::vector<int>& counts)
{
    std::printf("| scenario | streams | linear | fastest bilinear peer | linear / peer | cubic | fastest cubic peer | "
                "cubic / peer | floor | linear / floor | cubic / floor |\n"
                "|---|---:|---:|---|---:|---:|---|---:|---:|---:|---:|\n");
    for (const Result& r : results)
        for (const int n : counts) {
            const auto at = [n](const Contender* c) -> double {
                if (!c) return NAN;
                const auto it = c->streams.find(n);
                return it == c->streams.end() ? NAN : Median(it->second.ms);
            };
            const Contender* bp = Fastest(r, Family::Bilinear, false, Regime::Fresh);
            const Contender* cp = Fastest(r, Family::Cubic, false, Regime::Fresh);
            const double lin = at(Find(r, lib.Name("linear"))), cub = at(Find(r, lib.Name("cubic")));
            const double bpMs = at(bp), cpMs = at(cp), floorMs = at(Find(r, kFloorName));
            if (std::isnan(floorMs)) continue;
            std::printf("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.scenario->name, n,
                        Ms(lin).c_str(), bp ? (bp->name + " " + Ms(bpMs)).c_str() : "-", Ratio(lin, bpMs).c_str(),
                        Ms(cub).c_str(), cp ? (cp->name + " " + Ms(cpMs)).c_str() : "-", Ratio(cub, cpMs).c_str(),
                        Ms(floorMs).c_str(), Ratio(lin, floorMs).c_str(), Ratio(cub, floorMs).c_str());
        }
}

void PrintSummary(const std::vector<Result>& results, const Library& lib, bool optIns, const std::vector<int>& streams)
{
    const std::string build = lib.label.empty() ? "This build" : "Build \"" + lib.label + "\"";
    std::printf("\n%s, fresh frames:\n\n", build.c_str());
    PrintGoalTable(results, lib, false, Regime::Fresh, true);
    if (optIns) {
        std::printf("\n%s, fresh frames, against the peers at their default settings (zimg without its opt-in "
                    "512-bit forms):\n\n", build.c_str());
        PrintGoalTable(results, lib, true, Regime::Fresh, false);
    }
    std::printf("\n%s, the same buffers every frame:\n\n", build.c_str());
    PrintGoalTable(results, lib, false, Regime::Same, false);
    if (optIns) {
        std::printf("\n%s, the same buffers every frame, against the peers at their default settings:\n\n",
                    build.c_str());
        PrintGoalTable(results, lib, true, Regime::Same, false);
    }
    if (!streams.empty()) {
        std::printf("\n%s, streams at once, fresh frames, median ms per frame per stream:\n\n", build.c_str());
        PrintStreamTable(results, lib, streams);
    }
}

void PrintTables(const std::vector<Result>& results, const std::vector<Library>& libraries, int rounds,
                 const std::string& method, const std::string& loadBefore, const std::vector<int>& streams)
{
    std::printf("\nMedian ms per frame over %d rounds (%s); ratios are to the fastest peer of the family, "
                "to the one-thread floor (every source byte read, the output streamed out, no arithmetic) and "
                "to one memcpy of input plus output bytes. Load average before: %s; after: %s.\n",
                rounds, method.c_str(), loadBefore.c_str(), LoadAverage().c_str());
    bool optIns = false;
    for (const Result& r : results)
        for (const Contender& c : r.contenders) optIns = optIns || c.optIn;
    for (const Library& lib : libraries) PrintSummary(results, lib, optIns, streams);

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
    case Family::Floor: return "floor";
    }
    return "";
}

// One row per scenario and contender, with fresh frames (ms, cpu_ms) and
// the same buffers every frame (same_ms, same_cpu_ms); the project's rows
// name their build and carry their memory; then the level the peers were
// held to and, per number of streams measured, the wall time per frame per
// stream (streams_N_ms, empty for the contenders not run as streams).
bool WriteCsv(const std::vector<Result>& results, const char* path, const IsaLevel& level,
              const std::vector<int>& streams)
{
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "scenario,path,contender,family,opt_in,library,ms,cpu_ms,same_ms,same_cpu_ms,resident_kib,"
                    "heap_kib,isa");
    for (const int n : streams) std::fprintf(f, ",streams_%d_ms", n);
    std::fprintf(f, "\n");
    for (const Result& r : results)
        for (const Contender& c : r.contenders) {
            const Memory m = MemoryOf(r, c.name);
            std::fprintf(f, "\"%s\",\"%s\",\"%s\",%s,%d,\"%s\",%.5f,%.5f,%.5f,%.5f,%s,%s,%s", r.scenario->name,
                         r.scenario->path, c.name.c_str(), FamilyName(c.family), c.optIn ? 1 : 0, c.library.c_str(),
                         Median(c.fresh.ms), Median(c.fresh.cpuMs), Median(c.same.ms), Median(c.same.cpuMs),
                         std::isnan(m.rssKiB) ? "" : Kib(m.rssKiB).c_str(),
                         std::isnan(m.heapKiB) ? "" : Kib(m.heapKiB).c_str(), level.name);
            for (const int n : streams) {
                const auto it = c.streams.find(n);
                std::fprintf(f, ",%s", it == c.streams.end() ? "" : Format("%.5f", Median(it->second.ms)).c_str());
            }
            std::fprintf(f, "\n");
        }
    return std::fclose(f) == 0;
}

// A list of numbers and ranges, "1,2,4" or "2-5,8"; empty when malformed.
std::vector<int> ParseList(const char* text)
{
    std::vector<int> out;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        long last = first;
        if (end == p || first < 0) return {};
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            if (end == p + 1 || last < first) return {};
            p = end;
        }
        for (long v = first; v <= last; ++v) out.push_back(int(v));
        if (*p == ',') ++p;
        else if (*p) return {};
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 31;
    int framesPerBlock = 0;  // 0: chosen per scenario
    const char* only = nullptr;
    const char* csv = nullptr;
    bool check = false, loadedOnly = false;
    const IsaLevel* level = &kIsaLevels[0];
    std::vector<int> streams, streamCores = AllowedCores();
    std::vector<Library> libraries{{"", ZantCreateVideoScalingProcessor, ZantDeleteVideoScalingProcessor}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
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
        } else if (a == "--isa" && hasValue) {
            const std::string name = argv[++i];
            level = nullptr;
            for (const IsaLevel& l : kIsaLevels)
                if (name == l.name) level = &l;
            ok = level != nullptr;
        } else if (a == "--streams" && hasValue) {
            streams = ParseList(argv[++i]);
            ok = !streams.empty() && std::find(streams.begin(), streams.end(), 0) == streams.end();
        } else if (a == "--stream-cores" && hasValue) {
            streamCores = ParseList(argv[++i]);
            ok = !streamCores.empty();
        } else if (a == "--loaded-only") {
            loadedOnly = true;
        } else if ((a == "--library" || a == "--library-two-destructor-slots") && hasValue &&
                   std::strchr(argv[i + 1], '=') && argv[i + 1][0] != '=') {
            const std::string labelAndPath = argv[++i];
            const size_t eq = labelAndPath.find('=');
            Library lib{};
            if (!LoadLibrary(labelAndPath.substr(0, eq), labelAndPath.substr(eq + 1), a == "--library" ? 0 : 1, lib)) return 1;
            libraries.push_back(lib);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: %s [--rounds N] [--frames N] [--only SUBSTRING] [--csv FILE] [--check]\n"
                         "          [--isa best|avx2|sse4|sse2] [--streams N[,N...]] [--stream-cores LIST]\n"
                         "          [--library LABEL=PATH]... [--loaded-only]\n"
                         "          [--library-two-destructor-slots LABEL=PATH]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (loadedOnly) {
        if (libraries.size() == 1) {
            std::fprintf(stderr, "--loaded-only needs a build loaded with --library\n");
            return 2;
        }
        libraries.erase(libraries.begin());
    }

    std::vector<const Scenario*> chosen;
    for (const Scenario& s : kScenarios)
        if (!only || std::strstr(s.name, only)) chosen.push_back(&s);
    if (chosen.empty()) {
        std::fprintf(stderr, "no scenario matches \"%s\"\n", only);
        return 2;
    }

    RestrictPeers(level->isa);
    const Roster roster{&libraries, level->isa, {}};
    if (check) {
        for (const Scenario* s : chosen) Check(*s, roster);
        return 0;
    }

    const std::string loadBefore = LoadAverage();
    DescribeLevel(*level);
    std::fflush(stdout);
    const CacheClear clear;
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
        {
            Frames frames(*r.scenario, false, PoolPairs(*r.scenario));
            r.contenders = MakeContenders(*r.scenario, frames, roster);
            r.frames = framesPerBlock ? framesPerBlock : FramesPerBlock(r.contenders, 1.0);
            r.pairs = frames.Pairs();
            std::fprintf(stderr, "%s: %d frames a block, %zu buffer pairs\n", r.scenario->name, r.frames, r.pairs);
            Measure(r.contenders, frames, *r.scenario, clear, rounds, r.frames);
            for (Contender& c : r.contenders) c.teardown();
            for (Contender& c : r.contenders) c.frame = nullptr;
        }
        if (!streams.empty()) MeasureStreams(r, roster, clear, streams, streamCores, rounds);
    }

    char method[384];
    std::snprintf(method, sizeof method,
                  "fresh frames from a pool of more than %zu MiB, twice the last-level cache; timed blocks after "
                  "a warm-up of at least %d frames and %zu MiB of frame bytes with fresh frames (after a read of "
                  "%zu MiB that clears the cache), %d with the same buffers, and at least %.0f ms",
                  PoolBytes() >> 20, kFreshWarmUp, LastLevelCacheBytes() >> 20, clear.bytes >> 20, kSameWarmUp,
                  kWarmUpMs);
    std::string how = method;
    if (!streams.empty()) {
        how += "; streams on cores";
        for (size_t i = 0; i < streamCores.size(); ++i) how += (i ? "," : " ") + std::to_string(streamCores[i]);
    }
    PrintTables(results, libraries, rounds, how, loadBefore, streams);
    if (csv && !WriteCsv(results, csv, *level, streams)) {
        std::fprintf(stderr, "cannot write %s\n", csv);
        return 1;
    }
    return 0;
}
