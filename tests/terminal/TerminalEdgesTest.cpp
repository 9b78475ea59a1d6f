// The terminal at its edges. Once a closing signal (an interrupt, a hang-up,
// a termination) has begun the process's end, nothing takes the terminal
// again: not a continue, not a resize, not a frame; the release bytes it
// writes are those of the last frame sent; and the game ends by the signal
// with the terminal given back, whatever signals come with it and whenever.
// And a terminal resized without pause loses nothing of the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Pty.h"
#include "console/output/Output.h"
#include "platform/terminal/TerminalPlatform.h"
#include "platform/terminal/TerminalSignals.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::terminal {
namespace {

using Clock = std::chrono::steady_clock;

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

// The platform on the test's terminal, with a record of the test's (null:
// the process's own, which answers its signals).
TerminalOptions optionsFor(const Tty& tty, TerminalSignals* signals) {
    TerminalOptions options;
    options.inputFd = options.outputFd = tty.slave;
    options.term = "xterm-256color";
    options.signals = signals;
    return options;
}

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
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty, &signals)));
    Platform& terminal = environment.platform();
    put(terminal, 0, 3, "HI");
    terminal.setCursorVisible(false);
    testing::sleepFor(terminal, 0, false);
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
    testing::sleepFor(terminal, 0, false);
    InputEvent event;
    terminal.peekInput(event);
    EXPECT_EQ(vt::spelledOut(tty.read()), "") << "drawn after the release bytes";
    EXPECT_TRUE(tty.modeFromBefore());
    EXPECT_TRUE(releasedLast(tty.written)) << vt::spelledOut(tty.written);
    EXPECT_NE(released.find("\x1b[?25h"), std::string::npos);
}

// The program's frame: each write sends `Marked` on, then a signal whose
// handler writes to the terminal comes while the rest of it is written, as
// the terminal takes it; it is answered once the frame is out, like every
// signal whose handler writes.
constexpr std::string_view Marked = "LAST";
int signalInFrame = SIGINT;
ssize_t writeThenSignal(int fd, const void* bytes, size_t count) {
    const ssize_t n = ::write(fd, bytes, count);
    if (std::string_view(static_cast<const char*>(bytes), count).find(Marked) != std::string_view::npos)
        raise(signalInFrame);
    return n;
}

// The release bytes a signal that comes during a frame writes are those of
// the frame just sent, not of the one before, which would leave the shell's
// prompt over the screen: an interrupt, a termination (answered on the
// close-request thread), and a suspend, which stops the game then.
TEST(ClosingSignals, ASignalDuringAFrameReleasesBelowThatFrame) {
    for (int signalNumber : {SIGINT, SIGTERM, SIGTSTP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Tty tty;
        signalInFrame = signalNumber;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(10);
            testing::startAsFromAShell();
            // A group of its own: one orphaned, as the test's may be, discards a stop.
            setpgid(0, 0);
            TerminalOptions options = optionsFor(tty, nullptr);
            options.writeBytes = writeThenSignal;
            testing::TestEnvironment environment(openTerminalPlatform(options));
            Platform& terminal = environment.platform();
            put(terminal, 0, 0, "FIRST");
            testing::sleepFor(terminal, 0, false);
            put(terminal, 0, 10, Marked);
            testing::sleepFor(terminal, 0, false);
            // A close request ends the process once answered; this one waits for it.
            if (signalNumber == SIGTERM) pause();
            _exit(0);
        }
        int status = 0;
        while (waitpid(pid, &status, WNOHANG | WUNTRACED) == 0) {
            tty.read();
            poll(nullptr, 0, 5);
        }
        tty.read();
        if (WIFSTOPPED(status)) {
            EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
        }
        EXPECT_TRUE(tty.modeFromBefore());
        vt::VtEmulator shown(Columns, Rows);
        shown.feed(tty.written);
        EXPECT_EQ(shown.screen(), "FIRST\n\n\n\n\n\n\n\n\n\nLAST\n");
        EXPECT_EQ(shown.cursorY(), 11) << vt::spelledOut(tty.written);
        EXPECT_EQ(shown.cursorX(), 0);
    }
}

