// The platform in a browser page: the grid drawn on the page's xterm.js
// terminal, keys decoded from the bytes it types, sleeps and beeps that give
// the browser its turn while the program's calls stay blocking (Asyncify).
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace quellivax::platform::web {

// The page's screen, columns x rows cells; the page's terminal takes that size.
// The game's screen is 80x25; tests of the page's screen use smaller ones.
std::unique_ptr<Platform> openWebPlatform(int columns, int rows);

}  // namespace quellivax::platform::web
