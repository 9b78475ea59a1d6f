// The game's main routine: the whole control flow from the first screen to the end.
#pragma once

#include "game/GameState.h"

namespace quellivax::game {

// Never returns: ends the program through endProgram(0) after the final screen.
[[noreturn]] void runGame();

// The final screen with the counts so far, one line of input, then the end
// of the program with status 0.
[[noreturn]] void endGame(GameState& state);

// An empty counting pause of `steps` steps: it only takes processor time.
void countPause(int steps);

}  // namespace quellivax::game
