// Access to the real console of the test's child process that goes around the
// platform: its geometry, a snapshot of its cells, and keys put into its input.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/MemoryConsole.h"

namespace quellivax::testing::win32 {

// Gives the console a buffer of width x bufferHeight with a window of
// windowHeight rows at its top, blank in attribute 7, the cursor at the top-left
// and visible, and no pending input; `why` tells what failed.
bool resetConsole(int width, int bufferHeight, int windowHeight, std::string& why);

// The console's buffer, attributes, window, cursor and visibility copied into
// an in-memory console, so that both are shown the same way.
MemoryConsole snapshot();

// Everything a console shows, as text: the characters and attributes of every
// row, the window, the cursor and its visibility.
std::string describe(const MemoryConsole& console);

// Puts a press and a release of each key into the console's input.
void typeKeys(const std::vector<platform::KeyEvent>& keys);
// Puts one event that is not a key event (a focus event) into the input.
void putFocusEvent();

}  // namespace quellivax::testing::win32
