/* SPDX-License-Identifier: BSD-2-Clause */

/* A C host: it loads the shared library with dlopen and drives a processor by
 * raw slot number, reading the table as an array of function pointers, as a
 * host in any language without the header would. Every slot is called and its
 * result checked, and the header's C table must name the same entries in the
 * same order. Exits non-zero on the first failed stage.
 * The header comes first: it must compile alone. */
#include "zantvideoscaling.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*Slot)(void);

/* The operations by slot number, with their C signatures. */
typedef void* (*DeletingDestructorFn)(void* self, uint32_t flags);
typedef void (*SetFormatFn)(void* self, int32_t format);
typedef void (*SetInputSizeFn)(void* self, int32_t width, int32_t height);
typedef int32_t (*NoArgumentFn)(void* self);
typedef int32_t (*GetPropertyFn)(void* self, int32_t id, int32_t* record);
typedef int32_t (*SetPropertyFn)(void* self, int32_t id, const int32_t* record);
typedef int32_t (*ProcessFrameFn)(void* self, const uint8_t* src, uint8_t* dst, int32_t srcStride,
                                  int32_t dstStride);
typedef int32_t (*ProcessFrame2Fn)(void* self, void* first, void* second);

static int g_failures = 0;

static void Expect(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "c host: %s\n", what);
        ++g_failures;
    }
}

/* Later stages would call slots of a table that has already answered wrongly. */
static void EndStage(const char* stage)
{
    if (g_failures == 0) return;
    fprintf(stderr, "c host: stage failed: %s\n", stage);
    exit(1);
}

static const Slot* Table(void* p) { return *(const Slot* const*)p; }

/* The header's ids and result codes are constant expressions in C: they serve
 * as case labels and in static initialisers, with the values of the interface
 * (the result codes' 32-bit patterns read as int32_t). */
static const char* PropertyName(int32_t id)
{
    switch (id) {
    case PROPERTY_OUTPUT_FRAME: return "output frame";
    case PROPERTY_SCALING_MODE: return "scaling mode";
    case PROPERTY_CAPABILITY: return "capability";
    case PROPERTY_CORNER_QUAD: return "corner quad";
    default: return "?";
    }
}

static const char* AlgorithmName(int32_t id)
{
    switch (id) {
    case SCALING_LINEAR: return "linear";
    case SCALING_CUBIC: return "cubic";
    case SCALING_CUBIC_EX: return "cubic ex";
    default: return "?";
    }
}

static const char* ResultName(int32_t result)
{
    switch (result) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_POINTER: return "E_POINTER";
    case E_FAIL: return "E_FAIL";
    default: return "?";
    }
}

static const struct {
    int32_t constant;
    int32_t value;
    int32_t size;
} kConstants[] = {
    {PROPERTY_OUTPUT_FRAME, 0x20000001, sizeof PROPERTY_OUTPUT_FRAME},
    {PROPERTY_SCALING_MODE, 0x20000002, sizeof PROPERTY_SCALING_MODE},
    {PROPERTY_CAPABILITY, 0x20000003, sizeof PROPERTY_CAPABILITY},
    {PROPERTY_CORNER_QUAD, 0x20000004, sizeof PROPERTY_CORNER_QUAD},
    {SCALING_LINEAR, 0x20000001, sizeof SCALING_LINEAR},
    {SCALING_CUBIC, 0x20000002, sizeof SCALING_CUBIC},
    {SCALING_CUBIC_EX, 0x21000001, sizeof SCALING_CUBIC_EX},
    {FORMAT_DEFAULT, 0x20000001, sizeof FORMAT_DEFAULT},
    {S_OK, 0, sizeof S_OK},
    {S_FALSE, 1, sizeof S_FALSE},
    {E_POINTER, -2147467261, sizeof E_POINTER}, /* 0x80004003 */
    {E_FAIL, -2147467259, sizeof E_FAIL},       /* 0x80004005 */
};

