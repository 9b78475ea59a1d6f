// The terminal platform on a pseudo-terminal and on pipes: the output layer
// draws the same screen on it as on the in-memory console, keys come through
// the decoder, redirected streams pass bytes unchanged, and the tty's mode is
// given back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Deadline.h"
#include "Pty.h"
#include "VirtualTime.h"
#include "console/input/Keyboard.h"
#include "console/output/Output.h"
#include "platform/PcKeyboard.h"
#include "platform/cells/Cp437.h"
#include "platform/terminal/TerminalPlatform.h"
#include "platform/vt/KeyDecoder.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"
#include "tests/vt/VtEmulator.h"

// GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_A_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UNDER_A_SANITIZER 1
#endif
#endif
#ifndef UNDER_A_SANITIZER
#define UNDER_A_SANITIZER 0
#endif

namespace quellivax::platform::terminal {
namespace {

using cells::cp437Glyph;
using console::output::PrintEnd;
using vt::utf8;
using vt::VtEmulator;
namespace vk = platform::vk;

// Every test here is over well within a minute, even under a sanitizer; the
// runner's timeout is twice that.
[[maybe_unused]] const bool deadlinesRegistered = testing::DeadlineForEveryTest::registerFor(std::chrono::seconds(60));

// What the tests' terminals record and hear: no signal reaches it, so a test
// that resizes its terminal says so, as SIGWINCH tells the process's own.
TerminalSignals testSignals;

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    PseudoTerminal(int columns, int rows) {
        if (!testing::openTestPty(master, slave, columns, rows)) ADD_FAILURE() << "openpty failed";
    }
    ~PseudoTerminal() {
        close(master);
        close(slave);
    }
    void resize(int columns, int rows) const {
        winsize size{};
        size.ws_col = uint16_t(columns);
        size.ws_row = uint16_t(rows);
        ioctl(master, TIOCSWINSZ, &size);
        testSignals.noteResized();
    }
    // What the platform wrote so far.
    std::string drain() const {
        std::string bytes;
        char buffer[65536];
        while (true) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0) break;
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
        }
        return bytes;
    }
    void type(std::string_view bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Types `bytes` when called: a deadline's rescue of a wait for a key.
    std::function<void()> typist(std::string bytes) const {
        return [fd = master, bytes] { [[maybe_unused]] ssize_t n = write(fd, bytes.data(), bytes.size()); };
    }
};

TerminalOptions optionsFor(int inputFd, int outputFd, const char* term = "xterm-256color") {
    TerminalOptions options;
    options.inputFd = inputFd;
    options.outputFd = outputFd;
    options.term = term;
    options.signals = &testSignals;
    return options;
}

// The terminal's options in virtual time (VirtualTime.h).
TerminalOptions virtualOptionsFor(const PseudoTerminal& tty) {
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.poll = testing::virtualtime::poll;
    options.clockNs = testing::virtualtime::clockNs;
    testing::virtualtime::clear();
    return options;
}

// The in-memory console's window as glyphs, in the emulator's format.
std::string memoryScreen(const testing::MemoryConsole& console, char32_t mark) {
    std::vector<std::string> lines;
    for (int y = console.window().top; y <= console.window().bottom; ++y) {
        std::string line;
        for (int x = 0; x < console.width(); ++x) {
            bool cursorHere = mark != 0 && console.visible() && console.cursor().x == x && console.cursor().y == y;
            line += utf8(cursorHere ? mark : cp437Glyph(console.cell(x, y).ch));
        }
        lines.push_back(line);
    }
    return testing::trimmedRows(std::move(lines));
}

// Runs `calls` through the output layer on the in-memory console and on the
// terminal platform over a pseudo-terminal, and gives both screens. With
// `inputFromPipe` the keyboard is no terminal, so the output's own
// post-processing stays on and turns each LF into CR LF.
std::pair<std::string, std::string> bothScreens(int columns, int rows, const std::function<void()>& calls,
                                                bool inputFromPipe = false) {
    std::string expected;
    {
        testing::MemoryConsole console(columns, rows);
        testing::TestEnvironment environment(console);
        calls();
        expected = memoryScreen(console, U'_');
    }
    PseudoTerminal tty(columns, rows);
    int input[2] = {-1, -1};
    if (inputFromPipe && !testing::openTestPipe(input)) ADD_FAILURE() << "pipe failed";
    testing::TestEnvironment environment(
        openTerminalPlatform(optionsFor(inputFromPipe ? input[0] : tty.slave, tty.slave)));
    Platform* terminal = &environment.platform();
    calls();
    testing::sleepFor(*terminal, 0, false);  // about to wait: the screen is brought up to date
    VtEmulator vt(columns, rows, inputFromPipe);
    vt.feed(tty.drain());
    environment.close();
    for (int end : input)
        if (end >= 0) close(end);
    EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
    return {expected, vt.screen(U'_')};
}

TEST(TerminalPlatform, TheOutputLayerDrawsTheSameScreenAsOnTheMemoryConsole) {
    using namespace console::output;
    const struct {
        const char* name;
        int columns, rows;
        std::function<void()> calls;
    } cases[] = {
        {"zones and numbers", 80, 25,
         [] {
             clearScreen();
             printText("SPEED: ", PrintEnd::Stay);
             printNumber(3, PrintEnd::NewLine);
             printText("ROBOT", PrintEnd::NextZone);
             printText("OK", PrintEnd::NextZone);
             printNumber(-800, PrintEnd::NextZone);
             printNumber(45.1f, PrintEnd::NewLine);
             printText("? ", PrintEnd::Stay);
         }},
        {"scrolling past the bottom", 20, 5,
         [] {
             clearScreen();
             for (int i = 0; i < 9; ++i) printText("line " + std::to_string(i), PrintEnd::NewLine);
             printText("last", PrintEnd::Stay);
         }},
        {"the bottom-right cell and a wrapped row", 10, 3,
         [] {
             clearScreen();
             printText("0123456789abc", PrintEnd::NewLine);
             printText("xxxxxxxxxx", PrintEnd::Stay);
         }},
        {"editing with raw writes and the cursor", 30, 6,
         [] {
             clearScreen();
             printText("? ", PrintEnd::Stay);
             writeRaw("abc");
             locateCursor(1, 4, -1);
             writeRaw("X");
             locateCursor(0, 0, 0);
             locateCursor(3, 5, 1);
             writeRaw("\ttab\bB");
         }},
        {"control and high bytes as glyphs", 40, 4,
         [] {
             clearScreen();
             std::string bytes;
             for (int b = 0; b < 256; b += 7)
                 if (b != 7 && b != 8 && b != 9 && b != 10 && b != 13) bytes += char(b);
             printText(bytes, PrintEnd::NewLine);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool inputFromPipe : {false, true}) {
            SCOPED_TRACE(inputFromPipe ? "input from a pipe" : "input from the terminal");
            auto [expected, shown] = bothScreens(c.columns, c.rows, c.calls, inputFromPipe);
            EXPECT_EQ(shown, expected);
        }
    }
}

// The terminal's writes with faults while `faultsOn`: every fifth call
// refused for now (EAGAIN), every seventh failing (EIO), at most seven bytes
// taken by each of the others.
std::atomic<bool> faultsOn{false};
std::atomic<int> faultyCalls{0};

ssize_t faultyWrite(int fd, const void* bytes, size_t count) {
    if (!faultsOn) return ::write(fd, bytes, count);
    int call = ++faultyCalls;
    if (call % 5 == 0) {
        errno = EAGAIN;
        return -1;
    }
    if (call % 7 == 0) {
        errno = EIO;
        return -1;
    }
    return ::write(fd, bytes, std::min<size_t>(count, 7));
}

// Whatever part of a frame the terminal took, the frame after the faults
// leaves it showing the grid: a frame not taken whole is not counted as shown.
TEST(TerminalPlatform, AFrameTheTerminalDidNotTakeWholeIsDrawnAgain) {
    using namespace console::output;
    auto step = [](int n) {
        if (n % 4 == 0) clearScreen();
        printText("step " + std::to_string(n) + " of the frames", PrintEnd::NewLine);
        writeRaw("xyz");
        locateCursor(0, n % 20 + 1, n % 3 == 0 ? 0 : 1);
    };
    constexpr int Steps = 30;
    std::string expected;
    {
        testing::MemoryConsole console(40, 8);
        testing::TestEnvironment environment(console);
        for (int n = 0; n < Steps; ++n) step(n);
        expected = memoryScreen(console, U'_');
    }
    PseudoTerminal tty(40, 8);
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.writeBytes = faultyWrite;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform* terminal = &environment.platform();
    VtEmulator vt(40, 8);
    vt.feed(tty.drain());
    faultsOn = true;
    for (int n = 0; n < Steps; ++n) {
        step(n);
        testing::sleepFor(*terminal, 0, false);
        vt.feed(tty.drain());
    }
    faultsOn = false;
    testing::sleepFor(*terminal, 0, false);
    vt.feed(tty.drain());
    environment.close();
    EXPECT_GT(faultyCalls.load(), 7) << "the faults were met";
    EXPECT_EQ(vt.screen(U'_'), expected);
}

TEST(TerminalPlatform, KeysTypedOnTheTerminalArriveAsKeyEvents) {
    PseudoTerminal tty(80, 25);
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave)));
    Platform* terminal = &environment.platform();
    ASSERT_TRUE(terminal->inputIsConsole());
    InputEvent event;
    EXPECT_FALSE(terminal->peekInput(event));

    // Ctrl+S and Ctrl+Q are keys, not the terminal's flow control.
    tty.type("s\x13\x11\x1b[A\r");
    // The sleep that waits for input ends as soon as the bytes are there.
    auto start = std::chrono::steady_clock::now();
    testing::sleepFor(*terminal, 5000, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    std::vector<console::input::KeyCode> codes;
    testing::Deadline deadline("the typed keys to run out");
    while (terminal->peekInput(event)) {
        InputEvent taken;
        ASSERT_TRUE(terminal->readInput(taken));
        EXPECT_EQ(taken.key.virtualKey, event.key.virtualKey);
        if (taken.key.keyDown) codes.push_back(console::input::translateKeyEvent(taken.key));
    }
    EXPECT_EQ(codes, (std::vector<console::input::KeyCode>{'s', 0x13, 0x11, console::input::keys::Up,
                                                           console::input::keys::Enter}));
}

