// The game's program in a window, under a display: its screens read back
// from the X server and held pixel for pixel to the same game's screens in
// the in-memory console drawn from the font; the tone it plays read back from
// SDL's disk audio; the close button, the signals and the end of a game;
// and no display at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "XServer.h"
#include "game/GameLoop.h"
#include "tests/support/TestEnvironment.h"

// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/keysym.h>

extern char** environ;

namespace quellivax::testing::window {
namespace {

using namespace std::chrono_literals;

struct Stop {};

// The screens the game shows at its waits in the in-memory console, with
// `answers` typed at its prompts, until `waits` waits have passed; with
// `stopAtTick`, "s" is pressed as that tick's wait begins.
std::vector<Screen> gameScreens(const std::vector<std::string>& answers, size_t waits, int stopAtTick = 0) {
    MemoryConsole console;
    TestEnvironment environment{console};
    for (const std::string& answer : answers) console.typeWhenIdle(answer);
    std::vector<Screen> screens;
    int ticks = 0;
    console.onSleep = [&](MemoryConsole& c) {
        screens.push_back(screenOf(c));
        if (screens.size() >= waits) throw Stop{};
        if (c.sleepRequestMs() == 1000 && ++ticks == stopAtTick) c.scheduleText(c.nowMs(), "s");
    };
    try {
        game::runGame();
    } catch (const Stop&) {
    } catch (const Stuck&) {}
    return screens;
}

// The game's program with the environment given; its output and errors to `errors`.
struct Game {
    pid_t pid = -1;
    ~Game() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool start(const std::vector<std::string>& environment, const std::string& errors) {
        std::vector<char*> env;
        for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {const_cast<char*>(QUELLIVAX_GAME_BINARY), nullptr};
        const int failed = posix_spawn(&pid, QUELLIVAX_GAME_BINARY, &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0;
    }
    // The exit status as waitpid gives it, or -1 when it has not ended by the deadline.
    int end(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string scratch(const char* name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/quellivax-window-" +
           std::to_string(getpid()) + "-" + name;
}

std::vector<std::string> withDisplay(const std::string& audioFile) {
    std::vector<std::string> environment{"DISPLAY=" + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""),
                                         "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioFile};
    // The display's key (xvfb-run makes one), and where SDL may keep its files.
    for (const char* name : {"XAUTHORITY", "HOME"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

bool shows(const Picture& seen, const Screen& screen) { return seen == windowPicture(screen, seen.width, seen.height); }

// The game's program with the disk audio, its window found.
class WindowGame : public ::testing::Test {
protected:
    Watchdog watchdog{60s};
    XServer x;
    Game game;
    const std::string audio = scratch("tone.raw"), errors = scratch("errors.txt");
    WindowId window = 0;
    Picture seen;

    void SetUp() override {
        ASSERT_NE(x.display(), nullptr);
        ASSERT_TRUE(game.start(withDisplay(audio), errors));
        window = x.findWindow("Quellivax", 10s);
        ASSERT_NE(window, 0u) << readFile(errors);
    }
    void TearDown() override {
        std::remove(audio.c_str());
        std::remove(errors.c_str());
    }

    // Whether the window comes to show one of `screens`, pixel for pixel.
    ::testing::AssertionResult comesToShow(const std::vector<Screen>& screens) {
        auto any = [&](const Picture& p) {
            for (const Screen& screen : screens)
                if (shows(p, screen)) return true;
            return false;
        };
        if (x.waitFor(window, any, 10s, seen)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << firstDifference(seen, windowPicture(screens[0], seen.width, seen.height)) << "; expected:\n"
               << screens[0].text;
    }

    // The close button: the process ends as a hang-up ends the terminal's (129 in a shell).
    void closeAndExpectTheHangUpStatus() {
        x.close(window);
        const int status = game.end(10s);
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP)
            << "status " << status << "; it said: " << readFile(errors);
    }
};

TEST_F(WindowGame, ShowsTheFirstScreenAsTheConsoleDrawsItAndEndsAtTheCloseButton) {
    const std::vector<Screen> first = gameScreens({}, 1);
    ASSERT_EQ(first.size(), 1u);
    const XServer::Box box = x.boxOf(window), screen = x.screen();
    const int scale = std::min(screen.width / 640, screen.height / 400);
    EXPECT_TRUE(box.width == 640 * scale && box.height == 400 * scale)
        << box.width << "x" << box.height << " on a screen of " << screen.width << "x" << screen.height
        << ": the window opens at the largest whole scale of the grid the screen has room for";
    EXPECT_TRUE(comesToShow(first));
    // At a prompt, whose answer to the close request is another prompt.
    closeAndExpectTheHangUpStatus();
}

TEST_F(WindowGame, ShowsTheWorkingFactoryAndPlaysTheToneOnADeviceOpenForItAlone) {
    // The first two ticks, which no breakdown can end (its chance needs three),
    // and the factory stopped in either.
    const std::vector<Screen> stoppedAtFirst = gameScreens({"5\r", "s\r"}, 4, 1);
    const std::vector<Screen> stoppedAtSecond = gameScreens({"5\r", "s\r"}, 5, 2);
    auto texts = [](const std::vector<Screen>& screens) {
        std::string all;
        for (const Screen& screen : screens) all += screen.text + "----\n";
        return all;
    };
    ASSERT_EQ(stoppedAtFirst.size(), 4u) << texts(stoppedAtFirst);
    ASSERT_EQ(stoppedAtSecond.size(), 5u) << texts(stoppedAtSecond);
    const std::vector<Screen> working{stoppedAtFirst[2], stoppedAtSecond[3]};
    const std::vector<Screen> stopped{stoppedAtFirst[3], stoppedAtSecond[4]};
    for (const Screen& screen : working)
        ASSERT_NE(screen.text.find("SYSTEM: WORKING"), std::string::npos) << screen.text;
    for (const Screen& screen : stopped) ASSERT_NE(screen.text.find("INPUT SPEED"), std::string::npos) << screen.text;

    x.type("5\r");
    x.type("s\r");
    EXPECT_TRUE(comesToShow(working));
    x.type("s");
    EXPECT_TRUE(comesToShow(stopped));
    closeAndExpectTheHangUpStatus();

    // The last tone, as the disk driver wrote it: 16-bit mono at 44100 Hz,
    // with the silence of the device's buffers around it.
    const std::string bytes = readFile(audio);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    size_t begin = 0;
    while (begin < samples.size() && samples[begin] == 0) ++begin;
    size_t end = samples.size();
    while (end > begin && samples[end - 1] == 0) --end;
    size_t crossings = 0, offLevel = 0;
    for (size_t i = begin; i < end; ++i) {
        if (samples[i] != 1638 && samples[i] != -1638) ++offLevel;
        if (i > begin && (samples[i] > 0) != (samples[i - 1] > 0)) ++crossings;
    }
    const double ms = double(end - begin) * 1000.0 / 44100.0;
    const double hz = double(crossings + 1) / 2.0 / (ms / 1000.0);
    const double silenceMs = double(samples.size() - (end - begin)) * 1000.0 / 44100.0;
    std::printf(
        "tone: %zu samples (%.2f ms), %zu zero crossings, %.2f Hz, %zu samples off +-1638, %.1f ms of silence\n",
        end - begin, ms, crossings, hz, offLevel, silenceMs);
    EXPECT_EQ(end - begin, 11025u) << "250 ms at 44100 Hz";
    EXPECT_EQ(crossings, 499u) << "1000 Hz for 250 ms: 500 half periods";
    EXPECT_EQ(offLevel, 0u) << "every sample at the page's level, 0.05 of full scale";
    // A device left open between the ticks would have written most of a second.
    EXPECT_LT(silenceMs, 100.0) << "the device was open for the tone alone";
}

TEST_F(WindowGame, EndsAsTheOtherPlatformsEndAtASignalAnInterruptAndTheGamesEnd) {
    const std::vector<Screen> first = gameScreens({}, 1);
    ASSERT_TRUE(comesToShow(first));
    // Ctrl+C at the first prompt: the game does not answer it.
    x.press(XK_Control_L, true);
    x.tap(XK_c);
    x.press(XK_Control_L, false);
    int status = game.end(10s);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "Ctrl+C: status " << status;

    ASSERT_TRUE(game.start(withDisplay(audio), errors));
    window = x.findWindow("Quellivax", 10s);
    ASSERT_NE(window, 0u) << readFile(errors);
    ASSERT_TRUE(comesToShow(first));
    kill(game.pid, SIGTERM);
    status = game.end(10s);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "SIGTERM: status " << status;

    // A speed, quit, and the final screen's Enter: the whole game, status 0.
    ASSERT_TRUE(game.start(withDisplay(audio), errors));
    window = x.findWindow("Quellivax", 10s);
    ASSERT_NE(window, 0u) << readFile(errors);
    ASSERT_TRUE(comesToShow(first));
    x.type("5\rq\r\r");
    status = game.end(20s);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game's end: status " << status;
}

TEST(WindowWithoutDisplay, SaysSoSaysSoInOneLineAndFails) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        const char* said;
    };
    const Case cases[] = {
        {"no display named", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"displays named empty", {"DISPLAY=", "WAYLAND_DISPLAY="}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a display with no server", {"DISPLAY=:97"}, "DISPLAY=:97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string errors = scratch("no-display.txt");
        Game game;
        ASSERT_TRUE(game.start(c.environment, errors));
        const int status = game.end(10s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        const std::string said = readFile(errors);
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_EQ(said.rfind("quellivax-window: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        std::remove(errors.c_str());
    }
}

}  // namespace
}  // namespace quellivax::testing::window
