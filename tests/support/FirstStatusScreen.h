// The first status screen, as the game shows it at the start: the one copy
// the tests compare it with. The shell tests (tests/lib/game.sh) read their
// lines from here too, those of the raw string below, as they stand.
#pragma once

#include <string>

namespace quellivax::testing {

inline const std::string FirstStatusScreen = R"(QUELLIVAX
SYSTEM: STOPPED
ROBOT STATUS
PLUVASK        MIXES DOUGH
DAXIL          ROLLS DOUGH
MORVE          CUTS COOKIES
TULKI          PUTS COOKIES IN OVEN

COOKIES PRODUCED:  0
MINUTES LEFT:  60
)";

}  // namespace quellivax::testing
