// The seam on a POSIX terminal: the grid drawn on the tty in frames when the
// program is about to wait, keys decoded from the tty's bytes, and plain byte
// streams when a side is redirected. The frames, the keys and the grid half
// of the seam are the VT console's (platform/vt/VtConsole.h, which lists what
// it sends besides the renderer's sequences); here are the tty's modes,
// descriptors and waits. The record that gives the terminal back on every way
// out, and the process's signals, are TerminalSignals.
#include "platform/terminal/TerminalPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "SystemPoll.h"
#include "platform/vt/Renderer.h"
#include "platform/vt/VtConsole.h"

namespace quellivax::platform::terminal {

namespace {

using vt::renderRelease;

// Larger terminals are drawn in their top-left part.
constexpr int MaxColumns = 1024;
constexpr int MaxRows = 1024;
// A check of the input that does not wait reads at most this much; the
// kernel keeps the rest, so that a flood of input is taken at the program's
// pace. (Waits read a flood chunk after chunk: under 10 MB/s of it the game
// spends about a fifth of a CPU, mostly decoding.)
constexpr size_t InputChunk = 1024;
// Waits read the input as it comes, so that each byte is decoded by the time
// it was there to read, up to this many events ahead of the program; beyond
// them the kernel holds the bytes, and a flood of keys costs no memory.
constexpr size_t MaxEventsAhead = 2048;
// A wait's poll that found no input to read is the look after it while the
// clock has not moved on by more than this, so that the look after a wait
// does not ask the terminal again what its poll has just been told.
constexpr int64_t FreshLookNs = 1000000;
// A wait's poll that input or a wake ends reports it when the program gets
// to run again, which may be a little after it came: this much of that delay
// is not held against the last test of a wait that input ends only early on,
// so that a key that came by then is found as a poll that ended there found it.
constexpr int64_t WakeLatencyNs = 1000000;
// A wait whose poll keeps failing (not merely interrupted) sleeps this long
// at most before it tries again, rather than trying again at once.
constexpr int64_t FailedPollNapMs = 1000;
// A write gives up when the terminal takes no byte for this long; the next
// frame then draws the whole screen.
constexpr int64_t WriteStallMs = 1000;
// While a write waits for the terminal, it asks this often whether the
// process is ending.
constexpr int WriteWaitSliceMs = 100;

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The mask of the thread's waits: the one it had when the platform was
// opened, without the signals the process answers. A wait never has those
// blocked, whatever mask the thread was left with: a sanitizer's runtime has
// been seen to leave every signal blocked after a storm of them, and a
// closing signal must still end the game.
sigset_t waitMask() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signalNumber : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH})
        sigdelset(&mask, signalNumber);
    return mask;
}

timespec durationOf(int64_t ms) { return timespec{time_t(ms / 1000), long(ms % 1000) * 1000000}; }

int pollAnswering(pollfd* fds, nfds_t count, int timeoutMs, const sigset_t& mask) {
#ifdef QUELLIVAX_HAVE_PPOLL
    const timespec limit = durationOf(timeoutMs);
    return ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit, &mask);
#else
    // Without ppoll: unblocked first, so that what is pending is answered now.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    return systemPoll(fds, count, timeoutMs);
#endif
}

// Writes one byte that ends a poll on the pipe's other end.
void nudge(int fd) {
    char byte = 'w';
    if (fd >= 0) {
        // A full pipe already holds a byte that ends the poll.
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
}

bool sameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) && first.st_rdev == second.st_rdev;
}