// Bytes that decode to no key wake the platform's sleep, but the one-second
// wait keeps its length; a key typed under the same noise still ends it. In
// virtual time: the noise every 5 ms.
TEST(TerminalPlatform, BytesThatGiveNoKeyDoNotShortenTheWait) {
    namespace virtualtime = testing::virtualtime;
    PseudoTerminal tty(80, 25);
    testing::TestEnvironment environment(openTerminalPlatform(virtualOptionsFor(tty)));
    // A character outside code page 437, focus reports, a stray continuation byte.
    const std::string_view bytes[] = {"\xe2\x82\xac", "\x1b[I", "\x80", "\x1b[O"};
    for (int i = 0; i * 5 <= 2100; ++i)
        virtualtime::typeAfter(i * 5, tty.master, tty.slave, std::string(i == 201 ? "k" : bytes[i % std::size(bytes)]));
    int64_t start = virtualtime::nowMs();
    console::input::sleepSeconds(1);
    const int64_t quiet = virtualtime::nowMs() - start;
    std::string polled = console::input::pollKey();

    start = virtualtime::nowMs();
    console::input::sleepSeconds(1);
    const int64_t withKey = virtualtime::nowMs() - start;
    virtualtime::clear();
    EXPECT_GE(quiet, 1000);
    EXPECT_EQ(polled, "");
    EXPECT_LT(withKey, 1000);
    EXPECT_EQ(console::input::pollKey(), "k");
}

TEST(TerminalPlatform, RandomInputAndAHungUpTerminalNeitherCrashNorHang) {
    auto tty = std::make_unique<PseudoTerminal>(80, 25);
    int slave = dup(tty->slave);  // outlives the other end
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(slave, slave)));
    Platform* terminal = &environment.platform();
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 3000; ++i) noise += char(random() % 4 == 0 ? 0x1b : random());
    tty->type(noise);
    InputEvent event;
    int events = 0;
    {
        testing::Deadline deadline("the keys of the random input to run out");
        while (terminal->readInput(event)) ++events;
    }
    EXPECT_GT(events, 0);

    // The other end goes away: reads fail, and waiting for a key still returns.
    tty.reset();
    EXPECT_FALSE(terminal->peekInput(event));
    auto start = std::chrono::steady_clock::now();
    testing::sleepFor(*terminal, 20, true);
    testing::sleepFor(*terminal, 20, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    environment.close();
    close(slave);
}

TEST(TerminalPlatform, TheTerminalModeIsGivenBack) {
    PseudoTerminal tty(80, 25);
    termios before{};
    ASSERT_EQ(tcgetattr(tty.slave, &before), 0);
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave)));
    termios during{};
    tcgetattr(tty.slave, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl+C and Ctrl+Z must keep working";
    EXPECT_EQ(during.c_iflag & ICRNL, 0u) << "Enter must stay CR";
    EXPECT_EQ(during.c_oflag & OPOST, 0u) << "a frame must reach the terminal as it was sent";
    environment.close();
    termios after{};
    tcgetattr(tty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The tty's output post-processing in each of its states: on with LF made
// CR LF, on without it, off. With the keyboard on the same terminal the
// platform turns it off itself; with the keyboard elsewhere it stays as it
// was, and the renderer counts on what it does to each LF.
TEST(TerminalPlatform, EachStateOfTheOutputsPostProcessingShowsTheSameScreen) {
    using namespace console::output;
    auto calls = [] {
        clearScreen();
        for (int i = 0; i < 7; ++i) printText("line " + std::to_string(i), PrintEnd::NewLine);
        printText("ROBOT", PrintEnd::NextZone);
        printText("OK", PrintEnd::Stay);
        locateCursor(2, 3, 1);
        writeRaw("x");
    };
    std::string expected;
    {
        testing::MemoryConsole console(20, 6);
        testing::TestEnvironment environment(console);
        calls();
        expected = memoryScreen(console, U'_');
    }
    const struct {
        const char* what;
        tcflag_t outputFlags;
    } states[] = {{"OPOST and ONLCR", OPOST | ONLCR}, {"OPOST without ONLCR", OPOST}, {"no OPOST", 0}};
    for (const auto& state : states) {
        for (bool keyboardElsewhere : {false, true}) {
            SCOPED_TRACE(std::string(state.what) +
                         (keyboardElsewhere ? ", the keyboard a pipe" : ", the keyboard the terminal"));
            PseudoTerminal tty(20, 6);
            termios mode{};
            ASSERT_EQ(tcgetattr(tty.slave, &mode), 0);
            mode.c_oflag = (mode.c_oflag & ~tcflag_t(OPOST | ONLCR | OCRNL | ONLRET | ONOCR)) | state.outputFlags;
            ASSERT_EQ(tcsetattr(tty.slave, TCSANOW, &mode), 0);
            int input[2] = {-1, -1};
            if (keyboardElsewhere) {
                ASSERT_TRUE(testing::openTestPipe(input));
            }
            testing::TestEnvironment environment(
                openTerminalPlatform(optionsFor(keyboardElsewhere ? input[0] : tty.slave, tty.slave)));
            calls();
            testing::sleepFor(environment.platform(), 0, false);
            const bool lineFeedReturns = keyboardElsewhere && state.outputFlags == (OPOST | ONLCR);
            VtEmulator vt(20, 6, lineFeedReturns);
            vt.feed(tty.drain());
            environment.close();
            for (int end : input)
                if (end >= 0) close(end);
            EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
            EXPECT_EQ(vt.screen(U'_'), expected);
        }
    }
}

// TERM in each of its states: unset, empty or "dumb" give a terminal with no
// cursor addressing, drawn as no console; any other name, known or not, is
// drawn with the sequences every terminal has.
TEST(TerminalPlatform, TheTerminalTypeInEachStateDecidesWhetherItIsDrawn) {
    const struct {
        const char* term;
        bool drawn;
    } cases[] = {{nullptr, false}, {"", false},     {"dumb", false},           {"xterm-256color", true},
                 {"linux", true},  {"vt100", true}, {"no-such-terminal", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term == nullptr ? "unset" : c.term[0] == '\0' ? "empty" : c.term);
        PseudoTerminal tty(20, 5);
        testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave, c.term)));
        ScreenBufferInfo info;
        EXPECT_EQ(environment.platform().screenBufferInfo(info), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(info.size.x, 20);
        }
    }
}

int closeReportFd = -1;

bool reportClose(uint32_t type) {
    char byte = char('0' + type);
    [[maybe_unused]] ssize_t n = write(closeReportFd, &byte, 1);
    return true;
}

// A child process that plays on a pseudo-terminal of its own with the
// process's own signals, as the game does, and reports through a pipe; the
// parent keeps the terminal's mode from before the child took it.
struct Child {
    PseudoTerminal tty{80, 25};
    termios before{};
    int report[2]{-1, -1};
    pid_t pid = -1;

    // In the child: `prepare` (limits, a process group of its own), then the
    // platform, on `adjust`'s options, with the close-request handler
    // reporting, then `play`, which never returns. `lifetime` seconds bound a
    // broken test.
    void start(
        unsigned lifetime, const std::function<void(Platform&)>& play, const std::function<void()>& prepare = [] {},
        const std::function<void(TerminalOptions&)>& adjust = [](TerminalOptions&) {}) {
        ASSERT_EQ(tcgetattr(tty.slave, &before), 0);
        ASSERT_TRUE(testing::openTestPipe(report));
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid != 0) {
            close(report[1]);
            report[1] = -1;
            return;
        }
        alarm(lifetime);
        // The child holds the terminal's slave end only: once the test is
        // gone, so is the master, and the child's input ends.
        close(tty.master);
        close(report[0]);
        closeReportFd = report[1];
        testing::startAsFromAShell();
        prepare();
        TerminalOptions options = optionsFor(tty.slave, tty.slave);
        options.signals = nullptr;
        adjust(options);
        testing::TestEnvironment environment(openTerminalPlatform(options));
        Platform* terminal = &environment.platform();
        terminal->setControlHandler(reportClose, true);
        play(*terminal);
        _exit(0);
    }

    // The end of the child: its wait status.
    int wait() {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        return status;
    }

    // Everything the child reported, once it has ended.
    std::string reported() {
        std::string text;
        char byte;
        while (read(report[0], &byte, 1) == 1) text += byte;
        return text;
    }

    termios mode() const {
        termios now{};
        tcgetattr(tty.slave, &now);
        return now;
    }

    void expectModeFromBefore() const {
        termios now = mode();
        EXPECT_EQ(now.c_lflag, before.c_lflag);
        EXPECT_EQ(now.c_iflag, before.c_iflag);
        EXPECT_EQ(now.c_oflag, before.c_oflag);
    }

    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int end : report)
            if (end >= 0) close(end);
    }
};

bool endedBy(int status, int signalNumber) { return WIFSIGNALED(status) && WTERMSIG(status) == signalNumber; }

