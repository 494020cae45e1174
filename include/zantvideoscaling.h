/* SPDX-License-Identifier: BSD-2-Clause */

/*
 * zantvideoscaling.h - public interface of the video frame scaling library.
 *
 * A host obtains a processor from ZantCreateVideoScalingProcessor (or its
 * second name CreateVideoProcessor), sets the source size with SetInputSize,
 * the output frame with SetProperty(PROPERTY_OUTPUT_FRAME, ...), optionally
 * the scaling mode with SetProperty(PROPERTY_SCALING_MODE, ...), calls
 * ProcessFrame once per packed YUY2 frame and releases the processor with
 * ZantDeleteVideoScalingProcessor.
 *
 * The order of the virtual operations below is part of the binary interface:
 * hosts call them by slot number, and the table is the same on every platform
 * and compiler. Every result code and every integer of the interface is 32
 * bits wide on every platform.
 *
 * This header needs nothing but <stdint.h> and compiles as C++11 or later and
 * as C99 or later. In C the processor is a struct whose first member points at
 * the table of operations; each takes the processor as its first argument:
 *
 *     p->lpVtbl->SetInputSize(p, 720, 480);
 */
#ifndef ZANTVIDEOSCALING_H
#define ZANTVIDEOSCALING_H

#include <stdint.h>

/* The library's version. A new major version changes the binary interface
 * (and the shared library's SONAME, libzantvideoscaling.so.MAJOR). */
#define ZANT_VERSION_MAJOR 1
#define ZANT_VERSION_MINOR 1
#define ZANT_VERSION_PATCH 0
/* One number for comparisons in #if: 10000 * major + 100 * minor + patch. */
#define ZANT_VERSION (ZANT_VERSION_MAJOR * 10000 + ZANT_VERSION_MINOR * 100 + ZANT_VERSION_PATCH)

#if defined(_WIN32)
#  if defined(ZANT_BUILDING_LIBRARY)
#    define ZANT_API __declspec(dllexport)
#  else
#    define ZANT_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ZANT_API __attribute__((visibility("default")))
#else
#  define ZANT_API
#endif

/* Result codes. Hosts that include the Windows headers already have these
 * names with the same values. */
#ifndef S_OK
#  define S_OK ((int32_t)0x00000000)
#endif
#ifndef S_FALSE
#  define S_FALSE ((int32_t)0x00000001)
#endif
#ifndef E_POINTER
#  define E_POINTER ((int32_t)0x80004003)
#endif
#ifndef E_FAIL
#  define E_FAIL ((int32_t)0x80004005)
#endif

/* The ids below are int32_t constants in C++. In C a const object is no
 * constant expression (no case label, no static initialiser) and an unused one
 * draws a warning, so there each is an enumeration constant of the same value:
 * its type is int, which is int32_t on every platform the library serves, and
 * every id lies below 2^31. */
#ifdef __cplusplus
#  define ZANT_ID(name, value) static const int32_t name = value
#else
#  define ZANT_ID(name, value) enum { name = value }
#endif

/* Property ids, for GetProperty and SetProperty. */
ZANT_ID(PROPERTY_OUTPUT_FRAME, 0x20000001); /* 6 words: w, h, src aspect x, y, dst aspect x, y */
ZANT_ID(PROPERTY_SCALING_MODE, 0x20000002); /* 7 words: algorithm, stretch %, linear %, max border, 3 reserved */
ZANT_ID(PROPERTY_CAPABILITY, 0x20000003);   /* 1 word, read only */
ZANT_ID(PROPERTY_CORNER_QUAD, 0x20000004);  /* 8 words, write only */

/* Algorithm ids, word 0 of PROPERTY_SCALING_MODE. */
ZANT_ID(SCALING_LINEAR, 0x20000001);
ZANT_ID(SCALING_CUBIC, 0x20000002);
ZANT_ID(SCALING_CUBIC_EX, 0x21000001);

/* The one frame format: packed YUY2 (bytes Y0 U Y1 V per pixel pair). */
ZANT_ID(FORMAT_DEFAULT, 0x20000001);

#undef ZANT_ID

/* Slot 0 is one entry on every platform, as Microsoft's C++ ABI lays it out:
 * the scalar deleting destructor, called with the processor and a flags word.
 * It destroys the processor, frees its memory as well when bit 0 of the flags
 * is set, and returns the processor's address. The Itanium C++ ABI, which GCC
 * and Clang use on Linux and for MinGW targets, would give a virtual
 * destructor two slots and move every operation one slot down; so under those
 * compilers slot 0 is an ordinary virtual function with exactly that meaning,
 * and the destructor stays out of the table. A Microsoft compiler (or Clang in
 * its mode, which defines _MSC_VER) reads the ordinary virtual destructor, and
 * both see the same table. Hosts release a processor with
 * ZantDeleteVideoScalingProcessor, or through slot 0 with flags 1.
 * No operation is overloaded: the two ABIs order overloads differently. */
#if defined(_MSC_VER)
#  define ZANT_SLOT0_DELETING_DESTRUCTOR 0
#else
#  define ZANT_SLOT0_DELETING_DESTRUCTOR 1
#endif

