// The process entry: --help and --version answered, else the start-up, then
// the game, which ends the program itself.
#include <cstdio>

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
    platform::install(platform::openNativePlatform());
    runtime::initRuntime();
    runtime::registerExitStep(runtime::finalizeRuntime);
    game::runGame();
}
