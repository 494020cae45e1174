// SPDX-License-Identifier: BSD-2-Clause
// A host built in Microsoft's C++ ABI from the public header alone: it loads
// zantvideoscaling.dll with LoadLibraryA and GetProcAddress and drives every
// slot of the processor's table, checking results and output bytes. Exits 0
// when every check passes, 1 on the first failed stage, 2 when the DLL or an
// entry point cannot be found.
//
// Built with clang++ --target=x86_64-pc-windows-msvc, freestanding: no C or
// C++ runtime, so this file supplies the entry point, _fltused, _purecall,
// memset/memcpy and operator new/delete on the process heap. Only kernel32 is
// imported (MinGW-w64's import library, its headers for the declarations).
#include <windows.h>
#include <tlhelp32.h>

#include "zantvideoscaling.h"

#if !defined(_MSC_VER)
#error "this host must be compiled in Microsoft's ABI (clang --target=x86_64-pc-windows-msvc)"
#endif

// --- the runtime a freestanding program needs ---------------------------------

extern "C" {
int _fltused = 0;

int __cdecl _purecall(void)
{
    ExitProcess(3);
}

void* __cdecl memset(void* p, int value, size_t n)
{
    unsigned char* q = static_cast<unsigned char*>(p);
    while (n--) *q++ = static_cast<unsigned char>(value);
    return p;
}

void* __cdecl memcpy(void* to, const void* from, size_t n)
{
    unsigned char* q = static_cast<unsigned char*>(to);
    const unsigned char* r = static_cast<const unsigned char*>(from);
    while (n--) *q++ = *r++;
    return to;
}
}  // extern "C"

