// SPDX-License-Identifier: BSD-2-Clause

#include "output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zscale {
namespace {

// The temporaries the signal handler removes. A slot's path is complete
// before `used` is set, so the handler, on whichever thread it runs, reads
// only whole paths; it calls nothing but unlink and raise.
constexpr int kSlots = 4;
char g_paths[kSlots][PATH_MAX];
std::atomic<bool> g_used[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads these flags");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveTemporariesAndRaise(int signal)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load(std::memory_order_acquire)) unlink(g_paths[i]);
    // SA_RESETHAND has restored the default action: the signal now ends the
    // process as it would have without this handler.
    raise(signal);
}

void InstallHandlerOnce()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : kSignals) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: it stays so
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndRaise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Quoted(const std::string& path) { return path.empty() ? "standard output" : "'" + path + "'"; }

// The output's status when it is a regular file.
bool RegularFile(const std::string& path, struct stat* st)
{
    const int got = path.empty() ? fstat(STDOUT_FILENO, st) : stat(path.c_str(), st);
    return got == 0 && S_ISREG(st->st_mode);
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

std::string CheckOutputs(const std::string& input, const std::vector<std::string>& outputs, Replace replace)
{
    struct stat in {};
    const bool inputIsFile = (input.empty() ? fstat(STDIN_FILENO, &in) : stat(input.c_str(), &in)) == 0 &&
                             S_ISREG(in.st_mode);
    std::vector<struct stat> seen;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = outputs[i];
        const std::string twice = "-o and --png name the same file " + Quoted(path);
        for (size_t j = 0; j < i; ++j)
            if (!path.empty() && outputs[j] == path) return twice;
        struct stat out {};
        if (!RegularFile(path, &out)) continue;  // not there yet, or a device or pipe
        if (inputIsFile && SameFile(in, out))
            return Quoted(path) + " is the input file" + (input.empty() || input == path ? "" : " '" + input + "'") +
                   ": write the output to another file";
        for (const struct stat& other : seen)
            if (SameFile(other, out)) return twice;
        seen.push_back(out);
        if (path.empty()) continue;  // the shell has opened it already
        if (replace == Replace::Never) return Quoted(path) + " exists, and -n forbids replacing it";
        if (replace == Replace::Ask) return Quoted(path) + " exists: give -y to replace it";
    }
    return std::string();
}

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::Open(const std::string& path)
{
    m_name = Quoted(path);
    if (path.empty()) {
        if (isatty(STDOUT_FILENO)) return "standard output is a terminal: give -o FILE or pipe the frames on";
        m_file = stdout;
        return std::string();
    }
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {  // a device or a pipe: written as it is
        m_file = std::fopen(path.c_str(), "wb");
        m_owned = m_file != nullptr;
        return m_file ? std::string() : "cannot open " + m_name + " for writing: " + std::strerror(errno);
    }

    // A file that could not be opened for writing is not replaced either.
    if (exists && access(path.c_str(), W_OK) != 0)
        return "cannot open " + m_name + " for writing: " + std::strerror(errno);
    // A link to a file is followed: the file is replaced, the link kept.
    m_final = path;
    struct stat link {};
    if (exists && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* target = realpath(path.c_str(), nullptr)) {
            m_final = target;
            std::free(target);
        }
    }
    const size_t slash = m_final.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    m_temporary = m_final.substr(0, base) + "." + m_final.substr(base) + ".XXXXXX";
    if (m_temporary.size() >= PATH_MAX)
        return "cannot open " + m_name + " for writing: " + std::strerror(ENAMETOOLONG);

    int fd = -1;
    {
        const SignalsHeld held;
        for (int i = 0; i < kSlots && m_slot < 0; ++i)
            if (!g_used[i].load(std::memory_order_relaxed)) m_slot = i;
        if (m_slot < 0) return "cannot open " + m_name + " for writing: too many outputs";
        std::memcpy(g_paths[m_slot], m_temporary.c_str(), m_temporary.size() + 1);
        fd = mkstemp(g_paths[m_slot]);
        if (fd < 0) {
            const int error = errno;
            m_slot = -1;
            return "cannot open " + m_name + " for writing: " + std::strerror(error);
        }
        m_temporary = g_paths[m_slot];
        g_used[m_slot].store(true, std::memory_order_release);
        InstallHandlerOnce();
    }
    // mkstemp makes the file private; it takes the mode the name had, or
    // that of a new file.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        const int error = errno;
        close(fd);
        Discard();
        return "cannot open " + m_name + " for writing: " + std::strerror(error);
    }
    m_owned = true;
    return std::string();
}

std::string OutputFile::Commit()
{
    if (!m_file) return std::string();
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    int error = errno;
    if (m_owned && std::fclose(m_file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    m_file = nullptr;
    if (ok && m_slot >= 0) {
        const SignalsHeld held;
        ok = std::rename(m_temporary.c_str(), m_final.c_str()) == 0;
        error = errno;
        if (ok) {
            g_used[m_slot].store(false, std::memory_order_release);
            m_slot = -1;
        }
    }
    if (ok) return std::string();
    Discard();
    return "cannot write " + m_name + ": " + std::strerror(error);
}

void OutputFile::Discard()
{
    if (m_file && m_owned) std::fclose(m_file);
    m_file = nullptr;
    if (m_slot >= 0) {
        const SignalsHeld held;
        unlink(m_temporary.c_str());
        g_used[m_slot].store(false, std::memory_order_release);
        m_slot = -1;
    }
}

}  // namespace zscale
