// An RAII guard for one test: installs a platform (the in-memory console, or a
// real one the guard owns) as the process's and gives every state record of
// the program fresh initial values; on destruction, on every way out of the
// test (a failed assertion too), it puts the previous platform back and then
// closes the one it owns. A test that looks at what the closing left (a
// terminal given back) closes it itself first.
#pragma once

#include <memory>

#include "platform/Platform.h"
#include "tests/support/MemoryConsole.h"

namespace quellivax::testing {

// Gives every process-wide state record its initial values.
void resetAllState();

class TestEnvironment {
public:
    // `console` stays the caller's.
    explicit TestEnvironment(platform::Platform& console);
    // The guard closes `console` after the previous one is back.
    explicit TestEnvironment(std::unique_ptr<platform::Platform> console);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    platform::Platform& platform() { return *installed_; }
    // What the destruction does, now; then nothing more.
    void close();

private:
    std::unique_ptr<platform::Platform> owned_;
    platform::Platform* installed_;
    platform::Platform* previous_;
    bool closed_ = false;
};

}  // namespace quellivax::testing
