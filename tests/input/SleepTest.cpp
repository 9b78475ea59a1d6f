// The wait in virtual time: when it ends for keys arriving at each moment,
// around its last test above all, and what the poll after it returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/input/Keyboard.h"
#include "platform/PcKeyboard.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::input {
namespace {

using platform::KeyEvent;
using testing::MemoryConsole;

const std::string AltF4Text = {'\0', 'k'};

class SleepTest : public ::testing::Test {
protected:
    MemoryConsole console;
    testing::TestEnvironment environment{console};
};

TEST_F(SleepTest, WithNoKeyTheWaitLastsItsTime) {
    const struct {
        int32_t ms;
        int64_t endsAt;
    } cases[] = {{1000, 1000}, {100, 100}, {101, 101}, {150, 150}, {151, 151},
                 {99, 99},     {1, 1},     {0, 0},     {-2, 0},    {-1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("sleepMilliseconds(" + std::to_string(c.ms) + ")");
        MemoryConsole fresh;
        testing::TestEnvironment scoped(fresh);
        sleepMilliseconds(c.ms);
        EXPECT_EQ(fresh.nowMs(), c.endsAt);
        EXPECT_EQ(pollKey(), "");
    }
    // Beyond about 24 days the milliseconds no longer fit: the longest wait.
    const struct {
        int32_t seconds;
        int64_t endsAt;
    } secondsCases[] = {{1, 1000}, {3, 3000}, {0, 0}, {2'147'484, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (const auto& c : secondsCases) {
        SCOPED_TRACE("sleepSeconds(" + std::to_string(c.seconds) + ")");
        MemoryConsole fresh;
        fresh.timeLimitMs = MemoryConsole::Unbounded;  // days of virtual time
        testing::TestEnvironment scoped(fresh);
        sleepSeconds(c.seconds);
        EXPECT_EQ(fresh.nowMs(), c.endsAt);
    }
}

// Without a high-resolution counter the wait runs on the 32-bit tick count,
// also when the count wraps around within it (after 49.7 days).
TEST_F(SleepTest, WithoutACounterTheTickCountTimesTheWaitAcrossItsWrapAround) {
    const int64_t wrap = int64_t(1) << 32;
    for (int64_t start : {int64_t(0), wrap - 300, wrap - 1000}) {
        for (int64_t keyAfter : {int64_t(-1), int64_t(400)}) {
            SCOPED_TRACE("from " + std::to_string(start) + " ms, a key after " + std::to_string(keyAfter));
            MemoryConsole fresh;
            fresh.hasPerformanceCounter = false;
            fresh.advanceMs(start);
            testing::TestEnvironment scoped(fresh);
            if (keyAfter >= 0) fresh.scheduleText(start + keyAfter, "s");
            sleepSeconds(1);
            EXPECT_EQ(fresh.nowMs() - start, keyAfter >= 0 ? keyAfter : 1000);
        }
    }
}

// The one-second wait tests for a key at 0, 50, ..., 900 ms. A key that
// arrives by the last test ends it at once; one that arrives after it is
// found by no test and leaves the wait its full second. Either way the key
// stays queued for the poll after the wait.
TEST_F(SleepTest, AKeyEndsTheWaitAtOnceUpToTheLastTest) {
    const struct {
        int64_t keyAt;
        int64_t endsAt;
    } cases[] = {{0, 0},      {1, 1},      {49, 49},    {50, 50},     {230, 230},
                 {899, 899},  {900, 900},  {901, 1000}, {920, 1000},  {949, 1000},
                 {950, 1000}, {975, 1000}, {999, 1000}, {1000, 1000}, {1001, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a key at " + std::to_string(c.keyAt) + " ms");
        MemoryConsole fresh;
        testing::TestEnvironment scoped(fresh);
        fresh.scheduleText(c.keyAt, "s");
        sleepSeconds(1);
        EXPECT_EQ(fresh.nowMs(), c.endsAt);
        EXPECT_EQ(pollKey(), c.keyAt <= c.endsAt ? "s" : "");
    }
}

// Any length keeps the test times of the sliced wait for that length: tests
// every 50 ms from 0 while more than one slice is left after the test's own.
TEST_F(SleepTest, EveryLengthKeepsItsLastTest) {
    const struct {
        int32_t ms;
        int64_t lastTest;
    } cases[] = {{100, 0}, {101, 50}, {150, 50}, {151, 100}, {250, 150}, {251, 200}, {2000, 1900}};
    for (const auto& c : cases) {
        for (int64_t keyAt : {int64_t(0), c.lastTest, c.lastTest + 1, int64_t(c.ms) - 1}) {
            SCOPED_TRACE("sleepMilliseconds(" + std::to_string(c.ms) + "), a key at " + std::to_string(keyAt));
            MemoryConsole fresh;
            testing::TestEnvironment scoped(fresh);
            fresh.scheduleText(keyAt, "s");
            sleepMilliseconds(c.ms);
            EXPECT_EQ(fresh.nowMs(), keyAt <= c.lastTest ? keyAt : c.ms);
            EXPECT_EQ(pollKey(), "s");
        }
    }
}

// Below 100 ms nothing is tested: a key does not shorten the wait.
TEST_F(SleepTest, AShortWaitIsSleptInFull) {
    console.scheduleText(10, "s");
    sleepMilliseconds(99);
    EXPECT_EQ(console.nowMs(), 99);
    EXPECT_EQ(pollKey(), "s");
}

// Three keys typed while the program was busy: the first wait ends at once;
// the keys still queued do not end the next two.
TEST_F(SleepTest, KeysTypedBeforeTheWait) {
    console.scheduleText(0, "abc");
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 0);
    EXPECT_EQ(pollKey(), "a");
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 1000);
    EXPECT_EQ(pollKey(), "b");
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 2000);
    EXPECT_EQ(pollKey(), "c");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(SleepTest, AQueuedKeyDoesNotEndAWait) {
    pushKey('q');
    checkKeyArrived();
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 1000);
    EXPECT_EQ(pollKey(), "q");
}

// The close request comes on the environment's thread and queues Alt+F4: it
// ends a wait as a key does, at once up to the last test.
TEST_F(SleepTest, ACloseRequestEndsTheWaitAsAKeyDoes) {
    const struct {
        int64_t requestAt;
        int32_t seconds;
        int64_t endsAt;
    } cases[] = {{300, 1, 300}, {900, 1, 900}, {920, 1, 1000}, {12345, -1, 12345}};
    for (const auto& c : cases) {
        SCOPED_TRACE("sleepSeconds(" + std::to_string(c.seconds) + "), a close request at " +
                     std::to_string(c.requestAt));
        MemoryConsole fresh;
        testing::TestEnvironment scoped(fresh);
        pumpConsoleInput();  // installs the handler, as the game's first prompt does
        fresh.scheduleCloseRequest(c.requestAt);
        sleepSeconds(c.seconds);
        EXPECT_EQ(fresh.nowMs(), c.endsAt);
        EXPECT_EQ(pollKey(), AltF4Text);
    }
}

// Input that gives no key, every 30 ms: it never shortens the wait, and a key
// that comes among it still ends the wait at once up to the last test.
TEST_F(SleepTest, InputThatGivesNoKeyDoesNotShortenTheWait) {
    using platform::InputEvent;
    const KeyEvent shift =
        MemoryConsole::key(platform::vk::Shift, platform::scan::LeftShift, 0, platform::ShiftPressed);
    InputEvent other;
    other.kind = InputEvent::Kind::Other;
    const struct {
        const char* name;
        InputEvent event;
    } noises[] = {
        {"a lone Shift press", MemoryConsole::keyDown(shift)},
        {"a key release", MemoryConsole::keyUp(MemoryConsole::keyForByte('a'))},
        {"a focus or buffer-size event", other},
    };
    for (const auto& noise : noises) {
        SCOPED_TRACE(noise.name);
        // A wait of -1 seconds, for a key, goes on through the noise as well.
        const struct {
            int32_t seconds;
            int64_t keyAt;
            int64_t endsAt;
        } keys[] = {{1, -1, 1000},  {1, 400, 400},  {1, 425, 425},   {1, 900, 900},
                    {1, 920, 1000}, {-1, 920, 920}, {-1, 1400, 1400}};
        for (const auto& key : keys) {
            SCOPED_TRACE("sleepSeconds(" + std::to_string(key.seconds) + "), a key at " + std::to_string(key.keyAt));
            MemoryConsole fresh;
            testing::TestEnvironment scoped(fresh);
            for (int64_t at = 0; at <= 1500; at += 30) fresh.scheduleEvent(at, noise.event);
            if (key.keyAt >= 0) fresh.scheduleText(key.keyAt, "x");
            sleepSeconds(key.seconds);
            EXPECT_EQ(fresh.nowMs(), key.endsAt);
            EXPECT_EQ(pollKey(), key.keyAt >= 0 ? "x" : "");
        }
    }
}

// -1 waits for a key that arrives, however long that takes; one already
// queued does not end it, one typed while the program was busy does.
TEST_F(SleepTest, MinusOneWaitsForAKeyThatArrives) {
    pushKey('q');
    checkKeyArrived();
    console.scheduleText(12345, "k");
    sleepSeconds(-1);
    EXPECT_EQ(console.nowMs(), 12345);
    EXPECT_EQ(pollKey(), "q");
    EXPECT_EQ(pollKey(), "k");

    console.scheduleText(console.nowMs(), "b");
    sleepSeconds(-1);
    EXPECT_EQ(console.nowMs(), 12345);
    EXPECT_EQ(pollKey(), "b");
}

}  // namespace
}  // namespace quellivax::console::input
