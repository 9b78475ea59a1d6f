// What the signals of a process need to know of the terminal it took, and
// what they tell the terminal platform: the mode found and the mode set, the
// release bytes (those that leave the screen to the shell), where a wake goes;
// and whether the terminal was resized, the process continued after a stop,
// or an exit signal is being handled. The platform records here as it goes,
// so that every way out (a normal end, a signal, a crash) gives the terminal
// back from this record alone. The process's own record (processSignals)
// answers the signals; a test makes one of its own, which no signal reaches,
// and tells it of a resize itself. Everything a signal handler calls here is
// async-signal-safe.
#pragma once

#include <poll.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <signal.h>
#include <string_view>

namespace quellivax::platform::terminal {

class TerminalSignals {
public:
    TerminalSignals() = default;
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;
    virtual ~TerminalSignals() = default;

    // The terminal modes to give back and to take again, of the input's terminal.
    void noteModes(int inputFd, const termios& original, const termios& raw);
    // The descriptor the release bytes go to (-1: none).
    void noteOutput(int outputFd);
    // The bytes that leave the screen to the shell, as of the last frame.
    void noteRelease(std::string_view bytes);
    // Where a resize or a resume writes a byte, so that a program blocked in a
    // wait draws the screen anew at once (-1: nowhere).
    void noteWakePipe(int writeFd);
    // How the release bytes wait for a slow terminal: the platform's poll,
    // into which a test puts faults (null: the system's).
    void notePoll(int (*poll)(pollfd* fds, nfds_t count, int timeoutMs));

    // The terminal was resized: the platform reads its size again before the
    // next frame or the next query of the screen's size.
    void noteResized();
    // What happened since the platform last asked: the terminal was resized,
    // or the process was stopped and continued (so the screen must be drawn
    // anew).
    bool takeResized();
    bool takeContinued();
    // An exit signal is being handled: a frame stops waiting for the terminal.
    bool closing() const { return closing_; }

    // The terminal back: the release bytes, written without waiting long for
    // a terminal that has stopped reading, and the mode from before.
    void giveTerminalBack();
    // After the end of the game has given the terminal back: nothing is given
    // back a second time, by a signal or at exit.
    void forgetTerminal();

    // Taken while a frame is written, so that a close request gives the
    // terminal back between frames, not inside an escape sequence.
    std::timed_mutex& frameLock() { return frameWrite_; }
    // A frame is being written, on the program's thread: until frameEnds, a
    // signal whose handler writes to the terminal (signalsThatWrite) is noted
    // and answered once the frame is out, so that its release bytes never
    // land inside the frame. (Noted, not blocked: a frame costs no system
    // call for it.)
    void frameBegins() { framing_ = true; }
    // The frame is out: the signals that came meanwhile are answered now, and
    // the first that ends or stops the program does so here.
    void frameEnds();

    // The terminal's input is gone, so no key can come any more: the close
    // request that a hang-up signal would bring. The process's own record
    // answers it as the hang-up does, and the process ends; a test's own
    // record has no process to end.
    virtual void requestClose() {}

protected:
    // For a handler of a signal that writes to the terminal: true when a
    // frame is being written, and the signal is noted for frameEnds.
    bool deferToFrame(int signalNumber);
    // Wakes a program blocked in a wait.
    void wakeProgram();
    // A closing signal has begun the process's end: the terminal back, and
    // from now on nothing takes it again.
    void beginClosing();
    // The mode set, again, after a stop; the screen is drawn anew. Once the
    // process is closing, nothing.
    void takeTerminalAgain();

    // What the handlers read: plain data and lock-free atomics only.
    int inputFd_ = -1;
    std::atomic<int> outputFd_{-1};
    std::atomic<bool> haveMode_{false};
    termios original_{};
    termios raw_{};
    // The release bytes, double-buffered so that a handler never reads a
    // half-written copy.
    char release_[2][64]{};
    std::atomic<int> releaseLength_[2]{};
    std::atomic<int> releaseIndex_{-1};
    std::atomic<int> wakeFd_{-1};
    std::atomic<int (*)(pollfd*, nfds_t, int)> poll_{nullptr};
    std::atomic<bool> resized_{false};
    std::atomic<bool> continued_{false};
    std::atomic<bool> closing_{false};
    // A continue is taking the terminal again.
    std::atomic<bool> taking_{false};
    // A frame is being written, and the signals noted meanwhile, a bit each.
    std::atomic<bool> framing_{false};
    std::atomic<uint32_t> deferred_{0};
    std::timed_mutex frameWrite_;
};

// The process's own record: its signal handlers are installed and the
// close-request thread started at the first call. Without the thread (no
// memory for its stack, no descriptor for its pipe) hang-up and termination
// give the terminal back and end the process in their handler, without a
// close request.
TerminalSignals& processSignals();
// Whether the close-request thread runs (false before processSignals or when
// it could not be had).
bool closeThreadRuns();

// The signals whose handlers write to the terminal: while a frame is
// written, they are answered at its end (TerminalSignals::frameBegins).
sigset_t signalsThatWrite();

// A descriptor numbered above the standard streams (a new one would take the
// number of a closed standard stream and be read or written as that stream);
// `fd` itself when it already is, -1 when it cannot be moved.
int aboveStandardStreams(int fd);

}  // namespace quellivax::platform::terminal