static void CheckConstants(void)
{
    size_t i;
    for (i = 0; i < sizeof kConstants / sizeof kConstants[0]; ++i) {
        Expect(kConstants[i].constant == kConstants[i].value, "a constant of the header has its value");
        Expect(kConstants[i].size == (int32_t)sizeof(int32_t), "a constant of the header is 32 bits wide");
    }
    Expect(strcmp(PropertyName(0x20000003), "capability") == 0 && strcmp(PropertyName(0x20000004), "corner quad") == 0,
           "property ids as case labels");
    Expect(strcmp(AlgorithmName(0x21000001), "cubic ex") == 0, "algorithm ids as case labels");
    Expect(strcmp(ResultName((int32_t)-2147467259), "E_FAIL") == 0, "result codes as case labels");
    EndStage("the header's constants");
}

int main(int argc, char** argv)
{
    void* library;
    CZantBaseVideoProcessor* (*create)(void);
    CZantBaseVideoProcessor* (*create2)(void);
    void (*destroy)(CZantBaseVideoProcessor*);
    void* p;
    const Slot* slot;
    const CZantBaseVideoProcessorVtbl* named;
    int32_t mode[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t readBack[6] = {0, 0, 0, 0, 0, 0};
    const int32_t frame[6] = {1920, 1080, 4, 3, 16, 9};
    const int32_t tooWide[6] = {4002, 1080, 4, 3, 16, 9};
    const int32_t cubic[7] = {SCALING_CUBIC, 0, 100, 0, 0, 0, 0};
    uint8_t* src;
    uint8_t* dst;

    if (argc != 2) {
        fprintf(stderr, "usage: %s <library>\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "c host: %s\n", dlerror());
        return 2;
    }
    /* dlsym returns an object pointer; POSIX guarantees that it converts to a
     * function pointer, which ISO C leaves open, so copy the bytes. */
    {
        void* entry[3];
        entry[0] = dlsym(library, "ZantCreateVideoScalingProcessor");
        entry[1] = dlsym(library, "CreateVideoProcessor");
        entry[2] = dlsym(library, "ZantDeleteVideoScalingProcessor");
        if (!entry[0] || !entry[1] || !entry[2]) {
            fprintf(stderr, "c host: missing entry point\n");
            return 2;
        }
        memcpy(&create, &entry[0], sizeof create);
        memcpy(&create2, &entry[1], sizeof create2);
        memcpy(&destroy, &entry[2], sizeof destroy);
    }

    CheckConstants();

    /* The header's table and the raw one are the same entries in the same order. */
    p = create2();
    Expect(p != NULL, "CreateVideoProcessor returned null");
    if (!p) return 1;
    slot = Table(p);
    named = ((CZantBaseVideoProcessor*)p)->lpVtbl;
    Expect((const void*)named == (const void*)slot, "lpVtbl is the table");
    Expect(sizeof(CZantBaseVideoProcessorVtbl) == 11 * sizeof(Slot), "the header's table has 11 slots");
    Expect((Slot)named->ScalarDeletingDestructor == slot[0] && (Slot)named->SetFormat == slot[1] &&
               (Slot)named->SetInputSize == slot[2] && (Slot)named->Initialize == slot[3] &&
               (Slot)named->Uninitialize == slot[4] && (Slot)named->Reserved1 == slot[5] &&
               (Slot)named->GetProperty == slot[6] && (Slot)named->SetProperty == slot[7] &&
               (Slot)named->Reserved2 == slot[8] && (Slot)named->ProcessFrame == slot[9] &&
               (Slot)named->ProcessFrame2 == slot[10],
           "the header's C table names the slots in order");
    /* Slot 0 with flags 1 destroys and frees, and returns the address. */
    Expect(((DeletingDestructorFn)slot[0])(p, 1) == p, "slot 0 returns the processor's address");
    destroy(NULL);
    EndStage("the table");

    p = create();
    Expect(p != NULL, "ZantCreateVideoScalingProcessor returned null");
    if (!p) return 1;
    slot = Table(p);

    /* slots 5, 6, 8: start values, the reserved operations, a null record. */
    Expect(((GetPropertyFn)slot[6])(p, PROPERTY_SCALING_MODE, mode) == S_OK, "slot 6 GetProperty(SCALING_MODE)");
    Expect(strcmp(AlgorithmName(mode[0]), "linear") == 0 && mode[1] == 0 && mode[2] == 100 && mode[3] == 0 && mode[4] == 0 &&
               mode[5] == 0 && mode[6] == 0,
           "start values of the scaling mode");
    Expect(strcmp(ResultName(((GetPropertyFn)slot[6])(p, PROPERTY_OUTPUT_FRAME, NULL)), "E_POINTER") == 0,
           "slot 6 with a null record");
    Expect(((GetPropertyFn)slot[6])(p, 0x12345678, readBack) == S_FALSE, "slot 6 with an unknown id");
    Expect(((NoArgumentFn)slot[5])(p) == S_OK, "slot 5 Reserved1");
    Expect(((NoArgumentFn)slot[8])(p) == S_OK, "slot 8 Reserved2");
    EndStage("start values");

    /* slots 1, 2, 7, 3, 4: configure; a refused frame; Initialize's answer. */
    ((SetFormatFn)slot[1])(p, FORMAT_DEFAULT);
    ((SetInputSizeFn)slot[2])(p, 720, 480);
    Expect(((SetPropertyFn)slot[7])(p, PROPERTY_OUTPUT_FRAME, tooWide) == S_FALSE, "slot 7 refuses width 4002");
    Expect(((SetPropertyFn)slot[7])(p, PROPERTY_OUTPUT_FRAME, frame) == S_OK, "slot 7 SetProperty(OUTPUT_FRAME)");
    Expect(((GetPropertyFn)slot[6])(p, PROPERTY_OUTPUT_FRAME, readBack) == S_OK && readBack[0] == 1920 &&
               readBack[1] == 1080 && readBack[2] == 4 && readBack[3] == 3,
           "slot 6 reads the output frame back");
    Expect(((NoArgumentFn)slot[4])(p) == S_OK, "slot 4 Uninitialize");
    Expect(((NoArgumentFn)slot[3])(p) == S_OK, "slot 3 Initialize");
    ((SetInputSizeFn)slot[2])(p, 721, 480);
    Expect(((NoArgumentFn)slot[3])(p) == S_FALSE, "slot 3 refuses an odd input width");
    ((SetInputSizeFn)slot[2])(p, 720, 480);
    EndStage("configuration");

    /* slot 9: a 4:3 picture on a 16:9 frame has 240 black pixels each side. */
    src = (uint8_t*)malloc(720 * 2 * 480);
    dst = (uint8_t*)malloc(1920 * 2 * 1080);
    if (!src || !dst) return 1;
    memset(src, 0x40, 720 * 2 * 480);
    memset(dst, 0x11, 1920 * 2 * 1080);
    Expect(((ProcessFrameFn)slot[9])(p, src, dst, 1440, 3840) == S_OK, "slot 9 ProcessFrame");
    Expect(dst[0] == 0x00 && dst[1] == 0x80 && dst[478] == 0x00 && dst[479] == 0x80, "left border");
    Expect(dst[480] == 0x40 && dst[481] == 0x40, "the picture starts at x = 240");
    Expect(dst[3840 - 480] == 0x00 && dst[3840 - 1] == 0x80, "right border");
    Expect(((ProcessFrameFn)slot[9])(p, NULL, dst, 1440, 3840) == S_FALSE, "slot 9 with a null source");
    Expect(((SetPropertyFn)slot[7])(p, PROPERTY_SCALING_MODE, cubic) == S_OK, "slot 7 SetProperty(SCALING_MODE)");
    memset(dst, 0x11, 1920 * 2 * 1080);
    Expect(((ProcessFrameFn)slot[9])(p, src, dst, 1440, 3840) == S_OK, "slot 9 ProcessFrame (cubic)");
    Expect(dst[480] == 0x40 && dst[1080 * 3840 - 481] == 0x40, "the cubic picture, first and last row");
    EndStage("frames");

    /* slot 10 processes nothing; slot 0 ends the cubic worker and frees. */
    Expect(((ProcessFrame2Fn)slot[10])(p, NULL, dst) == S_FALSE, "slot 10 with a null pointer");
    Expect(((ProcessFrame2Fn)slot[10])(p, src, dst) == S_FALSE, "slot 10 processes nothing");
    Expect(((DeletingDestructorFn)slot[0])(p, 1) == p, "slot 0 releases the cubic processor");
    EndStage("release");

    free(src);
    free(dst);
    dlclose(library);
    printf("c host: all checks passed\n");
    return 0;
}
