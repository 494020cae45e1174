// SPDX-License-Identifier: BSD-2-Clause
// Output files that are never left half-written, and never written over the
// input or over an existing file without leave. POSIX only: zant-scale is
// not built for Windows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zscale {

// What to do with an existing regular output file: refuse it and name -y
// (no option), replace it (-y) or refuse it (-n).
enum class Replace { Ask, Always, Never };

// An output as the command line names it: the option ("-o", "--png") and
// the path, empty for standard output.
struct OutputPath {
    std::string option;
    std::string path;
};

// The refusals made before anything is read or written: an output that is
// the input file, two outputs that are one file, an output that is a link to
// a file that does not exist, and an existing regular file that may not be
// replaced. Two paths are one file when, after following the links of their
// last component, they name the same entry of the same directory (by its
// device and inode), or name one existing regular file. `input` is a path,
// empty for standard input, or null when there is none. Returns an empty
// string, or the refusal.
std::string CheckOutputs(const std::string* input, const std::vector<OutputPath>& outputs, Replace replace);

// One output. A regular file (or a name not taken yet) is written to a
// temporary file beside it, ".NAME.XXXXXX", which takes the name in Commit;
// until then the temporary is removed by the destructor, and by a signal that
// ends the run (signals.h). A link is followed to the file it names, which is
// replaced; the link stays. Devices, pipes and standard output are written as
// they are.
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

    // Closes the file; a temporary is removed. Also the destructor's work.
    void Discard();

private:

    std::FILE* m_file = nullptr;
    bool m_owned = false;
    int m_slot = -1;          // the temporary's place in the signal handler's list, -1 without one
    std::string m_name;
    std::string m_final;      // the name a temporary takes
    std::string m_temporary;
};

}  // namespace zscale
