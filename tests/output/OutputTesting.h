// Shared by the output tests: an in-memory console of a given size installed
// as the platform with fresh state, and the buffer shown as text.
#pragma once

#include <string>

#include "console/output/Output.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::output {

struct Console {
    explicit Console(int width = 80, int height = 25) : console(width, height) {}
    Console(int width, int bufferHeight, int windowHeight) : console(width, bufferHeight, windowHeight) {}

    testing::MemoryConsole console;
    testing::TestEnvironment environment{console};
};

// Every buffer row, trailing blanks removed, trailing empty rows dropped.
inline std::string bufferText(const testing::MemoryConsole& console) {
    return testing::trimmedRows(console.bufferLines());
}

}  // namespace quellivax::console::output