#ifdef __cplusplus

class CZantBaseVideoProcessor {
public:
    CZantBaseVideoProcessor() : m_nFormat(FORMAT_DEFAULT), m_nInputWidth(0), m_nInputHeight(0) {}

#if ZANT_SLOT0_DELETING_DESTRUCTOR
    /* slot 0 */ virtual void* ScalarDeletingDestructor(uint32_t flags)
    {
        this->CZantBaseVideoProcessor::~CZantBaseVideoProcessor();
        if (flags & 1) ::operator delete(this);
        return this;
    }
#else
    /* slot 0 */ virtual ~CZantBaseVideoProcessor() {}
#endif
    /* slot 1 */ virtual void SetFormat(int32_t format) { m_nFormat = format; }
    /* slot 2 */ virtual void SetInputSize(int32_t width, int32_t height)
    {
        m_nInputWidth = width;
        m_nInputHeight = height;
    }
    /* slot 3 */ virtual int32_t Initialize() = 0;
    /* slot 4 */ virtual int32_t Uninitialize() = 0;
    /* slot 5 */ virtual int32_t Reserved1() = 0;
    /* slot 6 */ virtual int32_t GetProperty(int32_t id, int32_t* record) = 0;
    /* slot 7 */ virtual int32_t SetProperty(int32_t id, const int32_t* record) = 0;
    /* slot 8 */ virtual int32_t Reserved2() = 0;
    /* slot 9 */ virtual int32_t ProcessFrame(const uint8_t* src, uint8_t* dst, int32_t srcStride,
                                              int32_t dstStride) = 0;

protected:
#if ZANT_SLOT0_DELETING_DESTRUCTOR
    /* Not virtual, and reached only through slot 0. */
    ~CZantBaseVideoProcessor() {}
#endif
    int32_t m_nFormat;
    int32_t m_nInputWidth;
    int32_t m_nInputHeight;

private:
    CZantBaseVideoProcessor(const CZantBaseVideoProcessor&);
    CZantBaseVideoProcessor& operator=(const CZantBaseVideoProcessor&);
};

class CZantBaseVideoProcessor2 : public CZantBaseVideoProcessor {
public:
    /* slot 10 */ virtual int32_t ProcessFrame2(void* first, void* second) = 0;

#if ZANT_SLOT0_DELETING_DESTRUCTOR
protected:
    ~CZantBaseVideoProcessor2() {}
#endif
};

extern "C" {
#else /* C */

/* The processor as C sees it: a pointer to the table of operations, in slot
 * order. Every processor the factory makes has all eleven slots; slot 10 is
 * CZantBaseVideoProcessor2's in C++. x86-64 passes the C++ object as the first
 * argument on Windows and on Linux alike, so this one table serves both. */
typedef struct CZantBaseVideoProcessor CZantBaseVideoProcessor;
typedef struct CZantBaseVideoProcessorVtbl {
    /* slot 0 */ void* (*ScalarDeletingDestructor)(CZantBaseVideoProcessor* self, uint32_t flags);
    /* slot 1 */ void (*SetFormat)(CZantBaseVideoProcessor* self, int32_t format);
    /* slot 2 */ void (*SetInputSize)(CZantBaseVideoProcessor* self, int32_t width, int32_t height);
    /* slot 3 */ int32_t (*Initialize)(CZantBaseVideoProcessor* self);
    /* slot 4 */ int32_t (*Uninitialize)(CZantBaseVideoProcessor* self);
    /* slot 5 */ int32_t (*Reserved1)(CZantBaseVideoProcessor* self);
    /* slot 6 */ int32_t (*GetProperty)(CZantBaseVideoProcessor* self, int32_t id, int32_t* record);
    /* slot 7 */ int32_t (*SetProperty)(CZantBaseVideoProcessor* self, int32_t id, const int32_t* record);
    /* slot 8 */ int32_t (*Reserved2)(CZantBaseVideoProcessor* self);
    /* slot 9 */ int32_t (*ProcessFrame)(CZantBaseVideoProcessor* self, const uint8_t* src, uint8_t* dst,
                                         int32_t srcStride, int32_t dstStride);
    /* slot 10 */ int32_t (*ProcessFrame2)(CZantBaseVideoProcessor* self, void* first, void* second);
} CZantBaseVideoProcessorVtbl;

/* The library's own fields follow the table pointer; a host never reads them. */
struct CZantBaseVideoProcessor {
    const CZantBaseVideoProcessorVtbl* lpVtbl;
};

#endif /* __cplusplus */

/* Creates a processor; null when it cannot be allocated. Both names are one function. */
ZANT_API CZantBaseVideoProcessor* ZantCreateVideoScalingProcessor(void);
ZANT_API CZantBaseVideoProcessor* CreateVideoProcessor(void);
/* Destroys a processor made by the factory; null is ignored. */
ZANT_API void ZantDeleteVideoScalingProcessor(CZantBaseVideoProcessor* processor);

#ifdef __cplusplus
}
#endif

#endif /* ZANTVIDEOSCALING_H */
