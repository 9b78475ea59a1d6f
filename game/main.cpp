// The process entry: the start-up, then the game, which ends the program itself.
#include "game/GameLoop.h"
#include "platform/Native.h"
#include "runtime/Runtime.h"

int main() {
    using namespace quellivax;
    platform::install(platform::openNativePlatform());
    runtime::initRuntime();
    runtime::registerExitStep(runtime::finalizeRuntime);
    game::runGame();
}
