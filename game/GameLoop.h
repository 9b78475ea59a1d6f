// The game's main routine: the whole control flow from the first screen to the end.
#pragma once

#include <string>

#include "game/GameState.h"

namespace quellivax::game {

// Never returns: ends the program through endProgram(0) after the final screen.
[[noreturn]] void runGame();

// The final screen with the counts so far, one line of input, then the end
// of the program with status 0.
[[noreturn]] void endGame(GameState& state);

// The first answer typed that is not empty. At the end of redirected input
// every answer would be empty: the game ends there instead of asking without end.
std::string nonEmptyAnswer(GameState& state);

// An empty counting pause of `steps` steps: it only takes processor time.
void countPause(int steps);

}  // namespace quellivax::game
