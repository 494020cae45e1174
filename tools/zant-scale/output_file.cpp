// SPDX-License-Identifier: BSD-2-Clause

#include "output_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "signals.h"

namespace zscale {
namespace {

std::string Quoted(const std::string& path) { return path.empty() ? "standard output" : "'" + path + "'"; }

// "dir/" of "dir/name", "" of "name".
std::string DirectoryPart(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Where the links of the path's last component lead: the path itself when it
// is no link. *missing is set when a link leads to nothing. Returns an
// empty string, or what stops the search (a loop of links).
std::string FollowLinks(const std::string& path, std::string* target, bool* missing)
{
    *target = path;
    *missing = false;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (lstat(target->c_str(), &st) != 0) {
            *missing = links > 0 && errno == ENOENT;
            return std::string();
        }
        if (!S_ISLNK(st.st_mode)) return std::string();
        char text[PATH_MAX];
        const ssize_t length = links < 40 ? readlink(target->c_str(), text, sizeof text) : -1;
        if (length < 0 || size_t(length) == sizeof text)
            return "cannot open " + Quoted(path) + ": " + std::strerror(links < 40 ? errno : ELOOP);
        const std::string next(text, size_t(length));
        *target = next[0] == '/' ? next : DirectoryPart(*target) + next;
    }
}

// What makes two paths one file: the directory entry that the links of the
// last component lead to, and the file, when it exists.
struct Identity {
    std::string target;     // the path the links lead to
    bool missing = false;   // a link to nothing
    bool entry = false;     // the directory is known
    dev_t directoryDevice = 0;
    ino_t directoryInode = 0;
    std::string name;
    bool exists = false;
    struct stat file {};
};

// `fd` stands for an empty path: standard input or output.
std::string Identify(const std::string& path, int fd, Identity* id)
{
    if (path.empty()) {
        id->exists = fstat(fd, &id->file) == 0;
        return std::string();
    }
    std::string error = FollowLinks(path, &id->target, &id->missing);
    if (!error.empty()) return error;
    id->exists = stat(id->target.c_str(), &id->file) == 0;
    const std::string directory = DirectoryPart(id->target);
    id->name = id->target.substr(directory.size());
    struct stat dir {};
    id->entry = id->name != "" && id->name != "." && id->name != ".." &&
                stat(directory.empty() ? "." : directory.c_str(), &dir) == 0;
    id->directoryDevice = dir.st_dev;
    id->directoryInode = dir.st_ino;
    return std::string();
}

bool SameFile(const Identity& a, const Identity& b)
{
    if (a.entry && b.entry && a.directoryDevice == b.directoryDevice && a.directoryInode == b.directoryInode &&
        a.name == b.name)
        return true;
    return a.exists && b.exists && S_ISREG(a.file.st_mode) && S_ISREG(b.file.st_mode) &&
           a.file.st_dev == b.file.st_dev && a.file.st_ino == b.file.st_ino;
}

}  // namespace

std::string CheckOutputs(const std::string* input, const std::vector<OutputPath>& outputs, Replace replace)
{
    Identity in;
    std::string error = input ? Identify(*input, STDIN_FILENO, &in) : std::string();
    if (!error.empty()) return error;
    std::vector<Identity> seen;
    for (const OutputPath& output : outputs) {
        const std::string& path = output.path;
        Identity out;
        error = Identify(path, STDOUT_FILENO, &out);
        if (!error.empty()) return error;
        if (out.missing)
            return Quoted(path) + " is a link to '" + out.target +
                   "', which does not exist: name that file itself, or create it first";
        if (input && SameFile(in, out))
            return Quoted(path) + " is the input file" +
                   (input->empty() || *input == path ? "" : " '" + *input + "'") + ": write the output to another file";
        for (size_t j = 0; j < seen.size(); ++j)
            if (SameFile(seen[j], out)) {
                const OutputPath& first = outputs[j];
                return first.option + " and " + output.option + " name the same file " + Quoted(first.path) +
                       (first.path == path ? "" : " (as " + Quoted(path) + ")");
            }
        seen.push_back(out);
        if (path.empty() || !out.exists || !S_ISREG(out.file.st_mode)) continue;  // the shell opened it; new; a device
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
    // A link is followed: the file it leads to is replaced, the link kept.
    bool missing = false;
    if (std::string error = FollowLinks(path, &m_final, &missing); !error.empty()) return error;
    struct stat st {};
    const bool exists = stat(m_final.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {  // a device or a pipe: written as it is
        m_file = std::fopen(m_final.c_str(), "wb");
        m_owned = m_file != nullptr;
        return m_file ? std::string() : "cannot open " + m_name + " for writing: " + std::strerror(errno);
    }

    // A file that could not be opened for writing is not replaced either.
    if (exists && access(m_final.c_str(), W_OK) != 0)
        return "cannot open " + m_name + " for writing: " + std::strerror(errno);
    const std::string directory = DirectoryPart(m_final);
    int fd = -1, error = 0;
    {
        const SignalsHeld held;
        fd = MakeTemporary(directory + "." + m_final.substr(directory.size()) + ".XXXXXX", &m_temporary, &m_slot);
        error = errno;
    }
    if (fd < 0) return "cannot open " + m_name + " for writing: " + std::strerror(error);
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
        error = errno;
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
            ForgetTemporary(m_slot);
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
        ForgetTemporary(m_slot);
        m_slot = -1;
    }
}

}  // namespace zscale
