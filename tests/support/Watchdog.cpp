// A deadline for every test of a test program: a test that runs a minute
// without ending (a loop that neither waits nor asks the console anything,
// which no bound of the in-memory console can see) ends the program with a
// message naming the test, instead of hanging until the runner's timeout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            name_ = std::string(test.test_suite_name()) + "." + test.name();
            startedAt_ = Clock::now();
            running_ = true;
        }
        if (!watching_.exchange(true)) std::thread([this] { watch(); }).detach();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> guard(lock_);
        running_ = false;
    }

private:
    void watch() {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::lock_guard<std::mutex> guard(lock_);
            if (!running_ || Clock::now() - startedAt_ < Deadline) continue;
            std::fprintf(stderr,
                         "watchdog: %s has run %lld s without ending: the program runs on without waiting "
                         "or asking the console anything\n",
                         name_.c_str(), static_cast<long long>(Deadline.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    std::mutex lock_;
    std::string name_;
    Clock::time_point startedAt_;
    bool running_ = false;
    std::atomic<bool> watching_{false};
};

// Registered before main runs; the program's listeners own it.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace
}  // namespace quellivax::testing

#endif
