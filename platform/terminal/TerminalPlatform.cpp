// The terminal platform: standard streams as plain bytes when they are not a
// terminal, the process clock, sleeping and the end of the process.
#include "platform/terminal/TerminalPlatform.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Native.h"
#include "platform/UsKeyboard.h"

namespace quellivax::platform::terminal {

namespace {

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class TerminalPlatform final : public Platform {
public:
    explicit TerminalPlatform(const TerminalOptions& options) : options_(options), origin_(monotonicNs()) {
        // A closed pipe makes writes fail instead of killing the process.
        if (options_.processWide) signal(SIGPIPE, SIG_IGN);
        inputTty_ = isatty(options_.inputFd) == 1;
    }

    bool screenBufferInfo(ScreenBufferInfo&) override { return false; }
    void fillRow(Coord, int, uint16_t) override {}
    bool writeRow(Coord, const Cell*, int) override { return false; }
    void scrollRect(Rect, int16_t, uint16_t) override {}
    void setCursorPosition(Coord) override {}
    bool cursorVisible(bool&) override { return false; }
    void setCursorVisible(bool) override {}
    void setWindow(Rect) override {}

    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override {
        written = 0;
        while (true) {
            ssize_t n = ::write(options_.outputFd, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            written = size_t(n);
            return true;
        }
    }

    void beep(unsigned, unsigned durationMs) override { sleep(durationMs, false); }

    bool inputIsConsole() override { return inputTty_; }
    void enableProcessedInput() override {}
    bool peekInput(InputEvent&) override { return false; }
    bool readInput(InputEvent&) override { return false; }
    void setControlHandler(ControlHandler, bool) override {}
    uint32_t virtualKeyToChar(uint16_t virtualKey) override { return usBaseChar(virtualKey); }

    bool performanceFrequency(int64_t& countsPerSecond) override {
        countsPerSecond = 1000000000;
        return true;
    }
    int64_t performanceCounter() override { return monotonicNs() - origin_; }
    uint32_t tickCount() override { return uint32_t((monotonicNs() - origin_) / 1000000); }

    void sleep(uint32_t ms, bool) override {
        timespec rest{time_t(ms / 1000), long(ms % 1000) * 1000000};
        while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
        }
    }

    int readStdinByte() override {
        if (stdinNext_ == stdinEnd_) {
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
        std::fflush(nullptr);
        _exit(code);
    }

private:
    TerminalOptions options_;
    int64_t origin_;
    bool inputTty_ = false;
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
