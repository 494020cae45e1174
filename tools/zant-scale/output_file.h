// SPDX-License-Identifier: BSD-2-Clause
// Output files that are never left half-written, and never written over the
// input or over an existing file without leave. POSIX only: zant-scale is
// not built for Windows.
#pragma once

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zscale {

// What to do with an existing regular output file: refuse it and name -y
// (no option), replace it (-y) or refuse it (-n).
enum class Replace { Ask, Always, Never };

// The refusals made before anything is read or written: an output that is
// the input file (the same device and inode, whatever the paths), two outputs
// that are one file, and an existing regular file that may not be replaced.
// `input` is a path, or empty for standard input; `outputs` are paths, empty
// for standard output. Devices and pipes pass. Returns an empty string, or
// the refusal.
std::string CheckOutputs(const std::string& input, const std::vector<std::string>& outputs, Replace replace);

// Holds back SIGINT, SIGTERM, SIGHUP and SIGPIPE on this thread while it
// lives, so that a temporary file and the handler's list of them change
// together. Threads started meanwhile keep them held for good, so that the
// signals reach only threads that hold them while a temporary is made:
// make the library's processors under one.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_old;
};

// One output. A regular file (or a name not taken yet) is written to a
// temporary file beside it, ".NAME.XXXXXX", which takes the name in Commit;
// until then the temporary is removed by the destructor, and by SIGINT,
// SIGTERM, SIGHUP or SIGPIPE, which then end the process as they would have.
// Devices, pipes and standard output are written as they are.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `path` empty: standard output, refused when it is a terminal. Returns
    // an empty string, or what went wrong.
    std::string Open(const std::string& path);

    std::FILE* File() const { return m_file; }
    // "'PATH'" or "standard output", for messages.
    const std::string& Name() const { return m_name; }

    // Flushes and closes the file; a temporary takes the file's name.
    // Returns an empty string, or what went wrong (the temporary is gone).
    std::string Commit();

private:
    void Discard();

    std::FILE* m_file = nullptr;
    bool m_owned = false;
    int m_slot = -1;          // the temporary's place in the signal handler's list, -1 without one
    std::string m_name;
    std::string m_final;      // the name a temporary takes
    std::string m_temporary;
};

}  // namespace zscale
