// The terminal at its edges. Once a closing signal (an interrupt, a hang-up,
// a termination) has begun the process's end, nothing takes the terminal
// again: not a continue, not a resize, not a frame; and the release bytes it
// writes are those of the last frame sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Pty.h"
#include "platform/terminal/TerminalPlatform.h"
#include "platform/terminal/TerminalSignals.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::terminal {
namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;

// A pseudo-terminal of Columns x Rows, the mode it had before anyone took it,
// and everything written to it.
struct Tty {
    int master = -1;
    int slave = -1;
    termios before{};
    std::string written;

    Tty() {
        winsize size{};
        size.ws_col = Columns;
        size.ws_row = Rows;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty failed";
        fcntl(master, F_SETFL, O_NONBLOCK);
        tcgetattr(slave, &before);
    }
    ~Tty() {
        close(master);
        close(slave);
    }
    // What was written since the last call (and kept in `written`).
    std::string read() {
        std::string bytes;
        char piece[4096];
        ssize_t n;
        while ((n = ::read(master, piece, sizeof piece)) > 0) bytes.append(piece, size_t(n));
        written += bytes;
        return bytes;
    }
    bool modeFromBefore() const {
        termios now{};
        tcgetattr(slave, &now);
        return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag;
    }
    // The mode's flags now and before, for a message.
    std::string modes() const {
        termios now{};
        tcgetattr(slave, &now);
        char text[160];
        std::snprintf(text, sizeof text, "lflag %#x iflag %#x oflag %#x, before %#x %#x %#x", unsigned(now.c_lflag),
                      unsigned(now.c_iflag), unsigned(now.c_oflag), unsigned(before.c_lflag), unsigned(before.c_iflag),
                      unsigned(before.c_oflag));
        return text;
    }
    bool raw() const {
        termios now{};
        return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
    }
};

// Whether the release bytes came last: the cursor shown at the start of a
// row below everything drawn.
bool releasedLast(const std::string& bytes) {
    vt::VtEmulator terminal(Columns, Rows);
    terminal.feed(bytes);
    int rows = 0;
    for (char c : terminal.screen()) rows += c == '\n' ? 1 : 0;
    return terminal.cursorVisible() && terminal.cursorX() == 0 && terminal.cursorY() >= rows;
}

void put(Platform& terminal, int16_t x, int16_t y, std::string_view text) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back({uint8_t(c), 7});
    terminal.writeRow({x, y}, cells.data(), int(cells.size()));
}

// A test's record, which drives what the process's handlers do on it.
class SignalsOfATest final : public TerminalSignals {
public:
    void closingSignal() { beginClosing(); }
    void continueSignal() { takeTerminalAgain(); }
};

// The handlers in that order, closing then continue: the continue leaves the
// terminal given back, and a resize and cells changed afterwards, while the
// process goes on to its end, draw nothing after the release bytes.
TEST(ClosingSignals, NeitherAContinueNorAResizeTakesTheTerminalOnceClosingBegan) {
    Tty tty;
    SignalsOfATest signals;
    TerminalOptions options;
    options.inputFd = options.outputFd = tty.slave;
    options.term = "xterm-256color";
    options.signals = &signals;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform& terminal = environment.platform();
    put(terminal, 0, 3, "HI");
    terminal.setCursorVisible(false);
    terminal.sleep(0, false);
    ASSERT_TRUE(tty.raw());

    signals.closingSignal();
    EXPECT_TRUE(tty.modeFromBefore());
    signals.continueSignal();
    EXPECT_TRUE(tty.modeFromBefore()) << "the continue took the terminal again";
    const std::string released = tty.read();

    winsize size{};
    size.ws_col = 40;
    size.ws_row = 10;
    ioctl(tty.master, TIOCSWINSZ, &size);
    signals.noteResized();
    put(terminal, 0, 5, "LATE");
    terminal.sleep(0, false);
    InputEvent event;
    terminal.peekInput(event);
    EXPECT_EQ(vt::spelledOut(tty.read()), "") << "drawn after the release bytes";
    EXPECT_TRUE(tty.modeFromBefore());
    EXPECT_TRUE(releasedLast(tty.written)) << vt::spelledOut(tty.written);
    EXPECT_NE(released.find("\x1b[?25h"), std::string::npos);
}

// The program's frame: each write sends `Marked` on, then an interrupt comes
// while the rest of it is written, as the terminal takes it; it is blocked
// until the frame is out, like every signal whose handler writes.
constexpr std::string_view Marked = "LAST";
ssize_t writeThenInterrupt(int fd, const void* bytes, size_t count) {
    const ssize_t n = ::write(fd, bytes, count);
    if (std::string_view(static_cast<const char*>(bytes), count).find(Marked) != std::string_view::npos) raise(SIGINT);
    return n;
}

// The release bytes an interrupt writes are those of the frame just sent, not
// of the one before, which would leave the shell's prompt over the screen.
TEST(ClosingSignals, AnInterruptDuringAFrameReleasesBelowThatFrame) {
    Tty tty;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(10);
        TerminalOptions options;
        options.inputFd = options.outputFd = tty.slave;
        options.term = "xterm-256color";
        options.writeBytes = writeThenInterrupt;
        testing::TestEnvironment environment(openTerminalPlatform(options));
        Platform& terminal = environment.platform();
        put(terminal, 0, 0, "FIRST");
        terminal.sleep(0, false);
        put(terminal, 0, 10, Marked);
        terminal.sleep(0, false);
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        tty.read();
        poll(nullptr, 0, 5);
    }
    tty.read();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_TRUE(tty.modeFromBefore());
    vt::VtEmulator shown(Columns, Rows);
    shown.feed(tty.written);
    EXPECT_EQ(shown.screen(), "FIRST\n\n\n\n\n\n\n\n\n\nLAST\n");
    EXPECT_EQ(shown.cursorY(), 11) << vt::spelledOut(tty.written);
    EXPECT_EQ(shown.cursorX(), 0);
}

}  // namespace
}  // namespace quellivax::platform::terminal
