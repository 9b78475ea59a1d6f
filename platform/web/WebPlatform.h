// The platform in a browser page: the grid drawn on the page's xterm.js
// terminal, keys decoded from the bytes it types, sleeps and beeps that give
// the browser its turn while the program's calls stay blocking (Asyncify).
#pragma once

#include "platform/Platform.h"

namespace quellivax::platform::web {

// The page's screen, columns x rows cells; the page's terminal takes that size.
// The game's screen is 80x25; tests of the page's screen use smaller ones.
Platform* openWebPlatform(int columns, int rows);
void closeWebPlatform(Platform* platform);

}  // namespace quellivax::platform::web
