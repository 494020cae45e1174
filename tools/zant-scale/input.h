// SPDX-License-Identifier: BSD-2-Clause
// zant-scale's input: a file or standard input, read through a buffer of its
// own so that a read waiting on a pipe ends when a stop is asked for
// (signals.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "y4m.h"

namespace zscale {

class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // `path` empty: standard input, refused when it is a terminal. Returns an
    // empty string, or what went wrong.
    std::string Open(const std::string& path);

    // "'PATH'" or "standard input", for messages.
    const std::string& Name() const { return m_name; }

    // Reads a YUV4MPEG2 stream header when the input begins with one; the
    // bytes of raw input stay unread.
    std::string Sniff(bool* y4m, Y4mHeader* header);

    // Up to `bytes` bytes; fewer at the end of the input, on an error
    // (Failed) or when a stop was asked for (Stopped).
    size_t Read(uint8_t* data, size_t bytes);

    // A line without its newline: whole, none (the input ended before it),
    // cut (it ended within it), too long, an error, or stopped.
    enum class Line { kWhole, kNone, kCut, kTooLong, kError, kStopped };
    Line ReadLine(std::string* line);

    bool Failed() const { return m_error != 0; }
    bool Stopped() const { return m_stopped; }
    std::string ReadError() const;

    // The bytes read so far, the stream header's included.
    uint64_t Consumed() const { return m_consumed; }

private:
    // Fills the buffer until it holds `bytes` bytes or the input ends, fails
    // or is stopped; returns whether it holds them.
    bool Fill(size_t bytes);
    // One read() into `data` once the input is readable: the bytes read, or 0.
    size_t ReadSome(uint8_t* data, size_t bytes);

    int m_fd = -1;
    bool m_owned = false;
    bool m_waits = false;  // not a regular file: a read may wait
    std::string m_name;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_begin = 0, m_end = 0;  // the buffered bytes not yet read
    int m_error = 0;
    bool m_stopped = false;
    uint64_t m_consumed = 0;
};

}  // namespace zscale
