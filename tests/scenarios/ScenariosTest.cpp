// The shared console scenarios on the in-memory console; the Win32 tests run
// the same ones on a real console.
#include <gtest/gtest.h>

#include "tests/scenarios/Scenarios.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::testing::scenarios {
namespace {

TEST(ConsoleScenarios, GiveTheirScreensOnTheMemoryConsole) {
    for (const Scenario& scenario : allScenarios()) {
        SCOPED_TRACE(scenario.name);
        MemoryConsole console(scenario.console.width, scenario.console.bufferHeight, scenario.console.windowHeight);
        TestEnvironment environment(console);
        for (const platform::KeyEvent& key : scenario.keys) console.scheduleKey(0, key);

        EXPECT_EQ(scenario.run(), scenario.expectedResult);
        EXPECT_EQ(console.screen('_'), scenario.expectedScreen);
        if (!scenario.expectedBuffer.empty()) {
            EXPECT_EQ(trimmedRows(console.bufferLines()), scenario.expectedBuffer);
        }
    }
}

}  // namespace
}  // namespace quellivax::testing::scenarios
