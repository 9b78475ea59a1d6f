// The game's main routine: the whole control flow from the first screen to the end.
#pragma once

#include "game/GameState.h"

namespace quellivax::game {

// Never returns: ends the program through endProgram(0) after the final screen.
[[noreturn]] void runGame();

}  // namespace quellivax::game