TEST(TerminalPlatform, SignalsEndTheProcessWithTheTerminalGivenBack) {
    const struct {
        int signalNumber;
        const char* handlerCalls;  // what the close-request handler saw
    } cases[] = {{SIGTERM, "2"}, {SIGHUP, "2"}, {SIGINT, ""}, {SIGSEGV, ""}, {SIGABRT, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signalNumber));
        Child child;
        child.start(5, [&c](Platform& terminal) {
            terminal.setCursorVisible(false);
            testing::sleepFor(terminal, 0, false);
            raise(c.signalNumber);
            while (true) testing::sleepFor(terminal, 100, false);
        });
        EXPECT_TRUE(endedBy(child.wait(), c.signalNumber)) << "the process did not end by the signal";
        EXPECT_EQ(child.reported(), c.handlerCalls);
        child.expectModeFromBefore();
        EXPECT_NE(child.tty.drain().rfind("\x1b[?25h"), std::string::npos) << "the cursor was left hidden";
    }
}

// A signal the parent left ignored (nohup, a shell's background job, a
// runner without job control) stays ignored: raised at the game, it neither
// ends nor stops it.
TEST(TerminalPlatform, ASignalTheParentIgnoredLeavesTheGamePlaying) {
    for (int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Child child;
        child.start(
            5,
            [signalNumber](Platform& terminal) {
                raise(signalNumber);
                testing::sleepFor(terminal, 0, false);
                // A hang-up or a termination is answered on another thread,
                // which may not have run yet: the handler in place tells.
                struct sigaction now {};
                sigaction(signalNumber, nullptr, &now);
                char playing = now.sa_handler == SIG_IGN ? 'p' : 'h';
                [[maybe_unused]] ssize_t n = write(closeReportFd, &playing, 1);
            },
            [signalNumber] { signal(signalNumber, SIG_IGN); });
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
        if (WIFSTOPPED(status)) {
            ADD_FAILURE() << "the game stopped";
            continue;  // the child's end kills it
        }
        child.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status)) : "exit status");
        EXPECT_EQ(child.reported(), "p");
    }
}

// The system's poll, which tells the test the first time the platform waits
// for the terminal to take bytes.
int pollSayingItWaitsToWrite(pollfd* fds, nfds_t count, int timeoutMs) {
    static bool told = false;
    for (nfds_t i = 0; i < count && !told; ++i) {
        char waiting = 'w';
        if ((fds[i].events & POLLOUT) != 0) told = write(closeReportFd, &waiting, 1) == 1;
    }
    return ::poll(fds, count, timeoutMs);
}

// A terminal that has stopped reading (a stalled link, Scroll Lock): the
// frames fill its buffer and wait for it, and yet each exit signal gives the
// mode back and ends the process at once, by that signal.
TEST(TerminalPlatform, ExitSignalsEndTheProcessWhenTheTerminalStoppedReading) {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Child child;
        child.start(
            20,
            [](Platform& terminal) {
                // Frame after frame of new cells: far more than the terminal holds.
                std::vector<Cell> row(80);
                for (uint8_t n = 0;; ++n) {
                    for (int16_t y = 0; y < 25; ++y) {
                        for (size_t x = 0; x < row.size(); ++x) row[x] = {uint8_t('A' + (n + x + size_t(y)) % 26), 7};
                        terminal.writeRow({0, y}, row.data(), int(row.size()));
                    }
                    // A wait that looks at the input, as the game's do: a child
                    // whose test is gone sees the terminal's end there.
                    testing::sleepFor(terminal, 1, false);
                }
            },
            [] {}, [](TerminalOptions& options) { options.poll = pollSayingItWaitsToWrite; });
        // Nobody reads the terminal: the child fills it, and then waits on it.
        char waiting = 0;
        ASSERT_EQ(read(child.report[0], &waiting, 1), 1) << "the child never waited for the terminal";
        auto sent = std::chrono::steady_clock::now();
        kill(child.pid, signalNumber);
        int status = 0;
        pid_t gone = 0;
        while ((gone = waitpid(child.pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto took = std::chrono::steady_clock::now() - sent;
        ASSERT_EQ(gone, child.pid) << "the process was still there 5 s after the signal";
        child.pid = -1;
        EXPECT_TRUE(endedBy(status, signalNumber)) << "status " << status;
        EXPECT_LT(took, std::chrono::seconds(2));
        child.expectModeFromBefore();
    }
}

// A terminal that takes nothing, and a clock that stands still, so that the
// frame waits for it without end; the first refusal says so to the test.
ssize_t refusingWrite(int, const void*, size_t) {
    static bool told = false;
    char waiting = 'w';
    if (!told) told = write(closeReportFd, &waiting, 1) == 1;
    errno = EAGAIN;
    return -1;
}
int64_t stoppedClock() { return int64_t(1) << 40; }

// However long a frame would wait for the terminal, an interrupt or a quit
// that comes meanwhile ends the game at once, with the mode given back.
TEST(TerminalPlatform, AnExitSignalEndsTheGameWhileAFrameWaitsWithoutEnd) {
    for (int signalNumber : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Child child;
        child.start(
            20,
            [](Platform& terminal) {
                Cell cells[] = {{'H', 7}, {'I', 7}};
                terminal.writeRow({0, 3}, cells, 2);
                while (true) testing::sleepFor(terminal, 1, false);
            },
            [] {},
            [](TerminalOptions& options) {
                options.writeBytes = refusingWrite;
                options.clockNs = stoppedClock;
            });
        char waiting = 0;
        ASSERT_EQ(read(child.report[0], &waiting, 1), 1) << "the frame never waited";
        const std::chrono::steady_clock::time_point sent = std::chrono::steady_clock::now();
        kill(child.pid, signalNumber);
        int status = 0;
        pid_t gone = 0;
        while ((gone = waitpid(child.pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
            poll(nullptr, 0, 5);
        ASSERT_EQ(gone, child.pid) << "the game was still there 5 s after the signal";
        child.pid = -1;
        EXPECT_TRUE(endedBy(status, signalNumber)) << "status " << status;
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
        child.expectModeFromBefore();
    }
}

// Without the close-request thread (its pipe's descriptors or its stack
// could not be had), hang-up and termination still give the terminal back and
// end the process by the signal.
// How much address space the process has mapped, to a page: the lowest
// limit under which it can still map one more page. (Only Linux tells it
// otherwise, in /proc.)
rlim_t mappedNow() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const rlimit before = limit;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto canMapAPage = [&](rlim_t bound) {
        limit.rlim_cur = bound;
        setrlimit(RLIMIT_AS, &limit);
        void* mapped = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return false;
        munmap(mapped, page);
        return true;
    };
    rlim_t low = 0, high = rlim_t(1) << 47;
    while (high - low > page) {
        rlim_t middle = low + (high - low) / 2;
        (canMapAPage(middle) ? high : low) = middle;
    }
    setrlimit(RLIMIT_AS, &before);
    return high - page;
}

TEST(TerminalPlatform, WithoutTheCloseThreadSignalsStillGiveTheTerminalBack) {
    const struct {
        const char* what;
        int resource;
    } limits[] = {{"no descriptors left for the pipe", RLIMIT_NOFILE}, {"no memory left for the stack", RLIMIT_AS}};
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.what);
#if UNDER_A_SANITIZER
        // The sanitizers' runtime needs descriptors and address space of its
        // own (its checks read the process's maps): under such limits it fails
        // before the platform does.
        GTEST_SKIP() << "under a sanitizer: " << limit.what;
#endif
        auto runShort = [&limit] {
            rlimit bound{};
            if (limit.resource == RLIMIT_NOFILE) {
                int lowestFree = dup(0);
                close(lowestFree);
                bound.rlim_cur = bound.rlim_max = rlim_t(lowestFree);
            } else {
                // What the process maps now, and a little room for the heap.
                bound.rlim_cur = bound.rlim_max = mappedNow() + 128 * 1024;
            }
            setrlimit(limit.resource, &bound);
        };
        for (int signalNumber : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(strsignal(signalNumber));
            Child child;
            child.start(
                10,
                [signalNumber](Platform& terminal) {
                    char answered = closeRequestsAnswered() ? 'y' : 'n';
                    [[maybe_unused]] ssize_t n = write(closeReportFd, &answered, 1);
                    terminal.setCursorVisible(false);
                    testing::sleepFor(terminal, 0, false);
                    raise(signalNumber);
                    while (true) testing::sleepFor(terminal, 100, false);
                },
                runShort);
            EXPECT_TRUE(endedBy(child.wait(), signalNumber));
            EXPECT_EQ(child.reported(), "n") << "the limit should have kept the thread from starting";
            child.expectModeFromBefore();
            EXPECT_NE(child.tty.drain().rfind("\x1b[?25h"), std::string::npos) << "the cursor was left hidden";
        }
    }
}

// A group of its own whose parent is in the same session: the kernel
// discards stop signals sent to an orphaned group, as the test's own group
// may be when it runs without a terminal.
void groupOfItsOwn() { setpgid(0, 0); }

TEST(TerminalPlatform, SuspendGivesTheTerminalBackAndResumeTakesItAndRepaints) {
    // Ctrl+Z, and a stop from outside, which the program never sees: the
    // shell then puts its own mode back itself. An outside stop after a
    // Ctrl+Z is answered as the first.
    const std::vector<std::vector<int>> sequences = {{SIGTSTP}, {SIGSTOP}, {SIGTSTP, SIGSTOP}};
    for (const std::vector<int>& stops : sequences) {
        Child child;
        child.start(
            10,
            [](Platform& terminal) {
                Cell cells[] = {{'H', 7}, {'I', 7}};
                terminal.writeRow({0, 3}, cells, 2);
                while (true) testing::sleepFor(terminal, 20, false);
            },
            groupOfItsOwn);
        auto expectMode = [&child](bool raw) {
            // The child changes the mode on its own time: look until it shows.
            for (int i = 0; i < 200 && ((child.mode().c_lflag & ICANON) == 0) != raw; ++i) poll(nullptr, 0, 10);
            EXPECT_EQ((child.mode().c_lflag & ICANON) == 0, raw);
            if (!raw) child.expectModeFromBefore();
        };
        expectMode(true);
        for (int stop : stops) {
            SCOPED_TRACE(strsignal(stop));
            child.tty.drain();
            kill(child.pid, stop);
            int status = 0;
            ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
            EXPECT_TRUE(WIFSTOPPED(status));
            if (stop == SIGSTOP) tcsetattr(child.tty.slave, TCSANOW, &child.before);
            expectMode(false);
            kill(child.pid, SIGCONT);
            expectMode(true);
            // The whole screen again: a clear, then the cells.
            std::string repaint;
            for (int i = 0; i < 100 && repaint.find("HI") == std::string::npos; ++i) repaint += child.tty.drain();
            ASSERT_NE(repaint.find("\x1b[H\x1b[J"), std::string::npos) << vt::spelledOut(repaint);
            VtEmulator vt(80, 25);
            vt.feed(repaint.substr(repaint.find("\x1b[H\x1b[J")));
            EXPECT_EQ(vt.screen(), "\n\n\nHI\n");
        }
    }
}

// Whatever mode the terminal was in before the game (a shell's cooked mode,
// a raw mode another program left, no echo, no output processing, reads
// that time out), each way out gives exactly that mode back.
TEST(TerminalPlatform, EveryWayOutGivesBackTheModeTheTerminalWasIn) {
    const struct {
        const char* what;
        void (*change)(termios&);
    } modes[] = {
        {"cooked", [](termios&) {}},
        {"raw", [](termios& mode) { cfmakeraw(&mode); }},
        {"no echo", [](termios& mode) { mode.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK); }},
        {"no output processing, Ctrl+S stops output",
         [](termios& mode) {
             mode.c_oflag &= ~tcflag_t(OPOST);
             mode.c_iflag |= IXON;
         }},
        {"reads that time out",
         [](termios& mode) {
             mode.c_lflag &= ~tcflag_t(ICANON);
             mode.c_cc[VMIN] = 0;
             mode.c_cc[VTIME] = 5;
         }},
    };
    const struct {
        const char* what;
        int signalNumber;  // 0: the game's own end
    } exits[] = {{"the game's end", 0}, {"termination", SIGTERM}, {"Ctrl+C", SIGINT}, {"a crash", SIGSEGV}};
    for (const auto& m : modes) {
        for (const auto& e : exits) {
            SCOPED_TRACE(std::string(m.what) + ", " + e.what);
            Child child;
            termios mode{};
            ASSERT_EQ(tcgetattr(child.tty.slave, &mode), 0);
            m.change(mode);
            ASSERT_EQ(tcsetattr(child.tty.slave, TCSANOW, &mode), 0);
            const int signalNumber = e.signalNumber;
            child.start(5, [signalNumber](Platform& terminal) {
                terminal.setCursorVisible(false);
                testing::sleepFor(terminal, 0, false);
                if (signalNumber == 0) terminal.exitProcess(0);
                raise(signalNumber);
                while (true) testing::sleepFor(terminal, 100, false);
            });
            const int status = child.wait();
            if (e.signalNumber == 0) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            } else {
                EXPECT_TRUE(endedBy(status, e.signalNumber)) << "status " << status;
            }
            child.expectModeFromBefore();
            const termios after = child.mode();
            EXPECT_EQ(after.c_cc[VMIN], child.before.c_cc[VMIN]);
            EXPECT_EQ(after.c_cc[VTIME], child.before.c_cc[VTIME]);
        }
    }
}