// The program draws (clears, lines that scroll, bytes at the cursor) while
// another thread resizes its terminal 200 times a second: to one cell, one
// row, one column, no size at all, past the grid's limit and to sizes of
// every kind. Nothing breaks, and once the terminal is 80x25 again it shows
// the screen a console of 80x25 shows after the same calls.
TEST(ResizeStorm, ATerminalResized200TimesASecondLosesNoCell) {
    using namespace console::output;
    constexpr int Steps = 200;
    auto draw = [](int step) {
        if (step % 60 == 0) clearScreen();
        printText("STEP " + std::to_string(step), PrintEnd::NextZone);
        printText("OF THE STORM", PrintEnd::NewLine);
        if (step % 7 == 0) writeRaw("? " + std::string(size_t(step % 5), 'x'));
    };
    std::string expected;
    {
        testing::MemoryConsole console(Columns, Rows);
        testing::TestEnvironment environment(console);
        clearScreen();
        for (int step = 0; step < Steps; ++step) draw(step);
        expected = console.screen();
    }
    Tty tty;
    SignalsOfATest signals;
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty, &signals)));
    Platform& terminal = environment.platform();
    // The region the layer prints in is fixed at its first clear, at 80x25.
    clearScreen();
    auto resize = [&](int columns, int rows) {
        winsize size{};
        size.ws_col = uint16_t(columns);
        size.ws_row = uint16_t(rows);
        ioctl(tty.master, TIOCSWINSZ, &size);
        signals.noteResized();
    };
    std::atomic<bool> drawing{true};
    int resizes = 0;
    std::thread storm([&] {
        std::mt19937 random(200);
        const std::pair<int, int> edges[] = {{1, 1}, {80, 1}, {1, 25}, {0, 0}, {1500, 1100}, {2, 2}};
        while (drawing) {
            const auto [columns, rows] = resizes % 3 == 0 ? edges[size_t(resizes / 3) % std::size(edges)]
                                                          : std::pair{1 + int(random() % 120), 1 + int(random() % 40)};
            resize(columns, rows);
            ++resizes;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (int step = 0; step < Steps; ++step) {
        draw(step);
        testing::sleepFor(terminal, 5, false);
        tty.read();
    }
    drawing = false;
    storm.join();
    EXPECT_GT(resizes, 100);
    resize(Columns, Rows);
    testing::sleepFor(terminal, 0, false);
    // The frame after a resize draws the whole screen anew.
    const std::string last = tty.read();
    const size_t repaint = last.rfind("\x1b[H\x1b[J");
    ASSERT_NE(repaint, std::string::npos) << vt::spelledOut(last);
    vt::VtEmulator shown(Columns, Rows);
    shown.feed(last.substr(repaint));
    EXPECT_TRUE(shown.faults().empty()) << shown.faults().front();
    EXPECT_EQ(shown.screen(), expected);
}

#ifdef QUELLIVAX_GAME_BINARY
void spinFor(std::chrono::microseconds time) {
    const Clock::time_point until = Clock::now() + time;
    while (Clock::now() < until) {}
}

// The game on a terminal of its own, in a process group of its own (so
// that a stop stops it).
struct Game {
    Tty tty;
    pid_t pid = -1;

    bool start() {
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            setpgid(0, 0);
            testing::startAsFromAShell();
            for (int fd : {0, 1, 2}) dup2(tty.slave, fd);
            setenv("TERM", "xterm-256color", 1);
            execl(QUELLIVAX_GAME_BINARY, QUELLIVAX_GAME_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }
    bool readUntil(std::string_view text, std::chrono::seconds limit) {
        const Clock::time_point until = Clock::now() + limit;
        while (tty.written.find(text) == std::string::npos && Clock::now() < until) {
            pollfd fd{tty.master, POLLIN, 0};
            poll(&fd, 1, 20);
            tty.read();
        }
        return tty.written.find(text) != std::string::npos;
    }
    // The wait status once it has ended (continued whenever it is seen
    // stopped), or -1 after `limit`.
    int end(std::chrono::seconds limit) {
        const Clock::time_point until = Clock::now() + limit;
        int status = 0;
        // Each stop is reported here once (the test is the parent), so each is continued.
        for (pid_t seen;
             (seen = waitpid(pid, &status, WNOHANG | WUNTRACED)) == 0 || (seen == pid && WIFSTOPPED(status));) {
            if (seen == pid) kill(pid, SIGCONT);
            if (Clock::now() > until) return -1;
            tty.read();
            poll(nullptr, 0, 5);
        }
        pid = -1;
        tty.read();
        return status;
    }
    ~Game() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A closing signal and a continue close together, in every order, at random
// phases of the game (a prompt's wait, a tick's beep, drawing or wait), on
// the game itself: every run ends by the closing signal with the mode from
// before and the release bytes last. The sanitizer stage runs it on the
// ThreadSanitizer build too, whose runtime acts on a signal raised in a
// handler late; the counts are printed for its log.
TEST(ClosingSignals, AStormOfClosingSignalsAndContinuesAlwaysGivesTheTerminalBack) {
    constexpr int Runs = 120;
    const int closingSignals[] = {SIGINT, SIGHUP, SIGTERM};
    enum Order { ClosingThenContinue, StopClosingContinue, ContinueThenClosing };
    // The phases differ from run to run of the test; the seed says which were met.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int runs = 0, lostTerminals = 0, otherStatuses = 0, drawnAfterRelease = 0;
    const Clock::time_point began = Clock::now();
    for (int run = 0; run < Runs; ++run) {
        const int closing = closingSignals[random() % 3];
        const auto order = Order(random() % 3);
        const bool running = random() % 2 == 0;
        SCOPED_TRACE("run " + std::to_string(run) + ", " + strsignal(closing) + ", order " + std::to_string(order) +
                     (running ? ", the factory running" : ", at the prompt"));
        Game game;
        ASSERT_TRUE(game.start());
        ASSERT_TRUE(game.readUntil("INPUT SPEED (1-5)", std::chrono::seconds(20))) << game.tty.written;
        ASSERT_TRUE(game.tty.raw());
        if (running) {
            ASSERT_EQ(write(game.tty.master, "1\rs\r", 4), 4);
        }
        spinFor(std::chrono::microseconds(random() % (running ? 400000 : 20000)));
        // Back to back as often as a little apart: the continue meets the
        // closing at every point of its way.
        const auto gap = [&random] { return std::chrono::microseconds(random() % (random() % 2 == 0 ? 50 : 3000)); };
        switch (order) {
            case ClosingThenContinue:
                kill(game.pid, closing);
                spinFor(gap());
                kill(game.pid, SIGCONT);
                break;
            case StopClosingContinue:
                kill(game.pid, SIGTSTP);
                spinFor(gap());
                kill(game.pid, closing);
                spinFor(gap());
                kill(game.pid, SIGCONT);
                break;
            case ContinueThenClosing:
                kill(game.pid, SIGCONT);
                spinFor(gap());
                kill(game.pid, closing);
                break;
        }
        const int status = game.end(std::chrono::seconds(10));
        ASSERT_NE(status, -1) << "the game was still there 10 s after the signals";
        ++runs;
        if (!game.tty.modeFromBefore()) {
            ++lostTerminals;
            ADD_FAILURE() << "the terminal was left in another mode: " << game.tty.modes() << "; the game wrote:\n"
                          << vt::spelledOut(game.tty.written);
        }
        if (!WIFSIGNALED(status) || WTERMSIG(status) != closing) {
            ++otherStatuses;
            ADD_FAILURE() << "wait status " << status << "; the game wrote:\n" << vt::spelledOut(game.tty.written);
        }
        if (!releasedLast(game.tty.written)) {
            ++drawnAfterRelease;
            ADD_FAILURE() << "the release bytes did not come last:\n" << vt::spelledOut(game.tty.written);
        }
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    std::cout << "closing storm: " << runs << " runs, " << lostTerminals << " lost terminals, " << otherStatuses
              << " other statuses, " << drawnAfterRelease << " not released last, in " << took.count() << " ms\n";
}
#endif

}  // namespace
}  // namespace quellivax::platform::terminal
