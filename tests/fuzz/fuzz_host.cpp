// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: the input is a program of host calls on up to two
// processors. Each processor is a pair: the one under test (made by either
// factory name, or directly with kernel forms and a capability word taken from
// the input) and a twin with the scalar kernels, which receives every call as
// well. The target checks what a host can see: result codes, read-backs, the
// bytes a frame writes, threads, blocks and descriptors. See docs/fuzzing.md.
#include <fenv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define ZANT_FUZZ_MXCSR 1
#endif

#include "fixtures.h"
#include "guarded_buffer.h"

namespace zant::fuzz {
namespace {

using test::GuardedBuffer;
using test::ScopedAllocSpy;

// Frames whose source or output buffer would exceed this are skipped (and
// counted): the memory limit and the time go to coverage instead.
constexpr int64_t kMaxFrameBytes = 16 << 20;
constexpr uint8_t kCanaryA = 0xa5;
constexpr uint8_t kCanaryB = 0x5a;
constexpr int32_t kUnwritten = 0x5a5a5a5a;

// Host calls are those on the processors under test (their twins and the
// fresh processors of the picture check are not counted).
struct Counters {
    uint64_t inputs = 0, calls = 0, frames = 0, framesSkipped = 0;
    ~Counters()
    {
        if (inputs)
            std::fprintf(stderr, "zant_fuzz: %llu inputs, %llu host calls, %llu frames run, %llu frames skipped\n",
                         (unsigned long long)inputs, (unsigned long long)calls, (unsigned long long)frames,
                         (unsigned long long)framesSkipped);
    }
} g_counters;

[[noreturn]] void Fail(const char* what, const char* file, int line, int op)
{
    std::fprintf(stderr, "zant_fuzz: check failed at op %d: %s (%s:%d)\n", op, what, file, line);
    std::abort();
}
#define CHECK(condition) \
    do { \
        if (!(condition)) Fail(#condition, __FILE__, __LINE__, g_op); \
    } while (0)
int g_op = 0;

// Reads the program front to back; past its end every read gives 0.
class Program {
public:
    Program(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    int32_t I32() { return int32_t(uint32_t(U16()) | uint32_t(U16()) << 16); }

    // Record words and sizes, biased towards the values where behaviour changes.
    int32_t Word()
    {
        static const int32_t edges[] = {0,      1,     2,     3,      4,      15,         16,         17,
                                        99,     100,   101,   720,    1080,   3999,       4000,       4001,
                                        32767,  32768, 32769, 65535,  65536,  -1,         -2,         -3,
                                        -100,   INT32_MIN, INT32_MAX, 0x20000001, 0x20000002, 0x21000001};
        switch (U8() % 8) {
        case 0:
        case 1:
        case 2: return U8();
        case 3: return edges[U8() % (sizeof edges / sizeof edges[0])];
        case 4:
        case 5: return U16();
        case 6: return I32();
        default: return -int32_t(U8());
        }
    }
    int32_t Size()
    {
        switch (U8() % 4) {
        case 0:
        case 1: return 4 + U16() % 1020;
        case 2: return Word();
        default: return I32();
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// What a host has set, and so what it must read back.
struct Model {
    int32_t capability = kCapability;
    int32_t inWidth = 0, inHeight = 0;
    uint32_t outWidth = 0, outHeight = 0, srcAspectX = 0, srcAspectY = 0, dstAspectX = 0, dstAspectY = 0;
    int32_t algorithm = SCALING_LINEAR;
    uint32_t stretch = 0, linear = 100, maxBorder = 0, reserved4 = 0;
    int32_t reserved5 = 0;
    bool hostUninitialized = false;  // Uninitialize was the last word on the tables

    // Both sizes are known and the host has not released the tables itself:
    // a frame that reports S_OK must then carry the picture.
    bool ExpectPicture() const { return inWidth != 0 && inHeight != 0 && outWidth != 0 && !hostUninitialized; }
};

uint32_t ClampPercent(int32_t word) { return uint32_t(word) > 100u ? 100u : uint32_t(word); }

// The floating-point environment the host runs the processor under test in;
// the twin always runs in the default one, so its bytes show any dependence.
struct HostEnvironment {
    int rounding = FE_TONEAREST;
    bool flushDenormals = false;
};

struct Pair {
    CZantVideoScaling* fast = nullptr;
    std::unique_ptr<CZantVideoScaling> scalar;
    Model model;
    // Kernel forms may allocate different blocks (a fast form's scratch), so
    // the same failing allocation can hit one of the two and not the other:
    // after a call with a failing allocation the twin is compared again only
    // once both have re-planned without one.
    bool twinDiverged = false;
};

class Runner {
public:
    explicit Runner(Program& program) : m_in(program) {}
    ~Runner()
    {
        for (Pair& pair : m_pairs) Delete(pair);
    }
    void Run();

private:
    template <class F>
    int32_t Fast(F&& call);
    template <class F>
    int32_t Scalar(F&& call);
    template <class F>
    int32_t Both(Pair& pair, F&& call);  // the same call on both; equal results

    void Create(Pair& pair, int kind);
    void Replanned(Pair& pair, bool byHostUninitialize);
    void Delete(Pair& pair);
    void CheckThreads() const;
    void SetOutputFrame(Pair& pair);
    void SetScalingMode(Pair& pair);
    void SetOtherProperty(Pair& pair);
    void GetProperty(Pair& pair);
    void ProcessFrame(Pair& pair);
    void ProcessFrame2(Pair& pair);

    Program& m_in;
    Pair m_pairs[2];
    int64_t m_failAt = -1;  // the allocation that fails in each call of the next operation
    HostEnvironment m_env;
};

template <class F>
int32_t Runner::Fast(F&& call)
{
    ++g_counters.calls;
    std::optional<ScopedAllocSpy> spy;
    if (m_failAt >= 0) spy.emplace(m_failAt);
    fenv_t saved;
    fegetenv(&saved);
    fesetround(m_env.rounding);
#if defined(ZANT_FUZZ_MXCSR)
    const unsigned mxcsr = _mm_getcsr();
    if (m_env.flushDenormals) _mm_setcsr(mxcsr | 0x8040);  // FTZ and DAZ
#endif
    const int32_t result = call();
    fesetenv(&saved);
#if defined(ZANT_FUZZ_MXCSR)
    _mm_setcsr(mxcsr);
#endif
    return result;
}

template <class F>
int32_t Runner::Scalar(F&& call)
{
    std::optional<ScopedAllocSpy> spy;
    if (m_failAt >= 0) spy.emplace(m_failAt);
    return call();
}

template <class F>
int32_t Runner::Both(Pair& pair, F&& call)
{
    const int32_t fast = Fast([&] { return call(*static_cast<CZantBaseVideoProcessor2*>(pair.fast)); });
    const int32_t scalar = Scalar([&] { return call(*static_cast<CZantBaseVideoProcessor2*>(pair.scalar.get())); });
    if (!pair.twinDiverged) CHECK(fast == scalar);
    return fast;
}

void Runner::Create(Pair& pair, int kind)
{
    Delete(pair);
    const CpuFeatures detected = DetectCpu();
    int32_t capability = kCapability;
    CZantBaseVideoProcessor* made;
    if (kind == 0) {
        made = ZantCreateVideoScalingProcessor();
    } else if (kind == 1) {
        made = CreateVideoProcessor();
    } else {
        const uint8_t choice = m_in.U8();
        // Each of the first three sets of the build on or off, within what this
        // CPU runs; a set runs only with every set before it.
        const CpuFeatures cpu{uint32_t(choice & 7) & detected.sets};
        capability = choice & 8 ? m_in.Word() : (choice & 16 ? 0 : kCapability);
        made = new CZantVideoScaling(cpu, capability);
    }
    ++g_counters.calls;
    CHECK(made != nullptr);
    pair.fast = static_cast<CZantVideoScaling*>(made);
    pair.scalar = std::make_unique<CZantVideoScaling>(CpuFeatures{}, capability);
    pair.model = Model{};
    pair.model.capability = capability;
    pair.twinDiverged = false;
}

// The tables were released and, unless by the host's Uninitialize, planned again.
void Runner::Replanned(Pair& pair, bool byHostUninitialize)
{
    pair.model.hostUninitialized = byHostUninitialize;
    if (m_failAt < 0) pair.twinDiverged = false;
}

void Runner::Delete(Pair& pair)
{
    if (!pair.fast) return;
    ++g_counters.calls;
    ZantDeleteVideoScalingProcessor(pair.fast);
    pair.fast = nullptr;
    pair.scalar.reset();
    CheckThreads();
}

bool HasWorker(const CZantVideoScaling& p) { return p.Cubic() && p.Cubic()->Worker().m_hWorker != nullptr; }

// Every live thread is the worker of a live processor.
void Runner::CheckThreads() const
{
    int workers = 0;
    for (const Pair& pair : m_pairs)
        if (pair.fast) workers += HasWorker(*pair.fast) + HasWorker(*pair.scalar);
    CHECK(LiveThreadCount() == workers);
}

void Runner::SetOutputFrame(Pair& pair)
{
    int32_t record[6];
    record[0] = m_in.Size();
    record[1] = m_in.Size();
    for (int k = 2; k < 6; ++k) record[k] = m_in.Word();
    // Exactly six words, so that a read past them is an overflow.
    std::vector<int32_t> words(record, record + 6);
    const int32_t result = Both(pair, [&](CZantBaseVideoProcessor& p) {
        return p.SetProperty(PROPERTY_OUTPUT_FRAME, words.data());
    });
    auto inRange = [](int32_t w) { return uint32_t(w) >= 16 && uint32_t(w) <= 4000; };
    const bool accepted = inRange(record[0]) && inRange(record[1]) && record[2] && record[3] && record[4] && record[5];
    CHECK(result == (accepted ? S_OK : S_FALSE));
    if (accepted) {
        Model& m = pair.model;
        m.outWidth = uint32_t(record[0]) & ~1u;
        m.outHeight = uint32_t(record[1]);
        m.srcAspectX = uint32_t(record[2]);
        m.srcAspectY = uint32_t(record[3]);
        m.dstAspectX = uint32_t(record[4]);
        m.dstAspectY = uint32_t(record[5]);
        Replanned(pair, false);
    }
}

void Runner::SetScalingMode(Pair& pair)
{
    static const int32_t algorithms[] = {SCALING_LINEAR, SCALING_CUBIC, SCALING_CUBIC_EX};
    std::vector<int32_t> words(7);
    const uint8_t choice = m_in.U8();
    words[0] = choice % 4 < 3 ? algorithms[choice % 4] : m_in.Word();
    for (int k = 1; k < 7; ++k) words[k] = m_in.Word();
    const int32_t result = Both(pair, [&](CZantBaseVideoProcessor& p) {
        return p.SetProperty(PROPERTY_SCALING_MODE, words.data());
    });
    CHECK(result == S_OK);

    Model& m = pair.model;
    int32_t algorithm = words[0];
    if (algorithm != SCALING_LINEAR && algorithm != SCALING_CUBIC)
        algorithm = (m.capability & kCapabilityCubicExMask) ? SCALING_CUBIC_EX : SCALING_LINEAR;
    const bool replans = algorithm != m.algorithm || ClampPercent(words[1]) != m.stretch ||
                         ClampPercent(words[2]) != m.linear || uint32_t(words[3]) != m.maxBorder;
    m.algorithm = algorithm;
    m.stretch = ClampPercent(words[1]);
    m.linear = ClampPercent(words[2]);
    m.maxBorder = uint32_t(words[3]);
    m.reserved4 = ClampPercent(words[4]);
    m.reserved5 = words[5];
    if (replans) Replanned(pair, false);
}

void Runner::SetOtherProperty(Pair& pair)
{
    const uint8_t choice = m_in.U8();
    const int32_t ids[] = {PROPERTY_CAPABILITY, PROPERTY_CORNER_QUAD, PROPERTY_CORNER_QUAD, m_in.Word()};
    int32_t id = ids[choice % 4];
    // A raw id that names one of the long records gets the record of its own operation.
    if (id == PROPERTY_OUTPUT_FRAME || id == PROPERTY_SCALING_MODE) id = PROPERTY_CAPABILITY;
    const bool quad = id == PROPERTY_CORNER_QUAD;
    std::vector<int32_t> words(quad ? 8 : 1);
    for (int32_t& w : words) w = m_in.Word();
    const int32_t right = int32_t(pair.model.outWidth - 1u);
    if (quad && (choice & 4)) {
        words[0] = words[4] = 0;
        words[2] = words[6] = right;
    }
    const bool null = (choice & 0x18) == 0x18;
    const int32_t result = Both(pair, [&](CZantBaseVideoProcessor& p) {
        return p.SetProperty(id, null ? nullptr : words.data());
    });
    int32_t expected = S_FALSE;
    if (null)
        expected = E_POINTER;
    else if (quad)
        expected = words[0] == 0 && words[4] == 0 && words[2] == right && words[6] == right ? S_OK : E_FAIL;
    CHECK(result == expected);
}

void Runner::GetProperty(Pair& pair)
{
    const uint8_t choice = m_in.U8();
    const int32_t ids[] = {PROPERTY_OUTPUT_FRAME, PROPERTY_SCALING_MODE, PROPERTY_CAPABILITY, PROPERTY_CORNER_QUAD,
                           m_in.Word()};
    int32_t id = ids[choice % 5];
    if (choice % 5 == 4 && (id == PROPERTY_OUTPUT_FRAME || id == PROPERTY_SCALING_MODE || id == PROPERTY_CAPABILITY))
        id = PROPERTY_CORNER_QUAD;
    const bool null = (choice & 0xe0) == 0xe0;
    const Model& m = pair.model;
    std::vector<int32_t> expected;
    int32_t expectedResult = S_OK;
    if (id == PROPERTY_OUTPUT_FRAME)
        expected = {int32_t(m.outWidth), int32_t(m.outHeight), int32_t(m.srcAspectX), int32_t(m.srcAspectY)};
    else if (id == PROPERTY_SCALING_MODE)
        expected = {m.algorithm, int32_t(m.stretch), int32_t(m.linear), int32_t(m.maxBorder), int32_t(m.reserved4),
                    m.reserved5, 0};
    else if (id == PROPERTY_CAPABILITY)
        expected = {m.capability};
    else
        expected = {kUnwritten}, expectedResult = S_FALSE;
    if (null) expectedResult = E_POINTER;

    // Exactly as many words as the id reports, so that a write past them is an overflow.
    std::vector<int32_t> fast(expected.size(), kUnwritten), scalar(expected.size(), kUnwritten);
    const int32_t rf = Fast([&] { return pair.fast->GetProperty(id, null ? nullptr : fast.data()); });
    const int32_t rs = Scalar([&] { return pair.scalar->GetProperty(id, null ? nullptr : scalar.data()); });
    CHECK(rf == expectedResult && rs == expectedResult);
    if (!null) {
        CHECK(fast == expected);
        CHECK(scalar == expected);
    }
}

// Pseudo-random bytes, 8 at a time: source frames can be 16 MB.
void FillSource(uint8_t* bytes, size_t count, uint64_t seed)
{
    uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
    for (size_t k = 0; k < count; k += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        const size_t n = count - k < 8 ? count - k : 8;
        std::memcpy(bytes + k, &state, n);
    }
}

int32_t Stride(Program& in, int64_t rowBytes)
{
    const uint8_t choice = in.U8();
    const int64_t clamp = rowBytes > INT32_MAX ? INT32_MAX : rowBytes;
    switch (choice % 8) {
    case 0:
    case 1:
    case 2: return int32_t(clamp);
    case 3: {
        const int64_t padded = rowBytes + in.U8();
        return int32_t(padded > INT32_MAX ? INT32_MAX : padded);
    }
    case 4: return int32_t(clamp - 1 - in.U8() % 16);  // too short
    case 5: return 0;
    case 6: return int32_t(-clamp);
    default: return in.I32();
    }
}

int64_t FrameBytes(int64_t rows, int32_t stride) { return rows > 0 && stride > 0 ? rows * stride : 0; }

void Runner::ProcessFrame(Pair& pair)
{
    const Model& m = pair.model;
    const uint8_t choice = m_in.U8();
    const int32_t srcStride = Stride(m_in, 2 * int64_t{uint32_t(m.inWidth)});
    const int32_t dstStride = Stride(m_in, 2 * int64_t{m.outWidth});
    const bool nullSrc = (choice & 0x30) == 0x30, nullDst = (choice & 0xc0) == 0xc0;
    const int64_t srcBytes = FrameBytes(m.inHeight, srcStride);
    const int64_t dstBytes = FrameBytes(m.outHeight, dstStride);
    if (srcBytes > kMaxFrameBytes || dstBytes > kMaxFrameBytes) {
        ++g_counters.framesSkipped;
        return;
    }
    ++g_counters.frames;

    // Exactly as large as the sizes and strides declare, against a guard page
    // on one side or the other (and one on the far side as well).
    GuardedBuffer src(size_t(srcBytes), choice & 1 ? GuardedBuffer::kGuardBoth : GuardedBuffer::kGuardStart);
    GuardedBuffer dst(size_t(dstBytes), choice & 2 ? GuardedBuffer::kGuardBoth : GuardedBuffer::kGuardStart);
    FillSource(src.data(), src.size(), m_in.U16());
    const uint8_t* srcArg = nullSrc ? nullptr : src.data();
    uint8_t* dstArg = nullDst ? nullptr : dst.data();
    uint8_t* const out = dst.data();
    const size_t n = dst.size();

    // Twice on the processor under test, over two canaries: a byte the frame
    // writes comes out equal both times, one it leaves shows the canaries.
    std::memset(out, kCanaryA, n);
    const int32_t r1 = Fast([&] { return pair.fast->ProcessFrame(srcArg, dstArg, srcStride, dstStride); });
    const std::vector<uint8_t> first(out, out + n);
    std::memset(out, kCanaryB, n);
    const int32_t r2 = Fast([&] { return pair.fast->ProcessFrame(srcArg, dstArg, srcStride, dstStride); });
    CHECK(r1 == S_OK || r1 == S_FALSE);
    CHECK(r1 == r2);
    if (nullSrc || nullDst) CHECK(r1 == S_FALSE);

    std::vector<bool> written(n);
    size_t writtenCount = 0;
    for (size_t k = 0; k < n; ++k) {
        written[k] = first[k] == out[k];
        writtenCount += written[k];
        CHECK(written[k] || (first[k] == kCanaryA && out[k] == kCanaryB));  // the same frame twice, the same bytes
    }

    const CZantVideoScaling& p = *pair.fast;
    if (r1 == S_FALSE) {
        CHECK(writtenCount == 0);
        const bool srcShort = int64_t{srcStride} < 2 * int64_t{uint32_t(m.inWidth)};
        const bool dstShort = int64_t{dstStride} < 2 * int64_t{m.outWidth};
        CHECK(nullSrc || nullDst || srcShort || dstShort || m.ExpectPicture());
    } else {
        // The active area as the plan places it.
        const int64_t activeWidth = p.m_nActiveWidth, activeHeight = p.m_nActiveHeight;
        const int64_t x0 = activeWidth < int64_t{m.outWidth} ? p.m_nBorder : 0;
        const int64_t y0 = activeHeight < int64_t{m.outHeight} ? p.m_nBorder / 2 : 0;
        auto inActiveArea = [&](size_t k) {
            const int64_t y = int64_t(k) / dstStride, x = int64_t(k) % dstStride;
            return y >= y0 && y < y0 + activeHeight && x >= 2 * x0 && x < 2 * (x0 + activeWidth);
        };
        if (p.m_nBorder == 0) {
            for (size_t k = 0; k < n; ++k)
                if (written[k]) CHECK(inActiveArea(k));
        } else {
            CHECK(writtenCount == n);  // the border fill paints the whole frame
        }
        if (m.ExpectPicture()) {
            CHECK(activeWidth > 0 && activeHeight > 0);
            CHECK(y0 + activeHeight <= int64_t{m.outHeight} && 2 * (x0 + activeWidth) <= dstStride);
            for (int64_t y = y0; y < y0 + activeHeight; ++y)
                for (int64_t x = 2 * x0; x < 2 * (x0 + activeWidth); ++x) CHECK(written[size_t(y * dstStride + x)]);
        }
    }

    // The scalar twin, over the first canary, gives the same bytes.
    std::memset(out, kCanaryA, n);
    const int32_t rs = Scalar([&] { return pair.scalar->ProcessFrame(srcArg, dstArg, srcStride, dstStride); });
    if (!pair.twinDiverged) {
        CHECK(rs == r1);
        CHECK(std::equal(first.begin(), first.end(), out));
    }

    // A picture depends on the settings alone, not on the calls that led to
    // them: a new processor given only the current settings draws the same.
    if (r1 == S_OK && m.ExpectPicture()) {
        CZantVideoScaling fresh(CpuFeatures{}, m.capability);
        const int32_t mode[7] = {m.algorithm, int32_t(m.stretch), int32_t(m.linear), int32_t(m.maxBorder),
                                 int32_t(m.reserved4), m.reserved5, 0};
        const int32_t output[6] = {int32_t(m.outWidth),  int32_t(m.outHeight),  int32_t(m.srcAspectX),
                                   int32_t(m.srcAspectY), int32_t(m.dstAspectX), int32_t(m.dstAspectY)};
        CHECK(fresh.SetProperty(PROPERTY_SCALING_MODE, mode) == S_OK);
        fresh.SetInputSize(m.inWidth, m.inHeight);
        CHECK(fresh.SetProperty(PROPERTY_OUTPUT_FRAME, output) == S_OK);
        std::memset(out, kCanaryA, n);
        CHECK(fresh.ProcessFrame(srcArg, dstArg, srcStride, dstStride) == S_OK);
        CHECK(std::equal(first.begin(), first.end(), out));
    }
}

void Runner::ProcessFrame2(Pair& pair)
{
    const uint8_t choice = m_in.U8();
    uint8_t a[16], b[16];
    std::memset(a, kCanaryA, sizeof a);
    std::memset(b, kCanaryB, sizeof b);
    void* first = choice & 1 ? nullptr : a;
    void* second = choice & 2 ? nullptr : b;
    const int32_t result = Both(pair, [&](CZantBaseVideoProcessor2& p) { return p.ProcessFrame2(first, second); });
    CHECK(result == S_FALSE);
    for (int k = 0; k < 16; ++k) CHECK(a[k] == kCanaryA && b[k] == kCanaryB);
}

void Runner::Run()
{
    static const int roundings[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (g_op = 0; m_in.More(); ++g_op) {
        const uint8_t op = m_in.U8();
        Pair& pair = m_pairs[(op >> 4) & 1];
        const int kind = op & 15;
        if (kind == 15) {
            // Prefixes: the next operation runs with a failing allocation, or
            // the host's floating-point environment changes.
            const uint8_t arg = m_in.U8();
            if (op & 0x20)
                m_env = HostEnvironment{roundings[arg & 3], (arg & 4) != 0};
            else
                m_failAt = arg % 8;
            continue;
        }
        if (kind <= 2) {
            Create(pair, kind);
        } else if (!pair.fast) {
            Create(pair, 0);
        }
        if (m_failAt >= 0) pair.twinDiverged = true;
        Model& m = pair.model;
        switch (kind) {
        case 3: Delete(pair); break;
        case 4: {
            const int32_t format = m_in.Word();
            Both(pair, [&](CZantBaseVideoProcessor& p) { return p.SetFormat(format), 0; });
            break;
        }
        case 5: {
            const int32_t width = m_in.Size(), height = m_in.Size();
            Both(pair, [&](CZantBaseVideoProcessor& p) { return p.SetInputSize(width, height), 0; });
            if (width != m.inWidth || height != m.inHeight) Replanned(pair, false);
            m.inWidth = width;
            m.inHeight = height;
            break;
        }
        case 6: SetOutputFrame(pair); break;
        case 7: SetScalingMode(pair); break;
        case 8: SetOtherProperty(pair); break;
        case 9: GetProperty(pair); break;
        case 10: {
            const int32_t result = Both(pair, [](CZantBaseVideoProcessor& p) { return p.Initialize(); });
            CHECK(result == S_OK || result == S_FALSE);
            Replanned(pair, false);
            break;
        }
        case 11:
            CHECK(Both(pair, [](CZantBaseVideoProcessor& p) { return p.Uninitialize(); }) == S_OK);
            Replanned(pair, true);
            break;
        case 12:
            CHECK(Both(pair, [](CZantBaseVideoProcessor& p) { return p.Reserved1(); }) == S_OK);
            CHECK(Both(pair, [](CZantBaseVideoProcessor& p) { return p.Reserved2(); }) == S_OK);
            break;
        case 13: ProcessFrame(pair); break;
        case 14: ProcessFrame2(pair); break;
        default: break;
        }
        m_failAt = -1;
        CheckThreads();
    }
}

}  // namespace
}  // namespace zant::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zant;
    using namespace zant::fuzz;
    const int descriptors = test::CountOpenDescriptors();
    const int64_t blocks = LiveBlockCount();
    ++g_counters.inputs;
    {
        Program program(data, size);
        Runner runner(program);
        runner.Run();
    }
    // Every processor is deleted now: nothing of theirs is left.
    g_op = -1;
    CHECK(LiveThreadCount() == 0);
    CHECK(LiveBlockCount() == blocks);
    CHECK(test::CountOpenDescriptors() == descriptors);
    return 0;
}
