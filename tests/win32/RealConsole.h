// Access to the real console of the test's child process that goes around the
// platform: its geometry, a snapshot of its cells, and events put into its
// input. Every console call here is checked: a refusal fails the check that
// the call sets up, with the call's error code.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "Checks.h"
#include "platform/Platform.h"
#include "tests/support/MemoryConsole.h"

namespace quellivax::testing::win32 {

// Gives the console a buffer of width x bufferHeight with a window of
// windowHeight rows at its top, blank in attribute 7, the cursor at the top-left
// and visible, and no pending input; `context` names the check it sets up.
// False, with the refusal reported, when the console did not take it.
bool resetConsole(Checks& checks, const std::string& context, int width, int bufferHeight, int windowHeight);

// The console's buffer, attributes, window, cursor and visibility copied into
// an in-memory console, so that both are shown the same way.
MemoryConsole snapshot(Checks& checks);

// Everything a console shows, as text: the characters and attributes of every
// row, the window, the cursor and its visibility.
std::string describe(const MemoryConsole& console);

// Puts a press and a release of each key into the console's input.
void typeKeys(Checks& checks, const std::vector<platform::KeyEvent>& keys);
// Puts the records into the console's input as they are.
void putRecords(Checks& checks, const std::vector<INPUT_RECORD>& records);
// Puts one event that is not a key event (a focus event) into the input.
void putFocusEvent(Checks& checks);
// Empties the console's input.
void flushInput(Checks& checks);
// The number of events in the console's input.
DWORD pendingEvents(Checks& checks);

}  // namespace quellivax::testing::win32
