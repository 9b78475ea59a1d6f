// Wear and breakdown of the robots while the factory runs, and the repair
// that follows a breakdown.
#pragma once

#include "game/GameState.h"

namespace quellivax::game {

// One tick's wear for `robot` (1 to 4); true when the robot broke down.
bool wearStep(GameState& state, int robot);
// The repair after a breakdown: the notice, the confirmation, the cost, the
// banner animation and the robots in danger put back to "OK". When redirected
// input ends before the confirmation, the game ends here instead.
void repairFactory(GameState& state);

}  // namespace quellivax::game
