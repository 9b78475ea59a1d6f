// A deadline for a wait that a broken build would never end, so that the
// test fails by itself, saying what it waited for, instead of by the
// runner's timeout.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace quellivax::testing {

class Deadline {
public:
    // Armed from now until destruction, which says the wait is over. Should
    // `limit` pass first, the test fails naming `what`, and `rescue` (a key
    // typed, say) is given to end the wait; one that not even that ends, or
    // that has no rescue, ends the process as failed, with the same message.
    explicit Deadline(std::string what, std::function<void()> rescue = {},
                      std::chrono::seconds limit = std::chrono::seconds(5))
        : what_(std::move(what)), rescue_(std::move(rescue)), thread_([this, limit] { watch(limit); }) {
        // The thread is waiting before the test goes on: a child forked while
        // a thread starts up inherits the sanitizer runtime's allocator locked
        // by it, and any thread that child starts hangs on that lock.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        started_ = true;
        changed_.notify_all();
        if (changed_.wait_for(lock, limit, [this] { return over_; })) return;
        const std::string message = "gave up after " + std::to_string(limit.count()) + " s waiting for " + what_;
        ADD_FAILURE() << message;
        if (rescue_) {
            rescue_();
            if (changed_.wait_for(lock, limit, [this] { return over_; })) return;
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: %s; nothing ended the wait\n", test != nullptr ? test->test_suite_name() : "",
                     test != nullptr ? test->name() : "", message.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::string what_;
    std::function<void()> rescue_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool over_ = false;
    std::thread thread_;
};

// A deadline for each whole test of the program that registers it: a loop
// over the input that never runs dry, or a wait no deadline of its own
// covers, fails the test by name long before the runner's timeout.
class DeadlineForEveryTest : public ::testing::EmptyTestEventListener {
public:
    explicit DeadlineForEveryTest(std::chrono::seconds limit) : limit_(limit) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        deadline_ = std::make_unique<Deadline>("the test to end (a wait or a loop over the input that nothing ended)",
                                               std::function<void()>{}, limit_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { deadline_.reset(); }

    // Registers one for the tests of this program; call it from a static initialiser.
    static bool registerFor(std::chrono::seconds limit) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new DeadlineForEveryTest(limit));
        return true;
    }

private:
    std::chrono::seconds limit_;
    std::unique_ptr<Deadline> deadline_;
};

}  // namespace quellivax::testing
