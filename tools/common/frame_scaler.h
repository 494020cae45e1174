// SPDX-License-Identifier: BSD-2-Clause
// One processor of the library that scales a frame whole or by fields, for
// the project's hosts (zant-scale and the zantscale element). Header-only and
// built on the public header alone, like the hosts themselves.
//
// An interlaced frame holds two pictures taken at different moments: the top
// field in its even rows, the bottom field in its odd rows. Scaled as one
// picture, every output row would blend lines of both moments (alternating
// field lines of 235 and 16 come out as rows of 235, 89, 88, 234, ...). So
// each field is scaled on its own: the field plan is the library's plan for
// (W, H/2) into (OW, OH/2) at the frame's display aspects (a field is as wide
// and as tall on screen as its frame), and field f (0 the top) is read in
// place from source row f at twice the source stride and written to output
// rows f, f + 2, ....
//
// A field plan places the picture like the frame's plan across (side borders
// depend on no height), but in a letterbox plan each bar of the frame is
// twice the field plan's bar: an even number of rows, so that the picture
// starts on a top-field row, and a total that is a multiple of 4, up to 2
// rows from the whole frame's plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "zantvideoscaling.h"

namespace zant_host {

// A frame's configuration in the library's own records.
struct FramePlan {
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    // PROPERTY_OUTPUT_FRAME of the whole frame: its size and both display
    // aspects.
    int32_t outputFrame[6] = {};
    // PROPERTY_SCALING_MODE.
    int32_t scalingMode[7] = {};
};

// The least output height scaled by fields: fields of 16 rows, the least
// output height the library takes.
constexpr int32_t kMinFieldOutputHeight = 32;

// Whether frames of these heights split into fields of whole rows that the
// library can write.
inline bool FieldHeightsServed(int32_t inputHeight, int32_t outputHeight)
{
    return inputHeight % 2 == 0 && outputHeight % 2 == 0 && outputHeight >= kMinFieldOutputHeight;
}

enum class Configured {
    kServed,
    kNoProcessor,   // the library could not create one
    kFieldHeights,  // by fields, and FieldHeightsServed says no
    kOutputFrame,   // the library refuses the output frame record (its size)
    kRefused,       // Initialize refuses the plan (or could not allocate its tables)
    kNoMemory,      // by fields: no memory for the field buffer (FieldBufferBytes)
};

class FrameScaler {
public:
    FrameScaler() : m_processor(ZantCreateVideoScalingProcessor()) {}
    ~FrameScaler() { ZantDeleteVideoScalingProcessor(m_processor); }
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    bool HasProcessor() const { return m_processor != nullptr; }
    bool ByFields() const { return m_byFields; }
    // The bytes of one output field, the buffer a bordered field plan needs.
    size_t FieldBufferBytes() const { return m_rowBytes * size_t(m_fieldRows); }

    // Configures the processor for whole frames, or for their fields. Frames
    // are scaled only after kServed.
    Configured Configure(const FramePlan& plan, bool byFields)
    {
        m_served = false;
        m_byFields = byFields;
        m_buffer.reset();
        m_inputRowBytes = 2 * size_t(plan.inputWidth > 0 ? plan.inputWidth : 0);
        m_rowBytes = 2 * size_t(plan.outputFrame[0] > 0 ? plan.outputFrame[0] : 0);
        m_fieldRows = byFields ? plan.outputFrame[1] / 2 : 0;
        CZantBaseVideoProcessor* p = m_processor;
        if (!p) return Configured::kNoProcessor;
        if (byFields && !FieldHeightsServed(plan.inputHeight, plan.outputFrame[1])) return Configured::kFieldHeights;

        // Nothing is planned while the input size is 0, so the records are
        // set (and the whole frame's checked) without building tables for
        // plans on the way.
        p->SetInputSize(0, 0);
        if (p->SetProperty(PROPERTY_OUTPUT_FRAME, plan.outputFrame) != S_OK) return Configured::kOutputFrame;
        if (byFields) {
            int32_t field[6];
            std::memcpy(field, plan.outputFrame, sizeof field);
            field[1] = m_fieldRows;
            if (p->SetProperty(PROPERTY_OUTPUT_FRAME, field) != S_OK) return Configured::kOutputFrame;
        }
        p->SetProperty(PROPERTY_SCALING_MODE, plan.scalingMode);
        p->SetInputSize(plan.inputWidth, byFields ? plan.inputHeight / 2 : plan.inputHeight);
        if (p->Initialize() != S_OK) return Configured::kRefused;
        if (byFields) {
            const Configured bordered = ProbeBorder(plan.inputWidth);
            if (bordered != Configured::kServed) return bordered;
        }
        m_served = true;
        return Configured::kServed;
    }

