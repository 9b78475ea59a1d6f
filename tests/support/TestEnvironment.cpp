// Fresh state records and the in-memory platform for each test.
#include "tests/support/TestEnvironment.h"

#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "game/GameState.h"
#include "runtime/Random.h"
#include "runtime/Runtime.h"

namespace quellivax::testing {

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

TestEnvironment::TestEnvironment(MemoryConsole& console) : previous_(platform::install(&console)) { resetAllState(); }

TestEnvironment::~TestEnvironment() {
    resetAllState();
    platform::install(previous_);
}

}  // namespace quellivax::testing
