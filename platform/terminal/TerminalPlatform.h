// The platform on a POSIX terminal: a cell grid drawn on the tty, keys decoded
// from its input bytes, and plain byte streams when either side is redirected.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Platform.h"
#include "platform/terminal/TerminalSignals.h"

namespace quellivax::platform::terminal {

// Where the platform finds its terminal; the process's own uses fds 0 and 1.
struct TerminalOptions {
    int inputFd = 0;
    int outputFd = 1;
    const char* term = nullptr;  // the terminal type; null, empty or "dumb": no cursor addressing
    // Where the platform records what gives the terminal back and learns of
    // resizes and resumes; null: the process's own, which answers its signals.
    TerminalSignals* signals = nullptr;
    // How bytes are written to the terminal and how the input and the wake
    // are polled; tests put faults in here.
    ssize_t (*writeBytes)(int fd, const void* bytes, size_t count) = nullptr;
    int (*poll)(pollfd* fds, nfds_t count, int timeoutMs) = nullptr;
    // The monotonic clock, in nanoseconds, that the platform's counter, its
    // waits and a frame's patience with a slow terminal keep; null:
    // CLOCK_MONOTONIC. Tests put a virtual one here, which their poll and
    // writes move on, so that a wait of a second takes none.
    int64_t (*clockNs)() = nullptr;
};

// The platform for the given descriptors. Closing it (its end) gives the
// terminal back, as the end of the process does.
std::unique_ptr<Platform> openTerminalPlatform(const TerminalOptions& options);

// Whether hang-up and termination are answered as the console's close request,
// on a thread of the process's own; without it (no memory for its stack, no
// descriptor for its pipe) they give the terminal back and end the process.
bool closeRequestsAnswered();

}  // namespace quellivax::platform::terminal
