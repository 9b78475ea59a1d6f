// Pseudo-terminals and pipes for the terminal tests, every descriptor closed
// on exec: a program a test starts holds only what it is given (its standard
// streams), so that it sees the hang-up when the test's end of the terminal
// goes, however the test ends, an interrupted run included.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif

namespace quellivax::testing {

// In a child a test starts: the signals the game answers at their defaults,
// as an interactive shell starts it. The game keeps a signal its parent left
// ignored, and a runner started in the background of a script (which ignores
// SIGINT and SIGQUIT) must not make a test of those signals pass or fail.
inline void startAsFromAShell() {
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP}) signal(signalNumber, SIG_DFL);
}

inline void closeOnExec(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// A pseudo-terminal of the given size, its master non-blocking; false when
// none could be had.
inline bool openTestPty(int& master, int& slave, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
    closeOnExec(master);
    closeOnExec(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

// pipe(), both ends closed on exec.
inline bool openTestPipe(int ends[2]) {
    if (pipe(ends) != 0) return false;
    closeOnExec(ends[0]);
    closeOnExec(ends[1]);
    return true;
}

}  // namespace quellivax::testing
