// An RAII guard for one test: installs an in-memory console as the process's
// platform and gives every state record of the program fresh initial values;
// on destruction it puts the previous platform back.
#pragma once

#include "tests/support/MemoryConsole.h"

namespace quellivax::testing {

// Gives every process-wide state record its initial values.
void resetAllState();

class TestEnvironment {
public:
    explicit TestEnvironment(MemoryConsole& console);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

private:
    platform::Platform* previous_;
};

}  // namespace quellivax::testing
