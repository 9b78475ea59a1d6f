// The desktop window platform: the grid drawn as code page 437's glyphs in a
// window of its own (SDL 2), the keys of the window as a console's key events,
// the beep as the real tone, and the waits on the window's own events.
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace quellivax::platform::window {

// The window, a grid of `columns` x `rows` cells (the game's 80x25; the
// tests open others) at the largest whole scale the display has room for;
// null when it cannot be opened, with `error` saying in one line what is
// missing (no display, no video driver). It never falls back to a driver that
// shows nothing.
std::unique_ptr<Platform> openWindowPlatform(std::string& error, int columns = 80, int rows = 25);

}  // namespace quellivax::platform::window
