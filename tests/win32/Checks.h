// A small record of failed checks for the Win32 test program, which runs
// without a test framework (none is built for the cross compiler).
#pragma once

#include <string>

namespace quellivax::testing::win32 {

struct Checks {
    std::string report;
    int failures = 0;

    void note(const std::string& line) { report += line + "\n"; }
    void expect(bool ok, const std::string& what) {
        if (ok) return;
        ++failures;
        note("FAILED: " + what);
    }
    void expectEqual(const std::string& expected, const std::string& got, const std::string& what) {
        if (expected == got) return;
        ++failures;
        note("FAILED: " + what + "\n--- expected\n" + expected + "\n--- got\n" + got + "\n---");
    }
};

// The groups, each run inside a child process.
void checkPlatformOnConsole(Checks& checks);
void checkPlatformRedirected(Checks& checks);
void checkScenarios(Checks& checks);
void checkRobustness(Checks& checks);
void checkWaits(Checks& checks);

// What the redirected child is given on standard input and must write to
// standard output; the parent supplies and verifies them.
extern const std::string RedirectedInput;
extern const std::string RedirectedOutput;

}  // namespace quellivax::testing::win32
