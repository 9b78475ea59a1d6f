// The record of checks for the Win32 test program, which runs without a test
// framework (none is built for the cross compiler). A child writes each check
// to its report as the check ends, so that the parent shows it at once and a
// child that stops has already told how far it came; a step that could hang
// runs under a time limit of its own and names itself when it passes it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/Platform.h"

namespace quellivax::testing::win32 {

class Checks {
public:
    // Appends to the report at `path`, which the parent reads while the child runs.
    explicit Checks(const std::string& path);
    ~Checks();
    Checks(const Checks&) = delete;
    Checks& operator=(const Checks&) = delete;

    // One line of the report, written through at once; any thread may call it.
    void note(const std::string& line);
    void expect(bool ok, const std::string& what);
    void expectEqual(const std::string& expected, const std::string& got, const std::string& what);
    // A console call that sets up a check (named by `context`), given its
    // result and named: a refusal fails the check with the call's error code.
    // True when it was done.
    bool setUp(BOOL done, const char* call, const std::string& context = {});
    int failures() const { return failures_.load(); }

    // Reports `what` as failed and ends the process at once, with the number
    // of failures as its status: for a step that never ended, from the thread
    // that watched it.
    [[noreturn]] void abandon(const std::string& what);

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    CRITICAL_SECTION lock_;
    std::atomic<int> failures_{0};
};

// Limits a step that could hang (a wait, a pump of the input, a thread
// joined): when the step has not ended within `limitMs`, the child reports
// "<what> did not end within N ms" and ends. The limit is far above what the
// step takes on a loaded machine and far below the parent's limit for a group.
class Bound {
public:
    static constexpr DWORD DefaultLimitMs = 20000;
    Bound(Checks& checks, std::string what, DWORD limitMs = DefaultLimitMs);
    ~Bound();
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

private:
    static DWORD WINAPI watch(void* self);
    Checks& checks_;
    std::string what_;
    DWORD limitMs_;
    HANDLE ended_ = nullptr;
    HANDLE watcher_ = nullptr;
};

// Elapsed time by the performance counter: under Wine the tick count lags it
// by up to a tick of its own (11 ms short over a 150 ms Sleep was seen).
class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart();
    // Whole milliseconds since the start, rounded down.
    DWORD ms() const;

private:
    int64_t start_ = 0;
};

// By the counter a wait may seem to end up to a millisecond early, by rounding.
constexpr DWORD EarlyMs = 1;

std::string tookText(DWORD ms);

// Runs `step` under a Bound named `what`; how long it took.
template <class Step>
DWORD timed(Checks& checks, const std::string& what, Step step, DWORD limitMs = Bound::DefaultLimitMs) {
    Bound bound(checks, what, limitMs);
    const Stopwatch clock;
    step();
    return clock.ms();
}

// Runs each check of a group on `platform`, each under a Bound of a minute
// named after it, so that a step without a bound of its own that hangs is
// still named by its check.
struct NamedCheck {
    const char* name;
    void (*run)(Checks&, platform::Platform&);
};
void runChecks(Checks& checks, platform::Platform& platform, std::initializer_list<NamedCheck> list);

// What a child's standard input or output is: its console, a file, or no
// handle at all.
enum class Stream { Console, File, None };

// The groups, each run inside a child process.
void checkPlatformOnConsole(Checks& checks);
// The platform on the streams the child was given.
void checkPlatformStreams(Checks& checks, Stream input, Stream output);
void checkScenarios(Checks& checks);
void checkRobustness(Checks& checks);
void checkWaits(Checks& checks);
// Ends the child through the platform, with ExitStatus.
void checkExit(Checks& checks);
constexpr DWORD ExitStatus = 42;

// What the redirected child is given on standard input and must write to
// standard output; the parent supplies and verifies them.
extern const std::string RedirectedInput;
extern const std::string RedirectedOutput;

}  // namespace quellivax::testing::win32
