// A deadline for every test of a test program: a test that runs a minute
// without ending (a loop that neither waits nor asks the console anything,
// which no bound of the in-memory console can see) ends the program with a
// message naming the test, instead of hanging until the runner's timeout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A page built without threads has none to watch from.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)

namespace quellivax::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds Deadline{60};

// The test that runs now. Never destroyed: the watching thread outlives the
// listener, which GoogleTest deletes at exit.
struct Watched {
    std::mutex lock;
    std::string name;
    Clock::time_point startedAt;
    bool running = false;
    std::atomic<bool> watching{false};
    std::condition_variable began;
    bool watcherRuns = false;
};

Watched& watched() {
    static Watched* const state = new Watched;
    return *state;
}

void watch() {
    Watched& state = watched();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.watcherRuns = true;
    }
    state.began.notify_all();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.running || Clock::now() - state.startedAt < Deadline) continue;
        std::fprintf(stderr,
                     "watchdog: %s has run %lld s without ending: the program runs on without waiting "
                     "or asking the console anything\n",
                     state.name.c_str(), static_cast<long long>(Deadline.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
}

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        Watched& state = watched();
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.name = std::string(test.test_suite_name()) + "." + test.name();
            state.startedAt = Clock::now();
            state.running = true;
        }
        // Started once, and running before the test goes on: a child a test
        // forks while a thread starts up inherits the sanitizer runtime's
        // allocator locked by it, and any thread that child starts hangs.
        if (!state.watching.exchange(true)) {
            std::thread(watch).detach();
            std::unique_lock<std::mutex> lock(state.lock);
            state.began.wait(lock, [&state] { return state.watcherRuns; });
        }
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        Watched& state = watched();
        std::lock_guard<std::mutex> guard(state.lock);
        state.running = false;
    }
};

// Registered before main runs; the program's listeners own it.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace
}  // namespace quellivax::testing

#endif
