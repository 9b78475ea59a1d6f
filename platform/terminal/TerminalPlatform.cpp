// The terminal platform: a cell grid drawn on the tty when the program is
// about to wait, keys decoded from the tty's bytes, the tty's mode given back
// on every way out, and plain byte streams when a side is redirected.
// Besides the renderer's sequences (listed in Renderer.cpp) it sends:
//   BEL     0x07                the bell of a beep, at the end of a frame
#include "platform/terminal/TerminalPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/Native.h"
#include "platform/vt/Cp437.h"
#include "platform/vt/GridScreen.h"
#include "platform/vt/KeyDecoder.h"
#include "platform/vt/Renderer.h"
#include "platform/vt/UsKeyboard.h"

namespace quellivax::platform::terminal {

namespace {

using vt::appendGlyphUtf8;
using vt::feedKeyByte;
using vt::GridScreen;
using vt::KeyDecoder;
using vt::renderGoodbye;
using vt::settleKeyDecoder;
using vt::TerminalView;

// Larger terminals are drawn in their top-left part.
constexpr int MaxColumns = 1024;
constexpr int MaxRows = 1024;

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the signal handlers need to give the terminal back: only plain data,
// read with async-signal-safe calls. One per process.
struct TerminalRestore {
    int inputFd = -1;
    int outputFd = -1;
    bool haveMode = false;
    termios original{};
    termios raw{};
    // The bytes that leave the screen for the shell, double-buffered so that a
    // handler never reads a half-written copy.
    char goodbye[2][64]{};
    std::atomic<int> goodbyeLength[2]{};
    std::atomic<int> goodbyeIndex{-1};
    std::atomic<bool> resized{false};
    std::atomic<bool> continued{false};
    int closePipe[2]{-1, -1};
};
TerminalRestore restoreState;

// Held while a frame is written, so that the close-request thread gives the
// terminal back between frames, not inside an escape sequence.
std::mutex frameWrite;

// The signals whose handlers write to the terminal on the program's thread;
// blocked while a frame is written, for the same reason.
sigset_t handlersThatWrite() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTSTP}) sigaddset(&set, signalNumber);
    return set;
}

void writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= size_t(n);
    }
}

// Async-signal-safe: write and tcsetattr only.
void giveTerminalBack() {
    int index = restoreState.goodbyeIndex.load();
    if (index >= 0 && restoreState.outputFd >= 0)
        writeAll(restoreState.outputFd, restoreState.goodbye[index], size_t(restoreState.goodbyeLength[index].load()));
    if (restoreState.haveMode) tcsetattr(restoreState.inputFd, TCSANOW, &restoreState.original);
}

void takeTerminalAgain() {
    if (restoreState.haveMode) tcsetattr(restoreState.inputFd, TCSANOW, &restoreState.raw);
    restoreState.continued = true;
}

void onResize(int) { restoreState.resized = true; }

void onContinue(int) { takeTerminalAgain(); }

// Ctrl+C and the crash signals: the terminal back, then the default action
// (the handler was installed for one delivery only and without blocking).
void onFatalSignal(int signalNumber) {
    int saved = errno;
    giveTerminalBack();
    raise(signalNumber);
    errno = saved;
}