// Waits up to `limit` for the child to end; its wait status, or -1.
int waitBounded(Child& child, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child.pid = -1;
    return status;
}

// An exit signal to a game that is stopped (Ctrl+Z) waits for the continue
// that a shell sends after it (kill %1 sends SIGTERM and SIGCONT, a closed
// terminal SIGHUP and SIGCONT): then the game ends by that signal, with the
// mode from before back on the terminal, though the continue took it again.
TEST(TerminalPlatform, AnExitSignalToAStoppedGameEndsItOnceContinuedWithTheModeBack) {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Child child;
        child.start(
            10,
            [](Platform& terminal) {
                char ready = 'r';
                [[maybe_unused]] ssize_t n = write(closeReportFd, &ready, 1);
                while (true) testing::sleepFor(terminal, 20, false);
            },
            groupOfItsOwn);
        char ready = 0;
        ASSERT_EQ(read(child.report[0], &ready, 1), 1);
        kill(child.pid, SIGTSTP);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        child.expectModeFromBefore();
        kill(child.pid, signalNumber);
        kill(child.pid, SIGCONT);
        status = waitBounded(child, std::chrono::seconds(5));
        EXPECT_TRUE(endedBy(status, signalNumber)) << "status " << status;
        child.expectModeFromBefore();
    }
}

// The game's end: the release bytes leave the shell a shown cursor in the
// default rendition, at the start of the line below the last line in use.
// What was drawn since the last frame is shown first.
TEST(TerminalPlatform, TheEndOfTheGameLeavesTheCursorShownBelowTheLastLine) {
    for (bool frameBeforeExit : {true, false}) {
        SCOPED_TRACE(frameBeforeExit ? "a frame before the exit" : "no frame since the cells were written");
        Child child;
        child.start(5, [frameBeforeExit](Platform& terminal) {
            Cell cells[] = {{'H', 7}, {'I', 0x1F}};
            terminal.writeRow({0, 3}, cells, 2);
            terminal.setCursorPosition({10, 1});
            terminal.setCursorVisible(false);
            if (frameBeforeExit) testing::sleepFor(terminal, 0, false);
            terminal.exitProcess(0);
        });
        int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        child.expectModeFromBefore();
        VtEmulator vt(80, 25);
        vt.feed(child.tty.drain());
        EXPECT_EQ(vt.screen(), "\n\n\nHI\n");
        EXPECT_TRUE(vt.cursorVisible());
        EXPECT_EQ(vt.cursorX(), 0);
        EXPECT_EQ(vt.cursorY(), 4);
        vt.feed("$");
        EXPECT_EQ(vt.attribute(0, 4), 7) << "the rendition was left as the last cell had it";
    }
}

// A terminal whose input ends without a hang-up signal (it is not the
// process's controlling terminal) brings the close request all the same,
// and the process ends as after one.
TEST(TerminalPlatform, TheEndOfTheTerminalsInputIsACloseRequest) {
    Child child;
    const int master = child.tty.master;
    child.start(
        10,
        [](Platform& terminal) {
            InputEvent event;
            while (true) {
                terminal.peekInput(event);
                testing::sleepFor(terminal, 100, true);
            }
        },
        [master] { close(master); });
    // Once the child has taken the terminal, the terminal goes.
    for (int i = 0; i < 200 && (child.mode().c_lflag & ICANON) != 0; ++i) poll(nullptr, 0, 10);
    ASSERT_EQ(child.mode().c_lflag & ICANON, 0u);
    close(child.tty.master);
    child.tty.master = -1;
    int status = waitBounded(child, std::chrono::seconds(5));
    EXPECT_TRUE(endedBy(status, SIGHUP)) << "status " << status;
    EXPECT_EQ(child.reported(), "2");
}

// Whether a child is stopped now, as waitid tells it (and leaves it told).
bool stoppedNow(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid &&
           info.si_code == CLD_STOPPED;
}

// Stops and continues back to back while the game draws: whenever it is
// seen stopped the terminal has the mode from before, and once it runs
// again the terminal is raw again.
TEST(TerminalPlatform, AStormOfStopsAndContinuesNeverLeavesItRawWhileStopped) {
    Child child;
    child.start(
        60,
        [](Platform& terminal) {
            for (uint8_t n = 0;; ++n) {
                Cell cell{uint8_t('0' + n % 10), 7};
                terminal.writeRow({int16_t(n % 80), int16_t(n % 25)}, &cell, 1);
                testing::sleepFor(terminal, 1, false);
            }
        },
        groupOfItsOwn);
    auto isRaw = [&child] { return (child.mode().c_lflag & ICANON) == 0; };
    // The child has taken the terminal.
    for (int i = 0; i < 200 && !isRaw(); ++i) poll(nullptr, 0, 10);
    ASSERT_TRUE(isRaw());
    int seenStopped = 0;
    std::mt19937 random(11);
    for (int pair = 0; pair < 2000; ++pair) {
        kill(child.pid, SIGTSTP);
        // Back to back, or a little later, so that the continue meets the
        // suspend at every point of its way, and the stop is seen.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 300);
        while (std::chrono::steady_clock::now() < until) {}
        if (stoppedNow(child.pid)) {
            ++seenStopped;
            ASSERT_EQ(child.mode().c_lflag, child.before.c_lflag) << "stopped with the terminal raw, pair " << pair;
        }
        kill(child.pid, SIGCONT);
        if (pair % 50 == 0) child.tty.drain();
    }
    // Continued until it runs; then the terminal is raw again.
    bool raw = false;
    for (int i = 0; i < 300 && !raw; ++i) {
        if (stoppedNow(child.pid)) kill(child.pid, SIGCONT);
        poll(nullptr, 0, 10);
        raw = !stoppedNow(child.pid) && isRaw();
        child.tty.drain();
    }
    EXPECT_TRUE(raw) << "the running game left the terminal in the mode from before";
    EXPECT_GT(seenStopped, 10) << "the storm should catch the game stopped now and then";
}

