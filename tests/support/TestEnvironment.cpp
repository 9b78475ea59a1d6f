// Fresh state records and the in-memory platform for each test.
#include "tests/support/TestEnvironment.h"

#include <utility>

#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "game/GameState.h"
#include "runtime/Random.h"
#include "runtime/Runtime.h"

namespace quellivax::testing {

// Each accessor's result is assigned over in place; the key queue alone is reset through its own
// function.
void resetAllState() {
    console::output::consoleScreen() = {};
    console::input::resetKeyQueue();
    console::input::inputStream() = {};
    runtime::randomGenerator() = {};
    runtime::clock() = {};
    runtime::exitSteps() = {};
    game::gameState() = {};
    game::tableItems() = {};
}

TestEnvironment::TestEnvironment(platform::Platform& console)
    : installed_(&console), previous_(platform::install(&console)) {
    resetAllState();
}

// Members initialize in declaration order, so `owned_` already holds the platform when
// `installed_` reads it; `console` is empty by then.
TestEnvironment::TestEnvironment(std::unique_ptr<platform::Platform> console)
    : owned_(std::move(console)), installed_(owned_.get()), previous_(platform::install(installed_)) {
    resetAllState();
}

TestEnvironment::~TestEnvironment() { close(); }

void TestEnvironment::close() {
    // Makes the destructor do nothing after an explicit close; a second pass would install
    // `previous_` over whatever was installed since.
    if (closed_) return;
    closed_ = true;
    resetAllState();
    platform::install(previous_);
    // Comes after the reinstall so that the installed platform is not one already destroyed; does
    // nothing when the caller owns the console.
    owned_.reset();
}

}  // namespace quellivax::testing
