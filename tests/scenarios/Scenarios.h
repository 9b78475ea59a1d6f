// Console scenarios shared by the in-memory console's tests and the real Win32
// console's tests: each drives the output and input services and says what the
// screen must show afterwards, so the two consoles are held to the same screens.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::testing::scenarios {

// A buffer of width x bufferHeight with a window of windowHeight rows at its top.
struct Geometry {
    int width;
    int bufferHeight;
    int windowHeight;
};

// Written with designated initialisers; the fields left out are empty.
struct Scenario {
    const char* name = "";
    Geometry console{};
    // Typed before the run starts: a press and a release for each.
    std::vector<platform::KeyEvent> keys{};
    // Drives the console services; returns what they handed back (the fields
    // read), each followed by "|".
    std::string (*run)() = nullptr;
    std::string expectedResult{};
    // The window, as MemoryConsole::screen('_') shows it.
    std::string expectedScreen{};
    // The whole buffer, trailing blanks and empty rows dropped; empty when
    // the window already tells everything.
    std::string expectedBuffer{};
};

const std::vector<Scenario>& allScenarios();

}  // namespace quellivax::testing::scenarios