TEST(TerminalPlatform, ResizesArePickedUpAndRepaintedInFull) {
    using namespace console::output;
    // A smaller terminal is a window onto a buffer that keeps its size, a
    // larger one makes it larger. Beyond 1024 columns or rows only the
    // top-left part is drawn.
    const struct {
        int columns, rows, bufferColumns, bufferRows;
    } sizes[] = {{1, 1, 80, 25}, {400, 150, 400, 150}, {80, 25, 400, 150}, {2, 2, 400, 150}, {1500, 1100, 1024, 1024}};
    PseudoTerminal tty(80, 25);
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave)));
    Platform* terminal = &environment.platform();
    clearScreen();
    printText("HELLO", PrintEnd::NewLine);
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        tty.drain();
        tty.resize(size.columns, size.rows);
        ScreenBufferInfo info;
        ASSERT_TRUE(terminal->screenBufferInfo(info));
        EXPECT_EQ(info.size.x, size.bufferColumns);
        EXPECT_EQ(info.size.y, size.bufferRows);
        EXPECT_EQ(info.window.top, 0);
        EXPECT_EQ(info.window.bottom, info.size.y - 1);
        for (int i = 0; i < 30; ++i) printText("tick " + std::to_string(i), PrintEnd::NewLine);
        writeRaw("abc");
        testing::sleepFor(*terminal, 0, false);
        VtEmulator vt(size.columns, size.rows);
        vt.feed(tty.drain());
        EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
        if (size.columns >= 3) {
            // Whatever the layer made of it, the repaint shows the line of the cursor.
            EXPECT_NE(vt.screen().find("abc"), std::string::npos) << vt.screen();
        }
    }
}

// The signals' record of a test, which can also tell of a resume.
class ResumableSignals final : public TerminalSignals {
public:
    void resume() { takeTerminalAgain(); }
};

std::atomic<bool> blockedInAWait{false};

// poll, noting when the program blocks in a wait without a time limit.
int pollNotingTheWait(pollfd* fds, nfds_t count, int timeoutMs) {
    if (timeoutMs < 0) blockedInAWait = true;
    return ::poll(fds, count, timeoutMs);
}

// A resize or a resume that comes while the program is blocked in a wait
// for a key (a signal that came just before the wait began) wakes it to
// draw the screen anew, before any key comes.
TEST(TerminalPlatform, AResizeOrAResumeRedrawsAProgramBlockedInAWait) {
    for (bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "a resume" : "a resize");
        ResumableSignals signals;
        PseudoTerminal tty(20, 5);
        TerminalOptions options = optionsFor(tty.slave, tty.slave);
        options.signals = &signals;
        options.poll = pollNotingTheWait;
        testing::TestEnvironment environment(openTerminalPlatform(options));
        Platform* terminal = &environment.platform();
        Cell cells[] = {{'H', 7}, {'I', 7}};
        terminal->writeRow({0, 1}, cells, 2);
        testing::sleepFor(*terminal, 0, false);
        tty.drain();
        blockedInAWait = false;
        std::string redrawn;
        std::thread other([&] {
            for (int i = 0; i < 500 && !blockedInAWait; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (resume) {
                signals.resume();
            } else {
                winsize size{};
                size.ws_col = 30;
                size.ws_row = 6;
                ioctl(tty.master, TIOCSWINSZ, &size);
                signals.noteResized();
            }
            for (int i = 0; i < 100 && redrawn.find("HI") == std::string::npos; ++i) redrawn += tty.drain();
            terminal->wake();
        });
        {
            testing::Deadline deadline(resume ? "a resume to redraw and the wake to end the wait"
                                              : "a resize to redraw and the wake to end the wait",
                                       tty.typist("r"));
            testing::waitForInput(*terminal);
        }
        other.join();
        EXPECT_TRUE(blockedInAWait);
        ASSERT_NE(redrawn.find("\x1b[H\x1b[J"), std::string::npos) << vt::spelledOut(redrawn);
        VtEmulator vt(resume ? 20 : 30, resume ? 5 : 6);
        vt.feed(redrawn.substr(redrawn.find("\x1b[H\x1b[J")));
        EXPECT_EQ(vt.screen(), "\nHI\n");
        environment.close();
    }
}

// Between two frames the terminal is resized and resized back; the signal
// of the resize comes once, as signals do. The terminal may have redrawn or
// lost what it showed meanwhile, so the next frame draws the whole screen.
TEST(TerminalPlatform, ATerminalResizedAndResizedBackIsRepaintedInFull) {
    Child child;
    int go[2] = {-1, -1};
    ASSERT_TRUE(testing::openTestPipe(go));
    child.start(10, [&go](Platform& terminal) {
        Cell cells[] = {{'H', 7}, {'I', 7}};
        terminal.writeRow({0, 3}, cells, 2);
        testing::sleepFor(terminal, 0, false);
        char byte = 'r';
        [[maybe_unused]] ssize_t n = write(closeReportFd, &byte, 1);
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {}
        testing::sleepFor(terminal, 0, false);
        n = write(closeReportFd, &byte, 1);
        while (true) testing::sleepFor(terminal, 100, false);
    });
    close(go[0]);
    char byte = 0;
    ASSERT_EQ(read(child.report[0], &byte, 1), 1);
    child.tty.drain();
    child.tty.resize(40, 10);
    child.tty.resize(80, 25);
    // Not the child's controlling terminal: the kernel signals no one.
    kill(child.pid, SIGWINCH);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    ASSERT_EQ(read(child.report[0], &byte, 1), 1);
    close(go[1]);
    VtEmulator vt(80, 25);
    vt.feed(child.tty.drain());
    EXPECT_EQ(vt.screen(), "\n\n\nHI\n");
}

std::atomic<int> terminalWrites{0};

ssize_t countedWrite(int fd, const void* bytes, size_t count) {
    ++terminalWrites;
    return ::write(fd, bytes, count);
}

// A look at the keyboard with nothing changed writes nothing; and a look
// reads one bounded chunk, leaving the rest of a flood of input to the
// kernel's buffer.
TEST(TerminalPlatform, ALookWritesNothingWhenNothingChangedAndReadsABoundedChunk) {
    PseudoTerminal tty(80, 25);
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.writeBytes = countedWrite;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform* terminal = &environment.platform();
    Cell cells[] = {{'H', 7}, {'I', 7}};
    terminal->writeRow({0, 3}, cells, 2);
    InputEvent event;
    EXPECT_FALSE(terminal->peekInput(event));  // nothing typed: the frame goes out
    int afterFrame = terminalWrites;
    EXPECT_GT(afterFrame, 0);
    for (int look = 0; look < 100; ++look) EXPECT_FALSE(terminal->peekInput(event));
    EXPECT_EQ(terminalWrites, afterFrame);

    // As much as the terminal's input buffer holds.
    std::string flood(8192, 'a');
    [[maybe_unused]] ssize_t typed = write(tty.master, flood.data(), flood.size());
    int before = 0, after = 0;
    // The typed bytes reach the terminal's input buffer on the kernel's time.
    for (int i = 0; i < 100 && before < 4000; ++i) {
        poll(nullptr, 0, 5);
        ASSERT_EQ(ioctl(tty.slave, FIONREAD, &before), 0);
    }
    EXPECT_TRUE(terminal->peekInput(event));
    ASSERT_EQ(ioctl(tty.slave, FIONREAD, &after), 0);
    EXPECT_GT(before, 1024);
    EXPECT_LE(before - after, 1024) << "one look read more than a chunk";
}

// At the speed request the terminal shrinks and grows back: it shows the
// request and the prompt again, and a typed answer lands behind the prompt.
TEST(TerminalPlatform, ATerminalThatShrinksAndGrowsBackKeepsWhatItShowed) {
    using namespace console::output;
    PseudoTerminal tty(80, 25);
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave)));
    Platform* terminal = &environment.platform();
    clearScreen();
    for (int i = 0; i < 9; ++i) printText("LINE " + std::to_string(i), PrintEnd::NewLine);
    printText("MINUTES LEFT:  60", PrintEnd::NewLine);
    printText("INPUT SPEED (1-5)", PrintEnd::NewLine);
    printText("? ", PrintEnd::Stay);
    testing::sleepFor(*terminal, 0, false);
    ScreenBufferInfo info;
    tty.resize(60, 10);
    ASSERT_TRUE(terminal->screenBufferInfo(info));
    EXPECT_EQ(info.size.y, 25) << "the buffer keeps the rows that hold the screen";
    testing::sleepFor(*terminal, 0, false);
    tty.drain();
    // Grown back: a frame that draws the whole screen, then the typed answer.
    tty.resize(80, 25);
    ASSERT_TRUE(terminal->screenBufferInfo(info));
    EXPECT_EQ(info.size.y, 25);
    writeRaw("5");
    testing::sleepFor(*terminal, 0, false);
    VtEmulator vt(80, 25);
    vt.feed(tty.drain());
    environment.close();
    std::string screen = vt.screen();
    EXPECT_NE(screen.find("MINUTES LEFT:  60\nINPUT SPEED (1-5)\n? 5\n"), std::string::npos) << screen;
}

TEST(TerminalPlatform, RedirectedStreamsPassBytesUnchanged) {
    int output[2], input[2];
    ASSERT_TRUE(testing::openTestPipe(output));
    ASSERT_TRUE(testing::openTestPipe(input));
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    ASSERT_EQ(write(input[1], all.data(), all.size()), ssize_t(all.size()));
    close(input[1]);
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(input[0], output[1])));
    Platform* terminal = &environment.platform();
    ScreenBufferInfo info;
    EXPECT_FALSE(terminal->screenBufferInfo(info));
    EXPECT_FALSE(terminal->inputIsConsole());
    size_t written = 0;
    EXPECT_TRUE(terminal->writeStdout(reinterpret_cast<const uint8_t*>(all.data()), all.size(), written));
    EXPECT_EQ(written, all.size());
    std::string got(all.size(), '\0');
    EXPECT_EQ(read(output[0], got.data(), got.size()), ssize_t(all.size()));
    EXPECT_EQ(got, all);
    std::string read;
    for (int b; (b = terminal->readStdinByte()) >= 0;) read += char(b);
    EXPECT_EQ(read, all);
    EXPECT_EQ(terminal->readStdinByte(), -1);

    // A closed pipe: the write fails, the process lives on.
    close(output[0]);
    EXPECT_FALSE(terminal->writeStdout(reinterpret_cast<const uint8_t*>("x"), 1, written));
    environment.close();
    close(output[1]);
    close(input[0]);
}

