// The shared console scenarios on the real Win32 console: the same keys typed
// into its input, the same screens expected back from its buffer.
#include "Checks.h"
#include "RealConsole.h"
#include "platform/win32/Win32Platform.h"
#include "tests/scenarios/Scenarios.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::testing::win32 {

void checkScenarios(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    for (const scenarios::Scenario& scenario : scenarios::allScenarios()) {
        const std::string name = scenario.name;
        Bound bound(checks, "the scenario \"" + name + "\"", 60000);
        if (!resetConsole(checks, name, scenario.console.width, scenario.console.bufferHeight,
                          scenario.console.windowHeight))
            continue;
        resetAllState();
        typeKeys(checks, scenario.keys);

        std::string result;
        timed(checks, name + ": its run", [&] { result = scenario.run(); });
        MemoryConsole seen = snapshot(checks);
        checks.expectEqual(scenario.expectedResult, result, name + ": what was read");
        checks.expectEqual(scenario.expectedScreen, seen.screen('_'), name + ": the window");
        if (!scenario.expectedBuffer.empty())
            checks.expectEqual(scenario.expectedBuffer, trimmedRows(seen.bufferLines()), name + ": the buffer");
    }
}

}  // namespace quellivax::testing::win32
