// SPDX-License-Identifier: BSD-2-Clause

#include "input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "signals.h"

namespace zscale {
namespace {

// Reads bytes from a file or standard input through one buffer and counts those handed out. Open
// comes first, then Sniff, which looks for a YUV4MPEG2 header and leaves other input buffered,
// then Read and ReadLine. They get their bytes through Fill and ReadSome; the latter returns 0 for
// the end, an error and a stop alike, and the error and stop members tell which it was.
constexpr size_t kBufferBytes = size_t(1) << 16;

}  // namespace

Input::Input() : m_buffer(new uint8_t[kBufferBytes]) {}

Input::~Input()
{
    if (m_owned) close(m_fd);
}

std::string Input::Open(const std::string& path)
{
    if (path.empty()) {
        m_fd = STDIN_FILENO;
        m_name = "standard input";
        if (isatty(m_fd)) return "standard input is a terminal: name an INPUT file or pipe frames in";
    } else {
        m_name = "'" + path + "'";
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return "cannot open " + m_name + ": " + std::strerror(errno);
        m_owned = true;
    }
    struct stat st {};
    // When fstat fails the input is treated as one that may wait, so its reads go through poll.
    m_waits = fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode);
    return std::string();
}

std::string Input::Sniff(bool* y4m, Y4mHeader* header)
{
    const bool whole = Fill(kY4mSignatureLength);
    if (Failed()) return ReadError();
    *y4m = whole && std::memcmp(m_buffer.get() + m_begin, kY4mSignature, kY4mSignatureLength) == 0;
    // A stop during Fill also leaves here without a message, so the caller has to ask Stopped.
    if (!*y4m) return std::string();
    m_begin += kY4mSignatureLength;
    m_consumed += kY4mSignatureLength;
    std::string line;
    switch (ReadLine(&line)) {
    case Line::kWhole: break;
    case Line::kError: return ReadError();
    case Line::kTooLong:
        return m_name + " has a YUV4MPEG2 header longer than " + std::to_string(kY4mMaxLine) + " bytes";
    default: return m_name + " ends inside its YUV4MPEG2 header";
    }
    const std::string error = ParseY4mHeader(line, header);
    return error.empty() ? error : m_name + ": " + error;
}

size_t Input::Read(uint8_t* data, size_t bytes)
{
    size_t got = 0;
    while (got < bytes) {
        // Only with the buffer empty, or bytes still in it would be overtaken by later ones.
        if (m_begin == m_end && bytes - got >= kBufferBytes) {  // large reads skip the buffer
            const size_t read = ReadSome(data + got, bytes - got);
            if (read == 0) break;
            got += read;
            continue;
        }
        if (!Fill(1)) break;
        const size_t take = std::min(bytes - got, m_end - m_begin);
        std::memcpy(data + got, m_buffer.get() + m_begin, take);
        m_begin += take;
        got += take;
    }
    m_consumed += got;
    return got;
}

Input::Line Input::ReadLine(std::string* line)
{
    line->clear();
    for (;;) {
        if (!Fill(1)) {
            if (Stopped()) return Line::kStopped;
            if (Failed()) return Line::kError;
            return line->empty() ? Line::kNone : Line::kCut;
        }
        const char c = char(m_buffer[m_begin++]);
        ++m_consumed;
        if (c == '\n') return Line::kWhole;
        // The newline counts towards the limit, so a line holds at most kY4mMaxLine - 1
        // characters.
        if (line->size() + 1 >= kY4mMaxLine) return Line::kTooLong;
        line->push_back(c);
    }
}

std::string Input::ReadError() const { return "cannot read " + m_name + ": " + std::strerror(m_error); }

bool Input::Fill(size_t bytes)
{
    if (m_end - m_begin >= bytes) return true;
    // Unread bytes move to the front to free the rest of the buffer. Callers must not ask for more
    // than kBufferBytes, which could never fit.
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    while (m_end < bytes) {
        const size_t read = ReadSome(m_buffer.get() + m_end, kBufferBytes - m_end);
        if (read == 0) return false;
        m_end += read;
    }
    return true;
}

size_t Input::ReadSome(uint8_t* data, size_t bytes)
{
    for (;;) {
        // Checked on each pass, so a read or poll cut short by a signal sees the stop before it
        // waits again.
        if (StopSignal() != 0) {
            m_stopped = true;
            return 0;
        }
        if (m_waits) {
            // Waits for the input or for a stop, whichever comes first.
            struct pollfd wait[2] = {{m_fd, POLLIN, 0}, {StopDescriptor(), POLLIN, 0}};
            if (poll(wait, wait[1].fd >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                m_error = errno;
                return 0;
            }
            if (wait[0].revents == 0) continue;  // the stop
        }
        const ssize_t read = ::read(m_fd, data, bytes);
        if (read > 0) return size_t(read);
        if (read == 0) return 0;
        // EAGAIN comes from a non-blocking descriptor with nothing ready; the next pass waits in
        // poll when m_waits is set.
        if (errno == EINTR || errno == EAGAIN) continue;
        m_error = errno;
        return 0;
    }
}

}  // namespace zscale
