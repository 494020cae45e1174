// SPDX-License-Identifier: BSD-2-Clause

#include "signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zscale {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

// The temporaries the handler removes. A slot's path is complete before
// `used` is set, so the handler, on whichever thread it runs, reads only
// whole paths.
constexpr int kSlots = 4;
char g_paths[kSlots][PATH_MAX];
std::atomic<bool> g_used[kSlots];

// The stop: armed, the signal that asked for it, and the pipe that wakes a
// read waiting in poll().
std::atomic<bool> g_armed{false};
std::atomic<int> g_stop{0};
int g_wake[2] = {-1, -1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler uses these");

bool Stops(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }

// Only async-signal-safe calls: unlink, write, sigaction, raise.
extern "C" void OnSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (Stops(signal) && g_armed.load() && g_stop.compare_exchange_strong(none, signal)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = write(g_wake[1], &byte, 1);  // full: already awake
        errno = savedErrno;
        return;
    }
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load(std::memory_order_acquire)) unlink(g_paths[i]);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Held while the handler runs: it ends the process when the handler returns.
    raise(signal);
    errno = savedErrno;
}

void InstallOnce()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : kSignals) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: it stays so
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) sigaddset(&action.sa_mask, other);  // one handler at a time
        // Writes and waits resume after a stop request; reads wait in poll(),
        // which a signal always interrupts, and on the wake pipe.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

SignalsHeld::SignalsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

int MakeTemporary(const std::string& pattern, std::string* path, int* slot)
{
    *slot = -1;
    if (pattern.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (int i = 0; i < kSlots && *slot < 0; ++i)
        if (!g_used[i].load(std::memory_order_relaxed)) *slot = i;
    if (*slot < 0) {
        errno = EMFILE;
        return -1;
    }
    std::memcpy(g_paths[*slot], pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(g_paths[*slot]);
    if (fd < 0) {
        *slot = -1;
        return -1;
    }
    *path = g_paths[*slot];
    g_used[*slot].store(true, std::memory_order_release);
    InstallOnce();
    return fd;
}

void ForgetTemporary(int slot) { g_used[slot].store(false, std::memory_order_release); }

void ArmStop()
{
    const SignalsHeld held;
    if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    if (g_wake[0] < 0) return;  // no pipe to wake a read: the signals keep ending the run at once
    InstallOnce();
    g_armed.store(true);
}

int StopSignal() { return g_stop.load(); }

int StopDescriptor() { return g_wake[0]; }

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

void RaiseAgain(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the default action of these signals ends the process
}

}  // namespace zscale
