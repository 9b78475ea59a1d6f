// poll as the system answers it, and the wait for a terminal to take bytes
// that falls back to select where poll cannot watch the terminal. Built with
// QUELLIVAX_POSIX_FALLBACKS (the CI stage "portable"), Linux answers as
// macOS may: no ppoll, and poll "invalid" at once for a terminal device, so
// that the paths those systems take run here too.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <termios.h>

#include <cerrno>

namespace quellivax::platform::terminal {

#if defined(__linux__) && !defined(QUELLIVAX_POSIX_FALLBACKS)
#define QUELLIVAX_HAVE_PPOLL 1
#endif

using PollFunction = int (*)(pollfd* fds, nfds_t count, int timeoutMs);

// Async-signal-safe, as poll is.
inline int systemPoll(pollfd* fds, nfds_t count, int timeoutMs) {
#ifdef QUELLIVAX_POSIX_FALLBACKS
    // A terminal is invalid to it, at once; the other descriptors are looked
    // at without waiting (poll passes over negative ones). tcgetattr, unlike
    // isatty, may be called from a signal handler.
    constexpr nfds_t Most = 4;  // the platform polls two descriptors at most
    int terminal[Most];
    int terminals = 0;
    for (nfds_t i = 0; i < count && count <= Most; ++i) {
        termios mode{};
        terminal[i] = fds[i].fd >= 0 && tcgetattr(fds[i].fd, &mode) == 0 ? fds[i].fd : -1;
        if (terminal[i] >= 0) {
            fds[i].fd = -1;
            ++terminals;
        }
    }
    if (terminals > 0) {
        const int others = ::poll(fds, count, 0);
        for (nfds_t i = 0; i < count; ++i) {
            if (terminal[i] < 0) continue;
            fds[i].fd = terminal[i];
            fds[i].revents = POLLNVAL;
        }
        return others < 0 ? others : others + terminals;
    }
#endif
    return ::poll(fds, count, timeoutMs);
}

// Whether select can watch a descriptor that poll reported invalid: it is
// open (poll cannot watch some devices) and within select's range.
// Async-signal-safe.
inline bool selectCanWatch(int fd) { return fd >= 0 && fd < FD_SETSIZE && fcntl(fd, F_GETFL) != -1; }

// Waits up to `timeoutMs` for `fd` to take bytes again: false when it never
// will (hung up, in error, closed). Once poll (`poll`, null: the system's)
// has answered "invalid" for an open descriptor, `bySelect` is set and select
// watches it from then on, as the input is watched. An interrupted wait is a
// wait that ended. Async-signal-safe.
inline bool waitWritable(int fd, int timeoutMs, PollFunction poll, bool& bySelect) {
    if (!bySelect) {
        pollfd ready{fd, POLLOUT, 0};
        const int polled = poll != nullptr ? poll(&ready, 1, timeoutMs) : systemPoll(&ready, 1, timeoutMs);
        if (polled <= 0) return true;
        if ((ready.revents & POLLNVAL) == 0 || !selectCanWatch(fd))
            return (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        bySelect = true;
    }
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int selected = ::select(fd + 1, nullptr, &writable, nullptr, &limit);
    return selected >= 0 || errno != EBADF;
}

}  // namespace quellivax::platform::terminal
