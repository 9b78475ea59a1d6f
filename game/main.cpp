// The process entry: --help and --version answered, else the start-up, then
// the game, which ends the program itself.
#include <cstdio>
#include <memory>

#include "game/CommandLine.h"
#include "game/GameLoop.h"
#include "platform/Native.h"
#include "runtime/Runtime.h"

int main(int argc, char** argv) {
    using namespace quellivax;
    if (const auto answer = game::commandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    // Lives until the process ends: the game ends it through the platform.
    const std::unique_ptr<platform::Platform> console = platform::openNativePlatform();
    platform::install(console.get());
    runtime::initRuntime();
    runtime::registerExitStep(runtime::finalizeRuntime);
    game::runGame();
}