void installHandler(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

// The signal's default action, unblocked for the calling thread, so that
// raising it now takes effect. Async-signal-safe.
void restoreDefaultAction(int signalNumber) {
    installHandler(signalNumber, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void onSuspend(int) {
    int saved = errno;
    giveTerminalBack();
    restoreDefaultAction(SIGTSTP);
    raise(SIGTSTP);
    // Running again.
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    takeTerminalAgain();
    errno = saved;
}

// Hang-up and termination: the close request goes to a thread of ours.
void onCloseSignal(int signalNumber) {
    int saved = errno;
    uint8_t byte = uint8_t(signalNumber);
    if (restoreState.closePipe[1] >= 0) {
        // A full pipe already holds a request; nothing more to do.
        [[maybe_unused]] ssize_t n = ::write(restoreState.closePipe[1], &byte, 1);
    }
    errno = saved;
}

std::atomic<ControlHandler> controlHandler{nullptr};

void* closeRequestThread(void*) {
    while (true) {
        uint8_t byte = 0;
        ssize_t n = ::read(restoreState.closePipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        if (ControlHandler handler = controlHandler.load()) handler(CtrlCloseEvent);
        // As a console process ends after its close request: terminal back,
        // then the signal's own default action.
        frameWrite.lock();
        giveTerminalBack();
        restoreDefaultAction(byte);
        kill(getpid(), byte);
        raise(byte);
    }
}

void restoreAtExit() { giveTerminalBack(); }

class TerminalPlatform final : public Platform {
public:
    explicit TerminalPlatform(const TerminalOptions& options) : options_(options), origin_(monotonicNs()) {
        // A closed pipe makes writes fail instead of killing the process.
        signal(SIGPIPE, SIG_IGN);
        inputTty_ = isatty(options_.inputFd) == 1;
        const char* term = options_.term;
        bool drivable = term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
        int columns = 0, rows = 0;
        outputTty_ = drivable && isatty(options_.outputFd) == 1 && querySize(columns, rows);
        if (options_.processWide) installProcessHandlers();
        if (inputTty_) enterRawMode();
        if (outputTty_) {
            screen_.resize(columns, rows);
            // The initial clear.
            flush();
        }
    }

    ~TerminalPlatform() override {
        if (outputTty_) {
            flush();
            std::string bytes;
            renderGoodbye(view_.shown, bytes);
            writeAll(options_.outputFd, bytes.data(), bytes.size());
        }
        if (inputTty_ && haveMode_) tcsetattr(options_.inputFd, TCSANOW, &original_);
    }

    bool screenBufferInfo(ScreenBufferInfo& info) override {
        if (!outputTty_) return false;
        pickUpResize();
        screen_.screenBufferInfo(info);
        return true;
    }

    void fillRow(Coord start, int length, uint16_t attribute) override {
        if (outputTty_) screen_.fillRow(start, length, attribute);
    }

    bool writeRow(Coord start, const Cell* cells, int count) override {
        if (!outputTty_) return false;
        screen_.writeRow(start, cells, count);
        return true;
    }

    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) override {
        if (outputTty_) screen_.scrollRect(source, destinationTop, fillAttribute);
    }

    void setCursorPosition(Coord position) override {
        if (outputTty_) screen_.setCursorPosition(position);
    }

    bool cursorVisible(bool& visible) override {
        if (!outputTty_) return false;
        visible = screen_.cursorVisible();
        return true;
    }

    void setCursorVisible(bool visible) override {
        if (outputTty_) screen_.setCursorVisible(visible);
    }

    // The window is the whole terminal; there is nothing to move.
    void setWindow(Rect) override {}

    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override {
        written = 0;
        if (outputTty_) return writeToTerminal(bytes, count, written);
        while (true) {
            ssize_t n = ::write(options_.outputFd, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            written = size_t(n);
            return true;
        }
    }

    void beep(unsigned, unsigned durationMs) override {
        bell_ = outputTty_;
        sleep(durationMs, false);
    }

    bool inputIsConsole() override { return inputTty_; }
    // Signals stay on in the terminal's mode, so Ctrl+C is already handled.
    void enableProcessedInput() override {}

    bool peekInput(InputEvent& event) override {
        if (!nextEvent()) return false;
        event = events_.front();
        return true;
    }

    bool readInput(InputEvent& event) override {
        if (!nextEvent()) return false;
        event = events_.front();
        events_.pop_front();
        return true;
    }

    void setControlHandler(ControlHandler handler, bool install) override {
        if (install) {
            controlHandler = handler;
        } else if (controlHandler.load() == handler) {
            controlHandler = nullptr;
        }
    }

    uint32_t virtualKeyToChar(uint16_t virtualKey) override { return vt::usBaseChar(virtualKey); }

    bool performanceFrequency(int64_t& countsPerSecond) override {
        countsPerSecond = 1000000000;
        return true;
    }
    int64_t performanceCounter() override { return monotonicNs() - origin_; }
    uint32_t tickCount() override { return uint32_t((monotonicNs() - origin_) / 1000000); }

    void sleep(uint32_t ms, bool wakeOnInput) override {
        flush();
        int64_t deadline = monotonicNs() + int64_t(ms) * 1000000;
        bool watchInput = wakeOnInput && inputTty_ && !inputClosed_;
        if (watchInput && !events_.empty()) return;
        while (true) {
            int64_t left = deadline - monotonicNs();
            if (left <= 0) return;
            if (watchInput) {
                pollfd fd{options_.inputFd, POLLIN, 0};
                int n = ::poll(&fd, 1, int((left + 999999) / 1000000));
                if (n > 0) return;
            } else {
                timespec rest{time_t(left / 1000000000), long(left % 1000000000)};
                nanosleep(&rest, nullptr);
            }
            // Interrupted: a resize or a resume shows at once.
            if (restoreState.continued || restoreState.resized) flush();
        }
    }

    int readStdinByte() override {
        if (stdinNext_ == stdinEnd_) {
            // The read may wait for the stream's writer: show the screen first.
            flush();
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
        flush();
        giveTerminalBack();
        restoreState.goodbyeIndex = -1;
        restoreState.haveMode = false;
        std::fflush(nullptr);
        _exit(code);
    }

private:
    bool querySize(int& columns, int& rows) {
        winsize size{};
        if (ioctl(options_.outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
        columns = std::min<int>(size.ws_col, MaxColumns);
        rows = std::min<int>(size.ws_row, MaxRows);
        return true;
    }

    void installProcessHandlers() {
        restoreState.inputFd = options_.inputFd;
        restoreState.outputFd = outputTty_ ? options_.outputFd : -1;
        installHandler(SIGWINCH, onResize, SA_RESTART);
        installHandler(SIGCONT, onContinue, SA_RESTART);
        installHandler(SIGTSTP, onSuspend, SA_RESTART);
        for (int fatal : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            installHandler(fatal, onFatalSignal, int(SA_RESETHAND | SA_NODEFER));
        if (pipe(restoreState.closePipe) == 0) {
            // With a standard stream closed, the pipe would take its number
            // and be read or written as that stream.
            for (int& end : restoreState.closePipe) {
                if (end > 2) continue;
                int moved = fcntl(end, F_DUPFD, 3);
                close(end);
                end = moved;
            }
            fcntl(restoreState.closePipe[1], F_SETFL, O_NONBLOCK);
            fcntl(restoreState.closePipe[0], F_SETFD, FD_CLOEXEC);
            fcntl(restoreState.closePipe[1], F_SETFD, FD_CLOEXEC);
            pthread_t thread;
            if (pthread_create(&thread, nullptr, closeRequestThread, nullptr) == 0) {
                pthread_detach(thread);
                installHandler(SIGHUP, onCloseSignal, SA_RESTART);
                installHandler(SIGTERM, onCloseSignal, SA_RESTART);
            }
        }
        std::atexit(restoreAtExit);
    }

    void enterRawMode() {
        if (tcgetattr(options_.inputFd, &original_) != 0) return;
        haveMode_ = true;
        termios raw = original_;
        // Bytes as typed, no echo; ISIG stays so Ctrl+C and Ctrl+Z keep working.
        // CR stays CR (Enter) and LF stays LF (Ctrl+Enter); Ctrl+S and Ctrl+Q are keys.
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
        raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(options_.inputFd, TCSANOW, &raw);
        if (options_.processWide) {
            restoreState.original = original_;
            restoreState.raw = raw;
            restoreState.haveMode = true;
        }
    }

    void pickUpResize() {
        if (!options_.processWide) {
            // Without a handler of ours, ask every time.
            int columns = 0, rows = 0;
            if (querySize(columns, rows) && (columns != screen_.columns() || rows != screen_.rows()))
                applySize(columns, rows);
            return;
        }
        if (!restoreState.resized.exchange(false)) return;
        int columns = 0, rows = 0;
        if (querySize(columns, rows)) applySize(columns, rows);
        view_.valid = false;
    }

    void applySize(int columns, int rows) {
        screen_.resize(columns, rows);
        view_.valid = false;
    }

    // Produce, then perform: one write for the whole frame.
    void flush() {
        if (!outputTty_) return;
        pickUpResize();
        if (restoreState.continued.exchange(false)) view_.valid = false;
        frame_.clear();
        screen_.renderFrame(view_, frame_);
        if (bell_) frame_ += '\a';
        bell_ = false;
        // Nothing to send is the common case: the editor looks every 25 ms.
        if (frame_.empty()) return;
        sigset_t blocked = handlersThatWrite(), previous;
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        {
            std::lock_guard<std::mutex> hold(frameWrite);
            writeAll(options_.outputFd, frame_.data(), frame_.size());
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        updateGoodbye();
    }

    void updateGoodbye() {
        if (!options_.processWide) return;
        std::string bytes;
        renderGoodbye(view_.shown, bytes);
        int next = restoreState.goodbyeIndex.load() == 0 ? 1 : 0;
        size_t length = std::min(bytes.size(), sizeof restoreState.goodbye[next]);
        std::memcpy(restoreState.goodbye[next], bytes.data(), length);
        restoreState.goodbyeLength[next] = int(length);
        restoreState.goodbyeIndex = next;
    }

    // Raw bytes on a driven terminal (the output layer only sends them when it
    // sees no usable window): glyphs, with the line ends kept.
    bool writeToTerminal(const uint8_t* bytes, size_t count, size_t& written) {
        flush();
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] == '\r' || bytes[i] == '\n') {
                text += char(bytes[i]);
            } else {
                appendGlyphUtf8(text, bytes[i]);
            }
        }
        writeAll(options_.outputFd, text.data(), text.size());
        view_.valid = false;
        written = count;
        return true;
    }

    // Reads what the terminal has sent so far, never waiting.
    void readPending() {
        if (!inputTty_ || inputClosed_) return;
        while (true) {
            pollfd fd{options_.inputFd, POLLIN, 0};
            int ready = ::poll(&fd, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            uint8_t bytes[256];
            ssize_t n = ::read(options_.inputFd, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The terminal has hung up: no key can come any more, so it is
                // the close request that a hang-up signal would bring.
                inputClosed_ = true;
                if (options_.processWide) onCloseSignal(SIGHUP);
                break;
            }
            int64_t now = nowMs();
            for (ssize_t i = 0; i < n; ++i) feedKeyByte(decoder_, bytes[i], now, keys_);
            if (size_t(n) < sizeof bytes) break;
        }
        settleKeyDecoder(decoder_, nowMs(), keys_);
        for (const KeyEvent& key : keys_) {
            InputEvent event;
            event.key = key;
            events_.push_back(event);
        }
        keys_.clear();
    }

    bool nextEvent() {
        if (events_.empty()) readPending();
        if (!events_.empty()) return true;
        // Nothing pending: the program is about to wait.
        flush();
        return false;
    }

    int64_t nowMs() const { return (monotonicNs() - origin_) / 1000000; }

    TerminalOptions options_;
    int64_t origin_;
    bool inputTty_ = false;
    bool outputTty_ = false;
    bool inputClosed_ = false;
    bool haveMode_ = false;
    termios original_{};
    GridScreen screen_;
    TerminalView view_;
    std::string frame_;
    bool bell_ = false;
    KeyDecoder decoder_;
    std::vector<KeyEvent> keys_;
    std::deque<InputEvent> events_;
    uint8_t stdinBuffer_[4096]{};
    size_t stdinNext_ = 0;
    size_t stdinEnd_ = 0;
};

}  // namespace

Platform* openTerminalPlatform(const TerminalOptions& options) { return new TerminalPlatform(options); }

void closeTerminalPlatform(Platform* platform) { delete platform; }

}  // namespace quellivax::platform::terminal

namespace quellivax::platform {

Platform* openNativePlatform() {
    terminal::TerminalOptions options;
    options.term = std::getenv("TERM");
    return terminal::openTerminalPlatform(options);
}

}  // namespace quellivax::platform
