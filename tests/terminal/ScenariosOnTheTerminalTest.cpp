// The shared console scenarios on the terminal platform over a pseudo-terminal:
// their keys typed as a terminal sends them, their screens read back through
// the VT emulator, held to the screens of the in-memory console.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Deadline.h"
#include "Pty.h"
#include "platform/PcKeyboard.h"
#include "platform/terminal/TerminalPlatform.h"
#include "tests/scenarios/Scenarios.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::testing::scenarios {
namespace {

namespace vk = platform::vk;

// The bytes an xterm sends for a key press: its character, or the sequence of
// a cursor or editing key.
std::string bytesOf(const platform::KeyEvent& key) {
    if (key.character != 0) return std::string(1, char(key.character));
    switch (key.virtualKey) {
        case vk::Up:
            return "\x1b[A";
        case vk::Down:
            return "\x1b[B";
        case vk::Right:
            return "\x1b[C";
        case vk::Left:
            return "\x1b[D";
        case vk::Home:
            return "\x1b[H";
        case vk::End:
            return "\x1b[F";
        case vk::Insert:
            return "\x1b[2~";
        case vk::Delete:
            return "\x1b[3~";
        default:
            ADD_FAILURE() << "no bytes for virtual key " << key.virtualKey;
            return "";
    }
}

std::string drain(int master) {
    std::string bytes;
    char buffer[65536];
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, 50) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

TEST(ConsoleScenarios, GiveTheirScreensOnTheTerminal) {
    for (const Scenario& scenario : allScenarios()) {
        SCOPED_TRACE(scenario.name);
        if (scenario.console.bufferHeight != scenario.console.windowHeight) {
            std::printf("skipped \"%s\": the terminal's screen is its buffer, there is no taller one\n", scenario.name);
            continue;
        }
        int master = -1, slave = -1;
        ASSERT_TRUE(openTestPty(master, slave, scenario.console.width, scenario.console.windowHeight));
        platform::terminal::TerminalSignals signals;
        platform::terminal::TerminalOptions options;
        options.inputFd = slave;
        options.outputFd = slave;
        options.term = "xterm-256color";
        options.signals = &signals;
        TestEnvironment environment(platform::terminal::openTerminalPlatform(options));
        platform::Platform* terminal = &environment.platform();
        // Typed while the scenario runs; a lone ESC is the Esc key only once
        // the pause after it has passed.
        std::thread typist([&scenario, master] {
            for (const platform::KeyEvent& key : scenario.keys) {
                std::string bytes = bytesOf(key);
                [[maybe_unused]] ssize_t n = write(master, bytes.data(), bytes.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(bytes == "\x1b" ? 150 : 2));
            }
        });
        std::string result;
        {
            // The scenario reads its keys until its last: one the terminal
            // lost would leave it waiting for more.
            Deadline deadline(std::string("the end of the scenario \"") + scenario.name + "\"", {},
                              std::chrono::seconds(30));
            result = scenario.run();
        }
        typist.join();
        sleepFor(*terminal, 0, false);  // about to wait: the screen is brought up to date
        platform::vt::VtEmulator vt(scenario.console.width, scenario.console.windowHeight);
        vt.feed(drain(master));
        environment.close();
        close(master);
        close(slave);
        EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
        EXPECT_EQ(result, scenario.expectedResult);
        EXPECT_EQ(vt.screen(U'_'), scenario.expectedScreen);
    }
}

}  // namespace
}  // namespace quellivax::testing::scenarios
