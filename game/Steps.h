// Steps that the game loop and the repair both take, below them: an answer
// that is not empty, the empty counting pause, and the final screen that an
// ended input leads to.
#pragma once

#include <string>

#include "game/GameState.h"

namespace quellivax::game {

// The first answer typed that is not empty. At the end of redirected input
// every answer would be empty: the game ends there instead of asking without end.
std::string nonEmptyAnswer(GameState& state);

// An empty counting pause of `steps` steps: it only takes processor time.
void countPause(int steps);

// The final screen with the counts so far, one line of input, then the end
// of the program with status 0.
[[noreturn]] void endGame(GameState& state);

}  // namespace quellivax::game