std::string hookedBytes;

ssize_t recordedWrite(int fd, const void* bytes, size_t count) {
    ssize_t n = ::write(fd, bytes, count);
    if (n > 0) hookedBytes.append(static_cast<const char*>(bytes), size_t(n));
    return n;
}

// A beep rings the terminal's bell once: on a terminal that is drawn, at the
// end of the frame that shows what came before it; on one that is not, at once.
TEST(TerminalPlatform, ABeepRingsTheBellOnce) {
    for (const char* term : {"xterm-256color", "dumb"}) {
        SCOPED_TRACE(term);
        PseudoTerminal tty(20, 5);
        TerminalOptions options = optionsFor(tty.slave, tty.slave, term);
        options.writeBytes = recordedWrite;
        hookedBytes.clear();
        testing::TestEnvironment environment(openTerminalPlatform(options));
        Platform* terminal = &environment.platform();
        Cell cells[] = {{'H', 7}, {'I', 7}};
        terminal->writeRow({0, 1}, cells, 2);
        terminal->beep(1000, 1);
        environment.close();
        EXPECT_EQ(std::count(hookedBytes.begin(), hookedBytes.end(), '\a'), 1) << vt::spelledOut(hookedBytes);
        if (std::strcmp(term, "dumb") != 0) {
            VtEmulator vt(20, 5);
            vt.feed(hookedBytes.substr(0, hookedBytes.find('\a')));
            EXPECT_EQ(vt.screen(), "\nHI\n") << "the bell came before the frame it ends";
        }
    }
}

// A terminal that takes nothing (a stalled link, Scroll Lock) until it gives
// in, a few seconds after its first refusal; or a slow one (a link of a few
// dozen bytes a second) that takes a few bytes now and then, never refusing
// for long. In virtual time: each refusal takes 5 ms.
std::atomic<bool> stalled{false};
std::atomic<bool> stallOutlived{false};
int64_t firstRefusalMs = -1;
std::atomic<bool> slow{false};
int64_t lastTakenMs = 0;

ssize_t stalledWrite(int fd, const void* bytes, size_t count) {
    namespace virtualtime = testing::virtualtime;
    const int64_t now = virtualtime::nowMs();
    if (stalled) {
        if (firstRefusalMs < 0) firstRefusalMs = now;
        if (now - firstRefusalMs < 5000) {
            virtualtime::advanceMs(5);
            errno = EAGAIN;
            return -1;
        }
        stalled = false;
        stallOutlived = true;
    }
    if (slow) {
        if (now - lastTakenMs < 100) {
            virtualtime::advanceMs(5);
            errno = EAGAIN;
            return -1;
        }
        lastTakenMs = now;
        count = std::min<size_t>(count, 3);
    }
    return ::write(fd, bytes, count);
}

// A frame the terminal takes nothing of is given up, so that the game goes
// on; once the terminal reads again the next frame draws the whole screen.
// A frame that a slow terminal keeps taking is written whole, however much
// longer than a stall the whole takes.
TEST(TerminalPlatform, AFrameATerminalTakesNothingOfIsGivenUp) {
    using namespace console::output;
    namespace virtualtime = testing::virtualtime;
    PseudoTerminal tty(20, 5);
    TerminalOptions options = virtualOptionsFor(tty);
    options.writeBytes = stalledWrite;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform* terminal = &environment.platform();
    clearScreen();
    printText("FIRST", PrintEnd::NewLine);
    testing::sleepFor(*terminal, 0, false);
    firstRefusalMs = -1;
    stalled = true;
    printText("SECOND", PrintEnd::NewLine);
    testing::sleepFor(*terminal, 0, false);
    EXPECT_FALSE(stallOutlived) << "the frame waited until the terminal gave in";
    stalled = false;
    printText("THIRD", PrintEnd::NewLine);
    testing::sleepFor(*terminal, 0, false);
    lastTakenMs = virtualtime::nowMs();
    slow = true;
    const int64_t start = virtualtime::nowMs();
    printText("A SLOW FOURTH LINE", PrintEnd::NewLine);
    printText("AND A SLOW FIFTH", PrintEnd::Stay);
    testing::sleepFor(*terminal, 0, false);
    slow = false;
    EXPECT_GT(virtualtime::nowMs() - start, 1000) << "the slow frame outlasted a stall";
    VtEmulator vt(20, 5);
    vt.feed(tty.drain());
    EXPECT_EQ(vt.screen(), "FIRST\nSECOND\nTHIRD\nA SLOW FOURTH LINE\nAND A SLOW FIFTH\n");
}

// With the input redirected and the output on a terminal, a read of the
// input may wait for its writer: the screen is shown before it waits.
TEST(TerminalPlatform, TheScreenIsShownBeforeAReadOfRedirectedInputWaits) {
    PseudoTerminal tty(20, 5);
    int input[2] = {-1, -1};
    ASSERT_TRUE(testing::openTestPipe(input));
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(input[0], tty.slave)));
    Platform* terminal = &environment.platform();
    Cell cells[] = {{'H', 7}, {'I', 7}};
    terminal->writeRow({0, 1}, cells, 2);
    int byte = 0;
    std::thread reader([terminal, &byte] { byte = terminal->readStdinByte(); });
    std::string shown;
    for (int i = 0; i < 100 && shown.find("HI") == std::string::npos; ++i) shown += tty.drain();
    EXPECT_EQ(write(input[1], "k", 1), 1);
    reader.join();
    EXPECT_EQ(byte, 'k');
    VtEmulator vt(20, 5);
    vt.feed(shown);
    EXPECT_EQ(vt.screen(), "\nHI\n") << "the screen before the input came";
    environment.close();
    for (int end : input) close(end);
}

// A terminal without cursor addressing, or one that reports no size, gets
// the game's bytes as text: each as its glyph, only the bytes that move the
// cursor or ring as they are, so that no typed or printed byte is a control
// byte to it.
TEST(TerminalPlatform, ATerminalWithoutAddressingOrSizeIsNoConsoleAndGetsGlyphs) {
    PseudoTerminal tty(80, 25);
    const std::string bytes = "ab\x01\x1b\r\n\b\t\a\x7f\x82\x9b\xff";
    std::string expected = "ab" + utf8(U'\u263A') + utf8(U'\u2190') + "\r\n\b\t\a" + utf8(U'\u2302') + utf8(U'\u00E9') +
                           utf8(U'\u00A2') + utf8(U'\u00A0');
    const struct {
        const char* term;
        int columns, rows;
    } cases[] = {{"dumb", 80, 25}, {"", 80, 25}, {nullptr, 80, 25}, {"xterm-256color", 0, 0}};
    for (const auto& c : cases) {
        const char* term = c.term;
        SCOPED_TRACE(std::string(term == nullptr ? "unset" : term) + " " + std::to_string(c.columns) + "x" +
                     std::to_string(c.rows));
        tty.resize(c.columns, c.rows);
        testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave, term)));
        Platform* terminal = &environment.platform();
        ScreenBufferInfo info;
        EXPECT_FALSE(terminal->screenBufferInfo(info));
        size_t written = 0;
        EXPECT_TRUE(terminal->writeStdout(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), written));
        EXPECT_EQ(written, bytes.size());
        environment.close();
        // The pseudo-terminal's own output processing turns LF into CR LF.
        std::string shown = tty.drain();
        EXPECT_EQ(shown, std::string(expected).replace(expected.find("\r\n"), 2, "\r\r\n"));
    }
}

// --- Waits: what ends them, and what they leave for the look after them.

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void typeAndWaitForIt(int master, int slave, std::string_view bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    pollfd there{slave, POLLIN, 0};
    ASSERT_EQ(poll(&there, 1, 5000), 1) << "the terminal never held the typed bytes";
}

// The one-second wait on a terminal, in virtual time: a key typed while the
// program was busy or by the wait's last test (900 ms) ends it at the key;
// one typed after the last test leaves it its second. Either way the poll
// right after the wait takes the key, even one typed in the untested rest.
TEST(TerminalPlatform, AKeyEndsTheWaitUpToItsLastTestAndThePollAfterItTakesIt) {
    namespace virtualtime = testing::virtualtime;
    const struct {
        int keyAtMs;  // -1: typed before the wait
        bool endsEarly;
    } cases[] = {{-1, true},  {0, true},    {1, true},    {300, true},  {600, true},
                 {900, true}, {930, false}, {970, false}, {999, false}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a key at " + std::to_string(c.keyAtMs) + " ms");
        PseudoTerminal tty(80, 25);
        testing::TestEnvironment environment(openTerminalPlatform(virtualOptionsFor(tty)));
        if (c.keyAtMs < 0) typeAndWaitForIt(tty.master, tty.slave, "s");
        const int64_t start = virtualtime::nowMs();
        if (c.keyAtMs >= 0) virtualtime::typeAfter(c.keyAtMs, tty.master, tty.slave, "s");
        console::input::sleepSeconds(1);
        const int64_t took = virtualtime::nowMs() - start;
        std::string polled = console::input::pollKey();
        virtualtime::clear();
        environment.close();
        EXPECT_EQ(took, c.endsEarly ? std::max(c.keyAtMs, 0) : 1000);
        EXPECT_EQ(polled, "s");
    }
}

