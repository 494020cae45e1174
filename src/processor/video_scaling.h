// SPDX-License-Identifier: BSD-2-Clause
// CZantVideoScaling: the one processor class the factory creates.
//
// The class is internal: the host sees it as CZantBaseVideoProcessor. It
// holds the lock, the property fields, the plan and the current algorithm's
// scaler (src/linear, src/cubic), which owns its tables, scratch and, for the
// cubic scaler, its worker; it plans, builds the scaler and dispatches frames
// to it. Its fields are public so that the tests read them by name.
//
// Threads. Every operation may be called from any host thread. Writes of the
// configuration and of the plan happen under m_csLock. The fields that are
// read without the lock (the input size by SetInputSize's comparison and
// Initialize's zero test, the property fields by GetProperty) are atomics, or
// in the case of the root's format and input size fields are accessed
// atomically wherever they can meet a lock-free access (SetFormat takes no
// lock at all).
#pragma once

#include <atomic>
#include <cstdint>
#include <variant>

#include "common/fill.h"
#include "common/plan.h"
#include "cubic/cubic_scaler.h"
#include "linear/linear_scaler.h"
#include "platform/cpu.h"
#include "platform/platform.h"
#include "processor/kernel_set.h"
#include "zantvideoscaling.h"

#ifndef ZANT_CAPABILITY
#define ZANT_CAPABILITY 0x00000100
#endif

namespace zant {

// Start value of m_nCapability. Any bit of mask 0xffff00 lets a host select
// SCALING_CUBIC_EX (and sends unknown algorithm ids there).
constexpr int32_t kCapability = ZANT_CAPABILITY;
constexpr int32_t kCapabilityCubicExMask = 0x00ffff00;

class CZantVideoScaling final : public CZantBaseVideoProcessor2 {
public:
    CZantVideoScaling();
    // Tests choose the kernel forms and the capability word.
    explicit CZantVideoScaling(CpuFeatures cpu, int32_t capability = kCapability);
#if ZANT_SLOT0_DELETING_DESTRUCTOR
    ~CZantVideoScaling();
    void* ScalarDeletingDestructor(uint32_t flags) override;  // slot 0, see zantvideoscaling.h
#else
    ~CZantVideoScaling() override;
#endif

    // CZantBaseVideoProcessor
    void SetFormat(int32_t format) override;  // stores m_nFormat atomically
    void SetInputSize(int32_t width, int32_t height) override;
    int32_t Initialize() override;
    int32_t Uninitialize() override;
    int32_t Reserved1() override;
    int32_t GetProperty(int32_t id, int32_t* record) override;
    int32_t SetProperty(int32_t id, const int32_t* record) override;
    int32_t Reserved2() override;
    int32_t ProcessFrame(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride) override;
    // CZantBaseVideoProcessor2
    int32_t ProcessFrame2(void* first, void* second) override;

    // Frame entries, called by ProcessFrame with the lock held.
    int32_t ProcessFrameLinear(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride);
    int32_t ProcessFrameCubic(const uint8_t* src, uint8_t* dst, int32_t srcStride, int32_t dstStride);

    // The bilinear scaler, where it is the one held (it is always built).
    CLinearScaler* Linear();
    const CLinearScaler* Linear() const;
    // The cubic scaler, where it is the one held: with its tables, or without
    // them after an Initialize that failed while its worker ran (the worker
    // lives until Uninitialize).
    CCubicScaler* Cubic();
    const CCubicScaler* Cubic() const;

    // Format and input size, read and written atomically (see the note at the top).
    int32_t Format() const;
    int32_t InputWidth() const;
    int32_t InputHeight() const;

    bool IsCubic() const { return m_nAlgorithm.load() != SCALING_LINEAR; }
    bool TablesInPlace() const;  // the scaler of m_nAlgorithm is held and built
    void ReleaseTables();        // the scaler's tables go; a running cubic worker is left running

    // m_nFormat, m_nInputWidth and m_nInputHeight are the root's.
    CRecursiveLock m_csLock;
    const int32_t m_nCapability;
    std::atomic<uint32_t> m_nOutputWidth{0};
    std::atomic<uint32_t> m_nOutputHeight{0};
    std::atomic<uint32_t> m_nSrcAspectX{0};
    std::atomic<uint32_t> m_nSrcAspectY{0};
    std::atomic<uint32_t> m_nDstAspectX{0};
    std::atomic<uint32_t> m_nDstAspectY{0};
    std::atomic<int32_t> m_nAlgorithm{SCALING_LINEAR};
    std::atomic<uint32_t> m_nStretchPercent{0};
    std::atomic<uint32_t> m_nLinearPercent{100};
    std::atomic<uint32_t> m_nMaxBorder{0};
    std::atomic<uint32_t> m_nReserved4{0};
    std::atomic<int32_t> m_nReserved5{0};
    const int32_t m_nReserved6 = 0;  // reported, never taken from a record

    // The plan (planner.h), written by Initialize.
    int32_t m_nActiveWidth = 0;
    int32_t m_nActiveHeight = 0;
    int32_t m_nBorder = 0;
    int32_t m_bPanorama = 0;
    // The last Initialize that had both sizes refused the plan or could not
    // allocate; cleared by Uninitialize and by a successful Initialize. Frames
    // then fail instead of reporting a picture they did not write.
    bool m_bInitializeFailed = false;

    // The scaler of the current algorithm, or none (no plan yet, after
    // Uninitialize, or after an Initialize that failed, but for a cubic
    // scaler whose worker runs).
    std::variant<std::monostate, CLinearScaler, CCubicScaler> m_scaler;

    int32_t m_nCornerQuad[8] = {};

    const KernelSet m_kernels;

    // The output frame's border and active area in the current plan.
    FrameBorder ActiveAreaBorder() const;
    // The first byte of the active area where this frame is scaled; null
    // otherwise, after painting the frame whole where the plan has a border.
    uint8_t* PrepareFrame(uint8_t* dst, int32_t dstStride);

private:
    bool BuildScaler(const Plan& plan);  // the current algorithm's, for a served plan
};

}  // namespace zant
