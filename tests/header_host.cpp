// SPDX-License-Identifier: BSD-2-Clause
// A C++11 host that knows only the public header: it loads the shared library
// by path, finds the entry points by name and drives a processor through its
// virtual operations. Exits non-zero on the first mismatch.
// The header comes first: it must compile alone.
#include "zantvideoscaling.h"

#include <dlfcn.h>
#include <stdio.h>

#include <vector>

namespace {

// Failed checks add up here, and main turns the count into the exit status.
int g_failures = 0;

// Reports a mismatch and lets the run go on, so one run can show several.
void Expect(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "header host: %s\n", what);
        ++g_failures;
    }
}

// dlsym returns an untyped pointer, so these signatures must match the exported functions exactly.
typedef CZantBaseVideoProcessor* (*CreateFn)(void);
typedef void (*DeleteFn)(CZantBaseVideoProcessor*);

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <library>\n", argv[0]);
        return 2;
    }
    // RTLD_NOW makes an unresolved function fail here and not at a later call; RTLD_LOCAL keeps
    // the library's symbols out of global lookup.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "header host: %s\n", dlerror());
        return 1;
    }
    CreateFn create = reinterpret_cast<CreateFn>(dlsym(library, "ZantCreateVideoScalingProcessor"));
    CreateFn create2 = reinterpret_cast<CreateFn>(dlsym(library, "CreateVideoProcessor"));
    DeleteFn destroy = reinterpret_cast<DeleteFn>(dlsym(library, "ZantDeleteVideoScalingProcessor"));
    if (!create || !create2 || !destroy) {
        fprintf(stderr, "header host: missing entry point\n");
        return 1;
    }

    // Slot 0 with flags 1 releases a processor as the delete function does.
    CZantBaseVideoProcessor* second = create2();
    Expect(second != 0, "CreateVideoProcessor returned null");
    if (second) Expect(second->ScalarDeletingDestructor(1) == second, "slot 0 returns the processor's address");
    destroy(0);

    CZantBaseVideoProcessor* p = create();
    Expect(p != 0, "ZantCreateVideoScalingProcessor returned null");
    // Everything below calls through p, so a null ends the run here.
    if (!p) return 1;

    int32_t mode[7] = {0, 0, 0, 0, 0, 0, 0};
    Expect(p->GetProperty(PROPERTY_SCALING_MODE, mode) == S_OK, "GetProperty(SCALING_MODE)");
    // The array was zeroed, so the 100 can only have come from the call.
    Expect(mode[0] == SCALING_LINEAR && mode[2] == 100, "start values of the scaling mode");
    Expect(p->GetProperty(PROPERTY_SCALING_MODE, 0) == E_POINTER, "GetProperty(null)");
    Expect(p->Reserved1() == S_OK && p->Reserved2() == S_OK, "reserved operations");

    p->SetFormat(FORMAT_DEFAULT);
    p->SetInputSize(720, 480);
    // Width, height, source aspect 4:3, output aspect 16:9. Only the first four words are read
    // back.
    const int32_t frame[6] = {1920, 1080, 4, 3, 16, 9};
    Expect(p->SetProperty(PROPERTY_OUTPUT_FRAME, frame) == S_OK, "SetProperty(OUTPUT_FRAME)");
    int32_t readBack[4] = {0, 0, 0, 0};
    Expect(p->GetProperty(PROPERTY_OUTPUT_FRAME, readBack) == S_OK && readBack[0] == 1920 && readBack[1] == 1080,
           "GetProperty(OUTPUT_FRAME)");
    // Uninitialize releases the tables, so Initialize must follow before the frame below can be
    // expected to carry a picture.
    Expect(p->Uninitialize() == S_OK, "Uninitialize");
    Expect(p->Initialize() == S_OK, "Initialize");

    // A 4:3 picture on a 16:9 frame: 240 black pixels on each side.
    std::vector<uint8_t> src(720 * 2 * 480, 0x40);
    // Two bytes per pixel give strides of 1440 and 3840. The 0x11 fill differs from both border
    // bytes, so a border left unwritten shows.
    std::vector<uint8_t> dst(1920 * 2 * 1080, 0x11);
    Expect(p->ProcessFrame(&src[0], &dst[0], 1440, 3840) == S_OK, "ProcessFrame");
    Expect(p->ProcessFrame(0, &dst[0], 1440, 3840) == S_FALSE, "ProcessFrame(null)");
    // The picture is 1080 * 4 / 3 = 1440 pixels wide, leaving (1920 - 1440) / 2 = 240 a side, or
    // 480 bytes. Offsets 478 and 479 are thus the left border's last pixel, and 3840 - 480 is the
    // right border's first byte.
    Expect(dst[0] == 0x00 && dst[1] == 0x80 && dst[478] == 0x00 && dst[479] == 0x80, "left border");
    Expect(dst[3840 - 1] == 0x80 && dst[3840 - 480] == 0x00, "right border");

    const int32_t cubic[7] = {SCALING_CUBIC, 0, 100, 0, 0, 0, 0};
    Expect(p->SetProperty(PROPERTY_SCALING_MODE, cubic) == S_OK, "SetProperty(SCALING_MODE)");
    Expect(p->ProcessFrame(&src[0], &dst[0], 1440, 3840) == S_OK, "ProcessFrame (cubic)");

    // The factory returns the base type; the cast relies on the object also implementing the
    // derived interface.
    CZantBaseVideoProcessor2* p2 = static_cast<CZantBaseVideoProcessor2*>(p);
    Expect(p2->ProcessFrame2(0, &dst[0]) == S_FALSE, "ProcessFrame2(null)");
    Expect(p2->ProcessFrame2(&src[0], &dst[0]) == S_FALSE, "ProcessFrame2 processes nothing");

    // The processor's code lives in the library, so it must be deleted before dlclose.
    destroy(p);
    dlclose(library);
    if (g_failures == 0) printf("header host: all checks passed\n");
    return g_failures == 0 ? 0 : 1;
}