// The close request comes on a thread of its own: it wakes a program that
// waits for a key without a time limit, which then takes Alt+F4.
TEST(TerminalPlatform, ACloseRequestWakesAWaitWithoutATimeLimit) {
    PseudoTerminal tty(80, 25);
    testing::TestEnvironment environment(openTerminalPlatform(optionsFor(tty.slave, tty.slave)));
    const Clock::time_point start = Clock::now();
    std::string polled;
    {
        testing::Deadline deadline("the close request to end a wait without a time limit", tty.typist("r"));
        std::thread request([] {
            std::this_thread::sleep_for(milliseconds(100));
            console::input::onConsoleControl(CtrlCloseEvent);
        });
        console::input::sleepSeconds(-1);
        request.join();
        polled = console::input::pollKey();
    }
    const auto took = Clock::now() - start;
    environment.close();
    EXPECT_EQ(polled, std::string({'\0', 'k'}));
    EXPECT_LT(took, std::chrono::seconds(5));
}

uint16_t keyOf(Platform& terminal) {
    InputEvent event;
    return terminal.peekInput(event) ? event.key.virtualKey : 0;
}

// A lone ESC is the Esc key once nothing followed it for the decoder's
// timeout while the program looked: a wait without a time limit ends then.
// Bytes that were there to read when the program got round to them go on
// with the sequence before them, however long the program was busy.
TEST(TerminalPlatform, ALoneEscSettlesWhileWaitingAndABusyProgramCutsNoSequence) {
    namespace virtualtime = testing::virtualtime;
    PseudoTerminal tty(80, 25);
    testing::TestEnvironment environment(openTerminalPlatform(virtualOptionsFor(tty)));
    Platform* terminal = &environment.platform();
    typeAndWaitForIt(tty.master, tty.slave, "\x1b");
    const int64_t start = virtualtime::nowMs();
    {
        testing::Deadline deadline("a lone Esc to settle and end a wait without a time limit", tty.typist("r"));
        testing::waitForInput(*terminal);
    }
    const int64_t took = virtualtime::nowMs() - start;
    EXPECT_GE(took, vt::EscapeTimeoutMs);
    EXPECT_LT(took, 5000);
    EXPECT_EQ(keyOf(*terminal), vk::Escape);
    InputEvent event;
    {
        testing::Deadline deadline("the Esc key to be taken and the queue to run out");
        while (terminal->readInput(event)) {}
    }

    // A focus report cut in two, its end read 200 ms later: no key.
    typeAndWaitForIt(tty.master, tty.slave, "\x1b[");
    EXPECT_EQ(keyOf(*terminal), 0);
    typeAndWaitForIt(tty.master, tty.slave, "I");
    virtualtime::advanceMs(200);
    EXPECT_EQ(keyOf(*terminal), 0) << "the report was cut into keys";
    // An ESC the program read, then looked again and saw nothing follow.
    typeAndWaitForIt(tty.master, tty.slave, "\x1b");
    EXPECT_EQ(keyOf(*terminal), 0);
    virtualtime::advanceMs(2 * vt::EscapeTimeoutMs);
    EXPECT_EQ(keyOf(*terminal), vk::Escape);
}

std::vector<int> pollTimeouts;

int pollRecordingTimeouts(pollfd* fds, nfds_t count, int timeoutMs) {
    pollTimeouts.push_back(timeoutMs);
    return testing::virtualtime::poll(fds, count, timeoutMs);
}

// While a lone ESC waits to settle, a wait without a time limit polls for no
// longer than the decoder's timeout: the Esc key comes then, not later (in
// virtual time).
TEST(TerminalPlatform, ALoneEscIsWaitedForNoLongerThanTheTimeout) {
    PseudoTerminal tty(80, 25);
    TerminalOptions options = virtualOptionsFor(tty);
    options.poll = pollRecordingTimeouts;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform* terminal = &environment.platform();
    typeAndWaitForIt(tty.master, tty.slave, "\x1b");
    pollTimeouts.clear();
    {
        testing::Deadline deadline("a lone Esc to settle and end a wait without a time limit", tty.typist("r"));
        testing::waitForInput(*terminal);
    }
    EXPECT_EQ(keyOf(*terminal), vk::Escape);
    // The first poll finds the ESC; every one after it waits for its timeout at most.
    ASSERT_GE(pollTimeouts.size(), 2u);
    for (size_t i = 1; i < pollTimeouts.size(); ++i) {
        SCOPED_TRACE("poll " + std::to_string(i));
        EXPECT_GE(pollTimeouts[i], 0);
        EXPECT_LE(pollTimeouts[i], vt::EscapeTimeoutMs);
    }
}

std::atomic<int> polls{0};
int invalidFd = -1;

// poll as macOS answers it for some terminal devices: the descriptor is
// invalid to it at once, every time.
int pollThatCannotWatchTheInput(pollfd* fds, nfds_t count, int timeoutMs) {
    ++polls;
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = fds[i].fd == invalidFd ? POLLNVAL : 0;
        if (fds[i].revents != 0) ++ready;
    }
    return ready > 0 ? ready : ::poll(fds, count, timeoutMs);
}

int failingPoll(pollfd*, nfds_t, int) {
    ++polls;
    errno = ENOMEM;
    return -1;
}

// A poll that keeps failing (not merely interrupted) is tried again only
// after a nap: a wait neither spins nor ends before its time.
TEST(TerminalPlatform, AWaitWhosePollKeepsFailingNeitherSpinsNorEndsEarly) {
    PseudoTerminal tty(80, 25);
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.poll = failingPoll;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    polls = 0;
    const Clock::time_point start = Clock::now();
    testing::sleepFor(environment.platform(), 300, true);
    const auto slept = Clock::now() - start;
    EXPECT_LE(polls.load(), 3) << "polled again and again";
    EXPECT_GE(slept, milliseconds(300));
}

// An input that poll cannot watch is watched another way: waits keep their
// length without polling in a loop, and a typed key still ends one.
TEST(TerminalPlatform, AnInputThatPollCannotWatchNeitherSpinsNorBlocks) {
    PseudoTerminal tty(80, 25);
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.poll = pollThatCannotWatchTheInput;
    invalidFd = tty.slave;
    polls = 0;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Clock::time_point start = Clock::now();
    console::input::sleepSeconds(1);
    const auto quiet = Clock::now() - start;
    EXPECT_LE(polls.load(), 3) << "polled again and again";

    start = Clock::now();
    std::thread typist([&tty] {
        std::this_thread::sleep_for(milliseconds(100));
        tty.type("k");
    });
    console::input::sleepSeconds(1);
    const auto withKey = Clock::now() - start;
    typist.join();
    std::string polled = console::input::pollKey();
    environment.close();
    EXPECT_GE(quiet, milliseconds(1000));
    EXPECT_LT(withKey, milliseconds(1000));
    EXPECT_EQ(polled, "k");
}

// A terminal that hung up reports it to every poll: it is not polled again,
// so waits neither spin nor end early, and a wake still ends one (and is
// used up by it: the next wait does not spin either). In virtual time, but
// for the wake from another thread.
int countedVirtualPoll(pollfd* fds, nfds_t count, int timeoutMs) {
    ++polls;
    return testing::virtualtime::poll(fds, count, timeoutMs);
}

TEST(TerminalPlatform, AHungUpTerminalIsNotPolledAgain) {
    namespace virtualtime = testing::virtualtime;
    auto tty = std::make_unique<PseudoTerminal>(80, 25);
    int slave = dup(tty->slave);  // outlives the other end
    TerminalOptions options = virtualOptionsFor(*tty);
    options.inputFd = options.outputFd = slave;
    options.poll = countedVirtualPoll;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform* terminal = &environment.platform();
    tty.reset();
    polls = 0;
    const int64_t start = virtualtime::nowMs();
    testing::sleepFor(*terminal, 300, true);
    testing::sleepFor(*terminal, 300, true);
    const int64_t slept = virtualtime::nowMs() - start;
    EXPECT_LE(polls.load(), 6) << "polled again and again";
    std::thread waker([terminal] {
        std::this_thread::sleep_for(milliseconds(100));
        terminal->wake();
    });
    const Clock::time_point wokenFrom = Clock::now();
    {
        // A hung-up terminal brings no key: nothing but the wake can end it.
        testing::Deadline deadline("the wake to end a wait on a hung-up terminal");
        testing::waitForInput(*terminal);
    }
    const auto woken = Clock::now() - wokenFrom;
    waker.join();
    polls = 0;
    testing::sleepFor(*terminal, 300, false);
    EXPECT_LE(polls.load(), 3) << "the wake left the next wait polling again and again";
    environment.close();
    close(slave);
    EXPECT_GE(slept, 600);
    EXPECT_LT(woken, std::chrono::seconds(5));
}