// A descriptor of our own for the terminal, non-blocking, so that no write
// waits without bound on a terminal that has stopped reading, while the
// descriptor the process shares with the shell keeps its flags. -1 when the
// terminal cannot be opened again by its name.
int openOwnOutput(int fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    int own = aboveStandardStreams(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (own >= 0 && !sameTerminal(fd, own)) {
        close(own);
        return -1;
    }
    return own;
}

class TerminalPlatform final : public vt::VtConsole {
public:
    explicit TerminalPlatform(const TerminalOptions& options)
        : options_(options), signals_(options.signals != nullptr ? *options.signals : processSignals()),
          writeBytes_(options.writeBytes ? options.writeBytes : ::write), waitMask_(waitMask()),
          clockNs_(options.clockNs ? options.clockNs : monotonicNs), origin_(clockNs_()) {
        // A closed pipe makes writes fail instead of killing the process.
        signal(SIGPIPE, SIG_IGN);
        openWakePipe();
        inputTty_ = isatty(options_.inputFd) == 1;
        outputTty_ = isatty(options_.outputFd) == 1;
        const char* term = options_.term;
        bool addressable = term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
        int columns = 0, rows = 0;
        setDrawn(addressable && outputTty_ && querySize(columns, rows));
        if (outputTty_) ownOutput_ = openOwnOutput(options_.outputFd);
        terminalFd_ = ownOutput_ >= 0 ? ownOutput_ : options_.outputFd;
        signals_.noteOutput(drawn() ? terminalFd_ : -1);
        signals_.notePoll(options_.poll);
        signals_.noteWakePipe(wakePipe_[1]);
        if (inputTty_) enterRawMode();
        if (drawn()) {
            // Where the output's post-processing stays on (the input is
            // another terminal, or none), the renderer counts the CR it adds.
            termios output{};
            const bool lineFeedReturns = tcgetattr(options_.outputFd, &output) == 0 && (output.c_oflag & OPOST) != 0 &&
                                         (output.c_oflag & ONLCR) != 0;
            openScreen(columns, rows, lineFeedReturns);
        }
    }

    // As at the end of the process: the last frame, then the terminal back.
    ~TerminalPlatform() override {
        present();
        restoreTerminal();
        if (ownOutput_ >= 0) close(ownOutput_);
        closeWakePipe();
    }

    // On a terminal, glyphs (VtConsole's); elsewhere the bytes unchanged.
    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override {
        if (outputTty_) return VtConsole::writeStdout(bytes, count, written);
        written = 0;
        while (true) {
            ssize_t n = writeBytes_(options_.outputFd, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            written = size_t(n);
            return true;
        }
    }

    // The bell is the tone: it goes out with the frame that the wait for the
    // beep's length sends first.
    void beep(unsigned, unsigned) override {
        if (drawn()) {
            ringBell();
        } else if (outputTty_) {
            writeToTerminal("\a");
        }
    }

    bool inputIsConsole() override { return inputTty_; }
    // Signals stay on in the terminal's mode, so Ctrl+C is already handled.
    void enableProcessedInput() override {}

    bool performanceFrequency(int64_t& countsPerSecond) override {
        countsPerSecond = 1000000000;
        return true;
    }
    int64_t performanceCounter() override { return clockNs_() - origin_; }
    uint32_t tickCount() override { return uint32_t((clockNs_() - origin_) / 1000000); }

    bool wait(int64_t deadline, int64_t inputEndsBy) override {
        return waitUntil(onMonotonic(deadline), onMonotonic(inputEndsBy));
    }

    void wake() override {
        wakeGiven_ = true;
        nudge(wakePipe_[1]);
    }

    int readStdinByte() override {
        if (stdinNext_ == stdinEnd_) {
            // The read may wait for the stream's writer: show the screen first.
            present();
            ssize_t n;
            do n = ::read(options_.inputFd, stdinBuffer_, sizeof stdinBuffer_);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return -1;
            stdinNext_ = 0;
            stdinEnd_ = size_t(n);
        }
        return stdinBuffer_[stdinNext_++];
    }

    [[noreturn]] void exitProcess(int code) override {
        present();
        restoreTerminal();
        std::fflush(nullptr);
        _exit(code);
    }

protected:
    void pumpInput() override { readPending(); }

    void beforeFrame() override {
        pickUpResize();
        if (signals_.takeContinued()) view().valid = false;
    }

    bool sendFrame(const std::string& frame) override {
        release_.clear();
        renderRelease(view(), release_);
        return writeToTerminal(frame, release_);
    }

    bool sendText(const std::string& text) override { return writeToTerminal(text); }

    void updateScreenSize() override { pickUpResize(); }

private:
    bool querySize(int& columns, int& rows) {
        winsize size{};
        if (ioctl(options_.outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
        columns = std::min<int>(size.ws_col, MaxColumns);
        rows = std::min<int>(size.ws_row, MaxRows);
        return true;
    }

    void enterRawMode() {
        termios original{};
        if (tcgetattr(options_.inputFd, &original) != 0) return;
        termios raw = original;
        // Bytes as typed, no echo; ISIG stays so Ctrl+C and Ctrl+Z keep working.
        // CR stays CR (Enter) and LF stays LF (Ctrl+Enter); Ctrl+S and Ctrl+Q are keys.
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
        raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON));
        // A frame's bytes reach the terminal as the renderer counted them:
        // CR and LF each move the cursor one way, and nothing is added.
        if (drawn() && sameTerminal(options_.inputFd, options_.outputFd)) raw.c_oflag &= tcflag_t(~OPOST);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(options_.inputFd, TCSANOW, &raw);
        signals_.noteModes(options_.inputFd, original, raw);
    }

    // The release bytes and the mode from before, once.
    void restoreTerminal() {
        signals_.giveTerminalBack();
        signals_.forgetTerminal();
        setDrawn(false);
    }

    // A resize since the last frame: the screen takes the terminal's size, and
    // the terminal is drawn anew (its content may have moved or gone).
    void pickUpResize() {
        if (!signals_.takeResized()) return;
        int columns = 0, rows = 0;
        if (querySize(columns, rows)) screen().resize(columns, rows);
        view().valid = false;
    }

    // Writes to the terminal, waiting for it when it is slow: false when it
    // took not all of the bytes (an error, or no byte taken for
    // WriteStallMs, or the process ending before or while it waits). Once
    // all are written, `release` becomes the release bytes.
    bool writeToTerminal(std::string_view bytes, std::string_view release = {}) {
        const int64_t stallNs = WriteStallMs * 1000000;
        size_t done = 0;
        signals_.frameBegins();
        {
            std::lock_guard<std::timed_mutex> frame(signals_.frameLock());
            // Once a closing signal has given the terminal back, nothing
            // follows the release bytes.
            const bool ending = signals_.closing();
            int64_t lastProgress = clockNs_();
            while (!ending && done < bytes.size()) {
                ssize_t n = writeBytes_(terminalFd_, bytes.data() + done, bytes.size() - done);
                if (n > 0) {
                    done += size_t(n);
                    lastProgress = clockNs_();
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
                if (signals_.closing() || clockNs_() - lastProgress >= stallNs) break;
                // While it waits, the signals may end or stop the program; their
                // release bytes then land inside this frame, which only a
                // terminal that stopped reading could show.
                signals_.frameEnds();
                const bool open = waitWritable(terminalFd_, WriteWaitSliceMs, options_.poll, outputBySelect_);
                signals_.frameBegins();
                // A terminal that is gone takes nothing more.
                if (!open) break;
            }
            // Before the signals are answered: one that gave the terminal back
            // with the release bytes of the frame before would leave the
            // shell's cursor inside this one.
            if (done == bytes.size() && !release.empty()) signals_.noteRelease(release);
        }
        signals_.frameEnds();
        return done == bytes.size();
    }

    // What a poll or a select found ready.
    struct Ready {
        bool input = false;  // readable, hung up or in error: the read tells which
        bool wake = false;
        bool inputLooked = false;  // the input was watched and the wait for it answered
    };

    bool inputWatched() const { return inputTty_ && !inputClosed_; }

    // Waits until `deadlineNs` while keeping the screen up to date: the input
    // is read as it comes, and what waits for more bytes settles on time (a
    // lone Esc). An input event found pending, or a wake, by `inputEndsByNs`
    // ends it early (true); by then means when the poll that found it woke.
    bool waitUntil(int64_t deadlineNs, int64_t inputEndsByNs) {
        inputEmptyAtNs_ = -1;
        int64_t lookedAtNs = clockNs_();
        while (true) {
            // Interrupted, woken or fed: a resize or a resume shows at once.
            present();
            if (lookedAtNs <= inputEndsByNs && (!events().empty() || wakeGiven_.exchange(false))) return true;
            const int64_t leftNs = deadlineNs - clockNs_();
            if (leftNs <= 0) return false;
            int timeoutMs =
                deadlineNs == NoDeadline ? -1 : int(std::min<int64_t>((leftNs + 999999) / 1000000, INT_MAX));
            const bool heldBack = inputWatched() && events().size() >= MaxEventsAhead;
            const bool watchInput = inputWatched() && !heldBack;
            if (std::optional<int64_t> due = keys().settlesAtMs(); due && watchInput) {
                int dueMs = int(std::clamp<int64_t>(*due - nowMs(), 0, INT_MAX));
                timeoutMs = timeoutMs < 0 ? dueMs : std::min(timeoutMs, dueMs);
            }
            const int64_t pollFromNs = clockNs_();
            Ready ready = waitReady(true, watchInput, timeoutMs);
            const int64_t polledNs = clockNs_();
            lookedAtNs = ready.input || ready.wake ? std::max(pollFromNs, polledNs - WakeLatencyNs) : polledNs;
            inputEmptyAtNs_ = ready.inputLooked && !ready.input ? polledNs : -1;
            if (ready.wake) drainWakePipe();
            if (ready.input) {
                readChunk();
            } else if (!heldBack) {
                // Nothing to read now, so nothing came since the last read.
                keys().settle(nowMs());
            }
        }
    }

    // Polls the wake pipe and the input (either may be left out) for up to
    // `timeoutMs` (-1: no limit).
    Ready waitReady(bool wakePipe, bool input, int timeoutMs) {
        if (input && inputBySelect_) return selectReady(wakePipe, timeoutMs);
        pollfd fds[2];
        nfds_t count = 0;
        int wakeAt = -1, inputAt = -1;
        if (wakePipe && wakePipe_[0] >= 0 && !wakePipeBroken_) {
            fds[count] = {wakePipe_[0], POLLIN, 0};
            wakeAt = int(count++);
        }
        if (input) {
            fds[count] = {options_.inputFd, POLLIN, 0};
            inputAt = int(count++);
        }
        Ready ready;
        const int polled = options_.poll != nullptr ? options_.poll(fds, count, timeoutMs)
                                                    : pollAnswering(fds, count, timeoutMs, waitMask_);
        if (polled < 0) {
            if (errno != EINTR) napAfterFailure(timeoutMs);
            return ready;
        }
        ready.inputLooked = inputAt >= 0;
        if (wakeAt >= 0 && fds[wakeAt].revents != 0) {
            if ((fds[wakeAt].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                // Never seen; polled again it would be ready again at once.
                wakePipeBroken_ = true;
            } else {
                ready.wake = true;
            }
        }
        if (inputAt >= 0 && fds[inputAt].revents != 0) {
            if ((fds[inputAt].revents & POLLNVAL) != 0) {
                // Looked at again at once, so that this look or wait finds
                // what is there, as the next ones will.
                inputNotPollable();
                if (inputBySelect_) return selectReady(wakePipe, timeoutMs);
                ready.inputLooked = false;
            } else {
                ready.input = true;
            }
        }
        return ready;
    }

    // The same by select, for a terminal that poll cannot watch.
    Ready selectReady(bool wakePipe, int timeoutMs) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(options_.inputFd, &readable);
        int highest = options_.inputFd;
        const int wakeFd =
            wakePipe && wakePipe_[0] >= 0 && !wakePipeBroken_ && wakePipe_[0] < FD_SETSIZE ? wakePipe_[0] : -1;
        if (wakeFd >= 0) {
            FD_SET(wakeFd, &readable);
            highest = std::max(highest, wakeFd);
        }
        const timespec limit = durationOf(timeoutMs);
        Ready ready;
        if (pselect(highest + 1, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &limit, &waitMask_) < 0) {
            if (errno == EBADF) {
                inputGone();
            } else if (errno != EINTR) {
                napAfterFailure(timeoutMs);
            }
            return ready;
        }
        ready.input = FD_ISSET(options_.inputFd, &readable) != 0;
        ready.wake = wakeFd >= 0 && FD_ISSET(wakeFd, &readable) != 0;
        ready.inputLooked = true;
        return ready;
    }

    // Poll reported the input invalid: a descriptor that is still open is one
    // poll cannot watch (macOS polls no terminal device), which select can.
    void inputNotPollable() {
        if (selectCanWatch(options_.inputFd)) {
            inputBySelect_ = true;
        } else {
            inputGone();
        }
    }

    // The terminal's input is gone: no key can come any more, so it is the
    // close request that a hang-up signal would bring.
    void inputGone() {
        inputClosed_ = true;
        signals_.requestClose();
    }

    void napAfterFailure(int timeoutMs) {
        const timespec nap =
            durationOf(timeoutMs < 0 ? FailedPollNapMs : std::min<int64_t>(timeoutMs, FailedPollNapMs));
        nanosleep(&nap, nullptr);
    }

    // Reads one chunk of what the terminal has sent; the poll said it is there.
    void readChunk() {
        uint8_t bytes[InputChunk];
        ssize_t n;
        do n = ::read(options_.inputFd, bytes, sizeof bytes);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            inputGone();
            return;
        }
        keys().feedFound(bytes, size_t(n), nowMs());
    }

    // Reads what the terminal has sent, at most one chunk, never waiting.
    // Right after a wait whose poll found nothing to read, that poll was the look.
    void readPending() {
        const bool lookedJustNow = inputEmptyAtNs_ >= 0 && clockNs_() - inputEmptyAtNs_ < FreshLookNs;
        inputEmptyAtNs_ = -1;
        if (inputWatched() && !lookedJustNow && waitReady(false, true, 0).input) {
            readChunk();
        } else {
            keys().settle(nowMs());
        }
    }

    void openWakePipe() {
        if (pipe(wakePipe_) != 0) {
            wakePipe_[0] = wakePipe_[1] = -1;
            return;
        }
        for (int& end : wakePipe_) {
            end = aboveStandardStreams(end);
            if (end >= 0) {
                fcntl(end, F_SETFL, O_NONBLOCK);
                fcntl(end, F_SETFD, FD_CLOEXEC);
            }
        }
        if (wakePipe_[0] < 0 || wakePipe_[1] < 0) closeWakePipe();
    }

    void closeWakePipe() {
        signals_.noteWakePipe(-1);
        for (int& end : wakePipe_) {
            if (end >= 0) close(end);
            end = -1;
        }
    }

    void drainWakePipe() {
        char bytes[64];
        while (::read(wakePipe_[0], bytes, sizeof bytes) > 0) {}
    }

    int64_t nowMs() const { return (clockNs_() - origin_) / 1000000; }
    // A moment of the performance counter (the clock of the waits) on the
    // monotonic clock.
    int64_t onMonotonic(int64_t moment) const {
        return moment == NoDeadline || moment == NoInputEnds ? moment : moment + origin_;
    }

    TerminalOptions options_;
    TerminalSignals& signals_;
    ssize_t (*writeBytes_)(int, const void*, size_t);
    const sigset_t waitMask_;
    int64_t (*clockNs_)();  // the monotonic clock, in nanoseconds
    int64_t origin_;
    bool inputTty_ = false;
    bool outputTty_ = false;
    int ownOutput_ = -1;
    int terminalFd_ = -1;  // where frames go: our own descriptor, or the process's
    bool inputClosed_ = false;
    bool inputBySelect_ = false;   // poll cannot watch the input; select does
    bool outputBySelect_ = false;  // nor the terminal written to
    // Ends a wait at once; written by a wake, a resize or a resume.
    int wakePipe_[2]{-1, -1};
    bool wakePipeBroken_ = false;  // poll reported it in error: not polled again
    std::atomic<bool> wakeGiven_{false};
    // When the last wait's poll found no input to read (-1: it found some, or
    // the look after it has been made).
    int64_t inputEmptyAtNs_ = -1;
    std::string release_;
    uint8_t stdinBuffer_[4096]{};
    size_t stdinNext_ = 0;
    size_t stdinEnd_ = 0;
};

}  // namespace

std::unique_ptr<Platform> openTerminalPlatform(const TerminalOptions& options) {
    return std::make_unique<TerminalPlatform>(options);
}

bool closeRequestsAnswered() { return closeThreadRuns(); }

}  // namespace quellivax::platform::terminal
