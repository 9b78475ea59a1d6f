// The screen of the stopped factory: robots, cookies and minutes left, and
// the notice that draws the part a broken robot needs.
#pragma once

#include "game/GameState.h"

namespace quellivax::game {

// Clears the screen and draws it; the first showing of a run lists the jobs,
// every later one the statuses with the notice under a broken robot.
void showStatusScreen(GameState& state);
// Draws the broken part into `brokenPart` and prints its name and cost.
void showPartNotice(GameState& state);

}  // namespace quellivax::game
