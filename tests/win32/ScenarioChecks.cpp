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
        std::string why;
        if (!resetConsole(scenario.console.width, scenario.console.bufferHeight, scenario.console.windowHeight, why)) {
            checks.expect(false, std::string(scenario.name) + ": " + why);
            continue;
        }
        resetAllState();
        typeKeys(scenario.keys);

        std::string result = scenario.run();
        MemoryConsole seen = snapshot();
        checks.expectEqual(scenario.expectedResult, result, std::string(scenario.name) + ": what was read");
        checks.expectEqual(scenario.expectedScreen, seen.screen('_'), std::string(scenario.name) + ": the window");
        if (!scenario.expectedBuffer.empty())
            checks.expectEqual(scenario.expectedBuffer, trimmedRows(seen.bufferLines()),
                               std::string(scenario.name) + ": the buffer");
    }
}

}  // namespace quellivax::testing::win32