// A thread can be left with every signal blocked: ThreadSanitizer's runtime
// leaves the game's so after a storm of stops and continues. Every wait has
// the answered signals unblocked, so a closing signal still ends the game
// within a second, whichever wait it is in.
TEST(TerminalPlatform, AClosingSignalEndsTheGameInAWaitThoughTheThreadBlocksEverySignal) {
    const struct {
        const char* wait;
        void (*run)(Platform&);
    } waits[] = {
        {"a wait without a time limit", [](Platform& terminal) { testing::waitForInput(terminal); }},
        {"a wait that input may end", [](Platform& terminal) { testing::sleepFor(terminal, 1000, true); }},
        {"a plain sleep", [](Platform& terminal) { testing::sleepFor(terminal, 1000, false); }},
    };
    static const auto blockEverySignal = [] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, nullptr);
    };
    for (const auto& w : waits) {
        // Blocked once the game runs, or already in the mask the game was
        // started with (a parent's, which a program inherits across exec).
        for (bool inherited : {false, true}) {
            for (int signalNumber : {SIGTERM, SIGINT}) {
                SCOPED_TRACE(std::string(w.wait) + (inherited ? ", blocked from the start, " : ", blocked later, ") +
                             strsignal(signalNumber));
                Child child;
                child.start(
                    20,
                    [&w, inherited](Platform& terminal) {
                        if (!inherited) blockEverySignal();
                        char ready = 'w';
                        [[maybe_unused]] ssize_t n = write(closeReportFd, &ready, 1);
                        while (true) w.run(terminal);
                    },
                    inherited ? +[] { blockEverySignal(); } : +[] {});
                char ready = 0;
                ASSERT_EQ(read(child.report[0], &ready, 1), 1);
                poll(nullptr, 0, 50);  // into the wait
                const Clock::time_point sent = Clock::now();
                kill(child.pid, signalNumber);
                int status = 0;
                pid_t gone = 0;
                while ((gone = waitpid(child.pid, &status, WNOHANG)) == 0 &&
                       Clock::now() - sent < std::chrono::seconds(5))
                    poll(nullptr, 0, 5);
                const auto took = Clock::now() - sent;
                ASSERT_EQ(gone, child.pid) << "the game was still there 5 s after the signal";
                child.pid = -1;
                EXPECT_TRUE(endedBy(status, signalNumber)) << "status " << status;
                EXPECT_LT(took, std::chrono::seconds(1));
                child.expectModeFromBefore();
            }
        }
    }
}

#ifdef QUELLIVAX_GAME_BINARY
// What a program writes to its terminal, with the time each piece came.
struct Screenful {
    std::string bytes;
    std::vector<std::pair<size_t, Clock::time_point>> arrivals;  // offset after each piece

    // Reads until `pattern` shows after `from`; the offset just past it, or
    // npos after five seconds.
    size_t readUntil(int master, std::string_view pattern, size_t from = 0) {
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
        size_t found;
        while ((found = bytes.find(pattern, from)) == std::string::npos && Clock::now() < limit) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0) continue;
            char piece[4096];
            ssize_t n = read(master, piece, sizeof piece);
            if (n <= 0) break;
            bytes.append(piece, size_t(n));
            arrivals.emplace_back(bytes.size(), Clock::now());
        }
        return found == std::string::npos ? found : found + pattern.size();
    }
    // When the piece that holds the byte before `offset` came.
    Clock::time_point arrivalOf(size_t offset) const {
        for (const auto& [end, at] : arrivals)
            if (end >= offset) return at;
        return Clock::time_point::max();
    }
    // When the first piece after that one came.
    Clock::time_point nextArrivalAfter(size_t offset) const {
        for (size_t i = 0; i + 1 < arrivals.size(); ++i)
            if (arrivals[i].first >= offset) return arrivals[i + 1].second;
        return Clock::time_point::max();
    }
};

int numberAfter(const std::string& bytes, std::string_view label, size_t before) {
    size_t at = bytes.rfind(label, before);
    return at == std::string::npos ? -1 : int(std::strtol(bytes.c_str() + at + label.size(), nullptr, 10));
}

// The game on a terminal: "s" typed 960 ms into a tick's wait, after its last
// test, is taken by the poll after the wait, and the factory stops at the end
// of that very tick.
TEST(TerminalPlatform, TheGameStopsAtTheEndOfTheTickInWhoseLastSliceSWasTyped) {
    PseudoTerminal tty(80, 25);
    // Ended on every way out of the test, a failed assertion too.
    struct Game {
        pid_t pid = -1;
        ~Game() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } game;
    pid_t pid = game.pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        testing::startAsFromAShell();
        for (int fd : {0, 1, 2}) dup2(tty.slave, fd);
        setenv("TERM", "xterm-256color", 1);
        execl(QUELLIVAX_GAME_BINARY, QUELLIVAX_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    Screenful shown;
    ASSERT_NE(shown.readUntil(tty.master, "INPUT SPEED (1-5)"), std::string::npos);
    tty.type("1\r");
    ASSERT_NE(shown.readUntil(tty.master, "ENTER S TO START OR Q TO QUIT."), std::string::npos);
    tty.type("s\r");
    // The second tick's screen: it goes out as its wait begins.
    size_t firstTick = shown.readUntil(tty.master, "TO STOP PRESS S");
    size_t waitBegins = shown.readUntil(tty.master, "TO STOP PRESS S", firstTick);
    ASSERT_NE(waitBegins, std::string::npos);
    const int elapsed = numberAfter(shown.bytes, "MINUTES ELAPSED:", waitBegins);
    std::this_thread::sleep_until(shown.arrivalOf(waitBegins) + milliseconds(960));
    tty.type("s");
    const Clock::time_point typed = Clock::now();
    size_t stopped = shown.readUntil(tty.master, "MINUTES LEFT:", waitBegins);
    ASSERT_NE(stopped, std::string::npos) << "the factory did not stop";
    const Clock::time_point nextOutput = shown.nextArrivalAfter(waitBegins);
    if (nextOutput <= typed) GTEST_SKIP() << "the machine held the typing back past the end of the wait";
    EXPECT_EQ(shown.bytes.find('\a', waitBegins), std::string::npos) << "another tick ran";
    EXPECT_EQ(numberAfter(shown.bytes, "MINUTES LEFT:", stopped), 60 - (elapsed + 1));
}
#endif

// poll as macOS may answer it: every terminal device invalid, at once; the
// other descriptors as they are now.
std::atomic<int> terminalPolls{0};
int pollThatCannotWatchTerminals(pollfd* fds, nfds_t count, int timeoutMs) {
    int terminals = 0;
    std::vector<int> kept(count);
    for (nfds_t i = 0; i < count; ++i) {
        kept[i] = fds[i].fd;
        if (isatty(fds[i].fd) == 1) {
            fds[i].fd = -1;
            ++terminals;
        }
    }
    if (terminals == 0) return ::poll(fds, count, timeoutMs);
    ++terminalPolls;
    int others = ::poll(fds, count, 0);
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].fd >= 0) continue;
        fds[i].fd = kept[i];
        fds[i].revents = POLLNVAL;
    }
    return others < 0 ? others : others + terminals;
}

// What the terminal shows of `act`, run while its output is stopped (as
// Ctrl+S stops it: it takes nothing) and started again `startAfter` in.
std::string shownThroughAStop(const PseudoTerminal& tty, milliseconds startAfter, const std::function<void()>& act) {
    EXPECT_EQ(tcflow(tty.slave, TCOOFF), 0);
    std::thread starter([&] {
        std::this_thread::sleep_for(startAfter);
        tcflow(tty.slave, TCOON);
    });
    act();
    starter.join();
    return tty.drain();
}

// A terminal that poll cannot watch (macOS answers "invalid" for some) is
// waited for by select when it is slow: it gets its frames and its release
// bytes whole, and is asked once by poll, not at every wait nor in a loop.
// The frame waits over several of its waits; the release bytes, which wait
// 200 ms at most, for a start within them.
TEST(TerminalPlatform, ATerminalThatPollCannotWatchGetsWholeFramesAndReleaseBytes) {
    using namespace console::output;
    PseudoTerminal tty(40, 6);
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.poll = pollThatCannotWatchTerminals;
    options.writeBytes = countedWrite;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    Platform* terminal = &environment.platform();
    printText("FIRST", PrintEnd::NewLine);
    testing::sleepFor(*terminal, 0, false);
    VtEmulator vt(40, 6);
    vt.feed(tty.drain());

    terminalPolls = 0;
    terminalWrites = 0;
    vt.feed(shownThroughAStop(tty, milliseconds(350), [&] {
        for (int line = 0; line < 4; ++line) printText("A LINE THAT WAITS FOR ITS READER", PrintEnd::NewLine);
        testing::sleepFor(*terminal, 0, false);
    }));
    EXPECT_EQ(terminalPolls.load(), 1) << "polled again";
    EXPECT_LE(terminalWrites.load(), 50) << "written again and again while the terminal took nothing";
    std::string expected = "FIRST\n";
    for (int line = 0; line < 4; ++line) expected += "A LINE THAT WAITS FOR ITS READER\n";
    EXPECT_EQ(vt.screen(), expected);

    // The release bytes as a terminal that reads takes them, then through a
    // stop, in the same mode.
    termios raw{};
    ASSERT_EQ(tcgetattr(tty.slave, &raw), 0);
    testSignals.giveTerminalBack();
    const std::string release = tty.drain();
    ASSERT_FALSE(release.empty());
    tcsetattr(tty.slave, TCSANOW, &raw);
    terminalPolls = 0;
    EXPECT_EQ(shownThroughAStop(tty, milliseconds(100), [] { testSignals.giveTerminalBack(); }), release);
    EXPECT_EQ(terminalPolls.load(), 1) << "polled again";
}

// The look that finds poll cannot watch the input looks again by select:
// a key typed before it is found by it, not by the next one.
TEST(TerminalPlatform, TheFirstLookAtAnInputThatPollCannotWatchFindsTheKeyThere) {
    PseudoTerminal tty(80, 25);
    TerminalOptions options = optionsFor(tty.slave, tty.slave);
    options.poll = pollThatCannotWatchTerminals;
    testing::TestEnvironment environment(openTerminalPlatform(options));
    tty.type("k");
    int pending = 0;
    for (int i = 0; i < 200 && pending == 0; ++i) {
        poll(nullptr, 0, 5);
        ASSERT_EQ(ioctl(tty.slave, FIONREAD, &pending), 0);
    }
    InputEvent event;
    EXPECT_TRUE(environment.platform().peekInput(event));
}

}  // namespace
}  // namespace quellivax::platform::terminal
