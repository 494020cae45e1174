// SPDX-License-Identifier: BSD-2-Clause
// What zant-scale does on a signal. SIGPIPE and SIGQUIT, and SIGINT, SIGTERM
// and SIGHUP outside a stream's frames, remove the outputs' temporaries and
// end the process by the signal, as it would have ended without a handler.
// While a stream's frames are read (ArmStop), the first SIGINT, SIGTERM or
// SIGHUP only asks the run to stop, so that the whole frames so far are kept;
// a second signal ends it at once as above. A signal ignored by whoever
// started the process stays ignored. POSIX only.
#pragma once

#include <signal.h>

#include <string>

namespace zscale {

// Holds back the signals above on this thread while it lives, so that a
// temporary file and the handler's list of them change together. Threads
// started meanwhile keep them held for good, so that the signals reach only
// threads that hold them while a temporary is made: make the library's
// processors under one.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_old;
};

// Makes a file from `pattern` (ending in XXXXXX, as for mkstemp) that the
// handler removes until ForgetTemporary(*slot). Returns its descriptor with
// its name in *path, or -1 with errno set. Call it under SignalsHeld.
int MakeTemporary(const std::string& pattern, std::string* path, int* slot);

// The temporary of `slot` has been renamed or removed: the handler forgets
// it. Call it under SignalsHeld, with the rename or removal.
void ForgetTemporary(int slot);

// From now on the first SIGINT, SIGTERM or SIGHUP asks for a stop instead of
// ending the process.
void ArmStop();

// The signal that asked for a stop, 0 while none has.
int StopSignal();

// A descriptor that becomes readable when a stop is asked for, for poll(),
// or -1 before ArmStop.
int StopDescriptor();

// "SIGTERM".
std::string SignalName(int signal);

// Restores the signal's default action and raises it: a process that does
// not survive it ends by it, as the caller's shell expects.
[[noreturn]] void RaiseAgain(int signal);

}  // namespace zscale