void* operator new(size_t n) { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void* operator new[](size_t n) { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void operator delete(void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete(void* p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }

namespace {

// --- output -------------------------------------------------------------------

void Print(const char* text)
{
    DWORD length = 0;
    while (text[length]) ++length;
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

void PrintHex(uint32_t value)
{
    char text[11] = {'0', 'x'};
    for (int k = 0; k < 8; ++k) text[2 + k] = "0123456789abcdef"[(value >> (28 - 4 * k)) & 15];
    text[10] = 0;
    Print(text);
}

int g_failures = 0;

void Expect(bool ok, const char* what)
{
    if (ok) return;
    Print("msabi host: FAILED: ");
    Print(what);
    Print("\r\n");
    ++g_failures;
}

void ExpectWord(int32_t actual, int32_t expected, const char* what)
{
    if (actual == expected) return;
    Print("msabi host: FAILED: ");
    Print(what);
    Print(": got ");
    PrintHex(uint32_t(actual));
    Print(", expected ");
    PrintHex(uint32_t(expected));
    Print("\r\n");
    ++g_failures;
}

// Ends the program after a stage with failures: later stages would call
// slots of a table that has already answered wrongly.
void EndStage(const char* stage)
{
    if (g_failures == 0) return;
    Print("msabi host: stage failed: ");
    Print(stage);
    Print("\r\n");
    ExitProcess(1);
}

// The program's only argument: the DLL's path (quotes allowed); by default
// zantvideoscaling.dll on the DLL search path.
const char* DllPath()
{
    char* line = GetCommandLineA();
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    if (!*line) return "zantvideoscaling.dll";
    if (*line == '"') {
        char* end = ++line;
        while (*end && *end != '"') ++end;
        *end = 0;
    }
    return line;
}

// Threads of this process, from a Toolhelp snapshot.
int ThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self) ++count;
    CloseHandle(snapshot);
    return count;
}

// A thread that has been waited for can linger in the snapshot for a moment.
bool ThreadCountBecomes(int expected)
{
    for (int k = 0; k < 200; ++k) {
        if (ThreadCount() == expected) return true;
        Sleep(5);
    }
    return false;
}

typedef CZantBaseVideoProcessor* (*CreateFn)(void);
typedef void (*DeleteFn)(CZantBaseVideoProcessor*);

// --- the scene ------------------------------------------------------------------
// A 4:3 source of 64 x 16 on a 16:9 output of 96 x 16: natural width 72,
// border 24 rounded to 32, so the active area is 64 x 16 starting 32 bytes
// into each row, between two 16-pixel black borders. Both strides are wider
// than the rows.
const int32_t kInW = 64, kInH = 16, kOutW = 96, kOutH = 16;
const int32_t kSrcStride = 2 * kInW + 32, kDstStride = 2 * kOutW + 32;
const int32_t kLeft = 32;                  // bytes of left border
const int32_t kActiveBytes = 2 * kInW;     // bytes of active area per row

bool IsBlack(const uint8_t* row, int32_t from, int32_t to)
{
    for (int32_t x = from; x < to; ++x)
        if (row[x] != ((x & 1) ? 0x80 : 0x00)) return false;
    return true;
}

void CheckBorders(const uint8_t* dst, const char* what)
{
    bool black = true;
    for (int32_t y = 0; y < kOutH; ++y) {
        const uint8_t* row = dst + y * kDstStride;
        black = black && IsBlack(row, 0, kLeft) && IsBlack(row, kLeft + kActiveBytes, 2 * kOutW);
    }
    Expect(black, what);
}

}  // namespace

extern "C" void __cdecl HostEntry(void)
{
    const char* path = DllPath();
    HMODULE library = LoadLibraryA(path);
    if (!library) {
        Print("msabi host: cannot load ");
        Print(path);
        Print("\r\n");
        ExitProcess(2);
    }
    CreateFn create = reinterpret_cast<CreateFn>(GetProcAddress(library, "ZantCreateVideoScalingProcessor"));
    CreateFn create2 = reinterpret_cast<CreateFn>(GetProcAddress(library, "CreateVideoProcessor"));
    DeleteFn destroy = reinterpret_cast<DeleteFn>(GetProcAddress(library, "ZantDeleteVideoScalingProcessor"));
    if (!create || !create2 || !destroy) {
        Print("msabi host: missing entry point\r\n");
        ExitProcess(2);
    }
    Expect(create == create2, "CreateVideoProcessor is the same function as ZantCreateVideoScalingProcessor");

    // Start values, through the second name; then the delete function.
    {
        CZantBaseVideoProcessor* p = create2();
        Expect(p != nullptr, "CreateVideoProcessor returned null");
        if (!p) ExitProcess(1);
        int32_t mode[7] = {-1, -1, -1, -1, -1, -1, -1};
        ExpectWord(p->GetProperty(PROPERTY_SCALING_MODE, mode), S_OK, "GetProperty(SCALING_MODE)");
        const int32_t start[7] = {SCALING_LINEAR, 0, 100, 0, 0, 0, 0};
        for (int k = 0; k < 7; ++k) ExpectWord(mode[k], start[k], "start value of the scaling mode");
        int32_t frame[6] = {-1, -1, -1, -1, 77, 77};
        ExpectWord(p->GetProperty(PROPERTY_OUTPUT_FRAME, frame), S_OK, "GetProperty(OUTPUT_FRAME)");
        for (int k = 0; k < 4; ++k) ExpectWord(frame[k], 0, "start value of the output frame");
        Expect(frame[4] == 77 && frame[5] == 77, "GetProperty(OUTPUT_FRAME) writes words 0 to 3 only");
        destroy(p);
        destroy(nullptr);
    }
    EndStage("start values and the delete function");

    const int threadsBefore = ThreadCount();
    CZantBaseVideoProcessor* p = create();
    Expect(p != nullptr, "ZantCreateVideoScalingProcessor returned null");
    if (!p) ExitProcess(1);

    // Property records, result codes, the reserved slots.
    int32_t capability[1] = {0};
    ExpectWord(p->GetProperty(PROPERTY_CAPABILITY, capability), S_OK, "GetProperty(CAPABILITY)");
    ExpectWord(p->GetProperty(PROPERTY_SCALING_MODE, nullptr), E_POINTER, "GetProperty(null record)");
    int32_t unused[8] = {0};
    ExpectWord(p->GetProperty(PROPERTY_CORNER_QUAD, unused), S_FALSE, "GetProperty(CORNER_QUAD)");
    ExpectWord(p->SetProperty(PROPERTY_CAPABILITY, capability), S_FALSE, "SetProperty(CAPABILITY)");
    ExpectWord(p->SetProperty(PROPERTY_OUTPUT_FRAME, nullptr), E_POINTER, "SetProperty(null record)");
    ExpectWord(p->Reserved1(), S_OK, "Reserved1");
    ExpectWord(p->Reserved2(), S_OK, "Reserved2");
    EndStage("property records");

    p->SetFormat(FORMAT_DEFAULT);
    p->SetInputSize(kInW, kInH);
    const int32_t outputFrame[6] = {kOutW, kOutH, 4, 3, 16, 9};
    ExpectWord(p->SetProperty(PROPERTY_OUTPUT_FRAME, outputFrame), S_OK, "SetProperty(OUTPUT_FRAME)");
    int32_t readBack[4] = {0, 0, 0, 0};
    ExpectWord(p->GetProperty(PROPERTY_OUTPUT_FRAME, readBack), S_OK, "GetProperty(OUTPUT_FRAME)");
    for (int k = 0; k < 4; ++k) ExpectWord(readBack[k], outputFrame[k], "output frame read back");
    const int32_t quad[8] = {0, 0, kOutW - 1, 0, 0, kOutH - 1, kOutW - 1, kOutH - 1};
    ExpectWord(p->SetProperty(PROPERTY_CORNER_QUAD, quad), S_OK, "SetProperty(CORNER_QUAD)");
    const int32_t badQuad[8] = {1, 0, kOutW - 1, 0, 0, kOutH - 1, kOutW - 1, kOutH - 1};
    ExpectWord(p->SetProperty(PROPERTY_CORNER_QUAD, badQuad), E_FAIL, "SetProperty(bad CORNER_QUAD)");
    EndStage("configuration");

    uint8_t* src = new uint8_t[kSrcStride * kInH];
    uint8_t* dst = new uint8_t[kDstStride * kOutH];

    // Linear: an unchanged size copies the source exactly into the active area.
    for (int32_t i = 0; i < kSrcStride * kInH; ++i) src[i] = uint8_t(i % kSrcStride < kActiveBytes ? i * 7 + (i >> 5) : 0xee);
    for (int pass = 0; pass < 2; ++pass) {
        memset(dst, 0x11, size_t(kDstStride * kOutH));
        ExpectWord(p->ProcessFrame(src, dst, kSrcStride, kDstStride), S_OK, "ProcessFrame (linear)");
        CheckBorders(dst, "linear: black borders");
        bool copied = true;
        for (int32_t y = 0; y < kOutH; ++y)
            for (int32_t x = 0; x < kActiveBytes; ++x)
                copied = copied && dst[y * kDstStride + kLeft + x] == src[y * kSrcStride + x];
        Expect(copied, "linear: the active area is the source, byte for byte");
        // The second pass runs on tables rebuilt by the host's own calls.
        ExpectWord(p->Uninitialize(), S_OK, "Uninitialize");
        ExpectWord(p->Initialize(), S_OK, "Initialize");
    }
    ExpectWord(p->ProcessFrame(nullptr, dst, kSrcStride, kDstStride), S_FALSE, "ProcessFrame(null src)");
    ExpectWord(p->ProcessFrame(src, nullptr, kSrcStride, kDstStride), S_FALSE, "ProcessFrame(null dst)");
    EndStage("linear frames");

    // Cubic: luma 10 + 10x + 40y in source lines 0 to 3, columns 0 to 3, 0x50
    // elsewhere; chroma U 0x62 and V 0xa4 everywhere. Even uniform values come
    // out exactly; output pixel (0, 0) has taps (43, 170, 43, 0) at index 1 on
    // both axes and reads 60. Rows 8 to 15 (the worker's half) and columns 32
    // on read only uniform source.
    const int32_t cubic[7] = {SCALING_CUBIC, 0, 100, 0, 0, 0, 0};
    ExpectWord(p->SetProperty(PROPERTY_SCALING_MODE, cubic), S_OK, "SetProperty(SCALING_MODE, cubic)");
    int32_t mode[7] = {0};
    ExpectWord(p->GetProperty(PROPERTY_SCALING_MODE, mode), S_OK, "GetProperty(SCALING_MODE)");
    ExpectWord(mode[0], SCALING_CUBIC, "algorithm read back");
    Expect(ThreadCount() == threadsBefore + 1, "cubic: one worker thread runs");
    for (int32_t y = 0; y < kInH; ++y) {
        uint8_t* row = src + y * kSrcStride;
        for (int32_t x = 0; x < kInW; ++x) row[2 * x] = (x < 4 && y < 4) ? uint8_t(10 + 10 * x + 40 * y) : 0x50;
        for (int32_t m = 0; m < kInW / 2; ++m) {
            row[4 * m + 1] = 0x62;
            row[4 * m + 3] = 0xa4;
        }
    }
    memset(dst, 0x11, size_t(kDstStride * kOutH));
    ExpectWord(p->ProcessFrame(src, dst, kSrcStride, kDstStride), S_OK, "ProcessFrame (cubic)");
    CheckBorders(dst, "cubic: black borders");
    ExpectWord(dst[kLeft], 60, "cubic: luma of output pixel (0, 0)");
    bool chroma = true, lowerHalf = true, rightSide = true;
    for (int32_t y = 0; y < kOutH; ++y) {
        const uint8_t* row = dst + y * kDstStride + kLeft;
        for (int32_t m = 0; m < kInW / 2; ++m) chroma = chroma && row[4 * m + 1] == 0x62 && row[4 * m + 3] == 0xa4;
        for (int32_t x = 0; x < kInW; ++x) {
            if (y >= kOutH / 2) lowerHalf = lowerHalf && row[2 * x] == 0x50;
            if (x >= 32) rightSide = rightSide && row[2 * x] == 0x50;
        }
    }
    Expect(chroma, "cubic: uniform chroma comes out unchanged");
    Expect(lowerHalf, "cubic: the worker's half (rows 8 to 15)");
    Expect(rightSide, "cubic: columns 32 to 63");
    EndStage("cubic frames");

    CZantBaseVideoProcessor2* p2 = static_cast<CZantBaseVideoProcessor2*>(p);
    ExpectWord(p2->ProcessFrame2(nullptr, dst), S_FALSE, "ProcessFrame2(null)");
    const int32_t result = p2->ProcessFrame2(src, dst);
    Expect(result == S_OK || result == S_FALSE, "ProcessFrame2 returns a result code");
    EndStage("ProcessFrame2");

    // The host's own delete: slot 0 with flags 1. It stops the worker.
    delete p;
    Expect(ThreadCountBecomes(threadsBefore), "delete ends the worker thread");
    EndStage("delete");

    delete[] src;
    delete[] dst;
    FreeLibrary(library);
    Print("msabi host: all checks passed\r\n");
    ExitProcess(0);
}
