// The shared console scenarios on the page's real xterm.js screen: for each,
// the page's terminal takes the scenario's size, the browser test types its
// keys into the page, the scenario runs, and the page reads back what its
// screen shows, for the test to compare with the in-memory console's screens.
#include <emscripten.h>

#include <string>

#include "platform/Platform.h"
#include "platform/web/WebPlatform.h"
#include "tests/scenarios/Scenarios.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

// clang-format off
// Resolves once the test has typed the keys, given as JSON: [{"ch":97},{"vk":37},...].
EM_ASYNC_JS(void, scenario_type_keys, (int index, const char* keys), {
    await window.scenarioDriver.typeKeys(index, JSON.parse(UTF8ToString(keys)));
});

// Resolves once the page's screen shows what was written and has been read;
// the test compares it with what the scenario expects.
EM_ASYNC_JS(void, scenario_report, (int index, const char* name, const char* result, const char* expectedResult,
                                    const char* expectedScreen), {
    await window.scenarioDriver.report({
        index: index,
        name: UTF8ToString(name),
        result: UTF8ToString(result),
        expectedResult: UTF8ToString(expectedResult),
        expectedScreen: UTF8ToString(expectedScreen),
    });
});

EM_JS(void, scenario_skip, (int index, const char* name, const char* why), {
    window.scenarioDriver.skip({index: index, name: UTF8ToString(name), why: UTF8ToString(why)});
});

EM_JS(void, scenario_done, (), {
    window.scenarioDriver.finish();
});
// clang-format on

namespace {

using quellivax::platform::KeyEvent;
namespace scenarios = quellivax::testing::scenarios;
namespace web = quellivax::platform::web;

// A key as the test presses it: by the character it types, or by its virtual
// key when it types none.
std::string keysAsJson(const std::vector<KeyEvent>& keys) {
    std::string json = "[";
    for (const KeyEvent& key : keys) {
        if (json.size() > 1) json += ',';
        json += key.character != 0 ? "{\"ch\":" + std::to_string(key.character) + "}"
                                   : "{\"vk\":" + std::to_string(key.virtualKey) + "}";
    }
    return json + "]";
}

}  // namespace

int main() {
    const std::vector<scenarios::Scenario>& all = scenarios::allScenarios();
    for (size_t i = 0; i < all.size(); ++i) {
        const scenarios::Scenario& scenario = all[i];
        const int index = int(i);
        if (scenario.console.bufferHeight != scenario.console.windowHeight) {
            scenario_skip(index, scenario.name,
                          "the page's screen is its buffer: there is no taller buffer to move the window down");
            continue;
        }
        quellivax::testing::TestEnvironment environment(
            web::openWebPlatform(scenario.console.width, scenario.console.windowHeight));
        quellivax::platform::Platform* screen = &environment.platform();
        scenario_type_keys(index, keysAsJson(scenario.keys).c_str());
        std::string result = scenario.run();
        // A sleep draws the frame, as a wait for a key would.
        quellivax::testing::sleepFor(*screen, 1, false);
        scenario_report(index, scenario.name, result.c_str(), scenario.expectedResult.c_str(),
                        scenario.expectedScreen.c_str());
    }
    scenario_done();
}