    // One frame, rows `srcStride` and `dstStride` bytes apart. Returns
    // ProcessFrame's result: S_OK, or S_FALSE for a frame not scaled (a
    // configuration not served, a null frame, a stride shorter than a row;
    // by fields also a stride that does not double in 32 bits).
    int32_t Scale(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride)
    {
        if (!m_served) return S_FALSE;
        if (!m_byFields) return m_processor->ProcessFrame(src, dst, srcStride, dstStride);
        // Checked here: a doubled stride could pass the library's check where
        // the frame's own rows overlap.
        if (!src || !dst || srcStride <= 0 || dstStride <= 0 || size_t(srcStride) < m_inputRowBytes ||
            size_t(dstStride) < m_rowBytes || srcStride > INT32_MAX / 2 || dstStride > INT32_MAX / 2)
            return S_FALSE;
        for (ptrdiff_t f = 0; f < 2; ++f) {
            const uint8_t* field = src + f * srcStride;
            if (!m_buffer) {
                const int32_t result = m_processor->ProcessFrame(field, dst + f * dstStride, 2 * srcStride,
                                                                 2 * dstStride);
                if (result != S_OK) return result;
                continue;
            }
            const int32_t result = m_processor->ProcessFrame(field, m_buffer.get(), 2 * srcStride,
                                                             int32_t(m_rowBytes));
            if (result != S_OK) return result;
            for (ptrdiff_t row = 0; row < m_fieldRows; ++row)
                std::memcpy(dst + (f + 2 * row) * dstStride, m_buffer.get() + row * ptrdiff_t(m_rowBytes),
                            m_rowBytes);
        }
        return S_OK;
    }

private:
    // Whether the field plan has a border, as the library itself tells: a
    // processor without tables (after Uninitialize) scales nothing and paints
    // its plan's border, if it has one, over the whole frame. A bordered field
    // cannot be written into the frame at twice its stride: the fill covers
    // output height × stride bytes, so from row 1 it would run a row past the
    // frame, and from row 0 it paints the other field's rows. It is scaled
    // into a buffer of its own instead, kept for the configuration's frames.
    Configured ProbeBorder(int32_t inputWidth)
    {
        const size_t bytes = FieldBufferBytes();
        std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[bytes]);
        if (!rows) return Configured::kNoMemory;
        std::memset(rows.get(), 0xff, bytes);
        m_processor->Uninitialize();
        m_processor->ProcessFrame(rows.get(), rows.get(), 2 * inputWidth, int32_t(m_rowBytes));
        const bool bordered = rows[0] != 0xff;  // the fill begins with a luma byte of 0
        if (m_processor->Initialize() != S_OK) return Configured::kRefused;
        if (bordered) m_buffer = std::move(rows);
        return Configured::kServed;
    }

    CZantBaseVideoProcessor* m_processor;
    bool m_served = false;
    bool m_byFields = false;
    size_t m_inputRowBytes = 0;
    size_t m_rowBytes = 0;  // of an output row
    int32_t m_fieldRows = 0;
    std::unique_ptr<uint8_t[]> m_buffer;  // one output field, for bordered field plans
};

}  // namespace zant_host
