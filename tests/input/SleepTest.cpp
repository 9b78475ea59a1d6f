// The sliced wait in virtual time: its slices, which of them look for a key,
// and which keys end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input/Keyboard.h"
#include "platform/PcKeyboard.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::input {
namespace {

using platform::KeyEvent;
using testing::MemoryConsole;

struct Slice {
    uint32_t ms;
    bool wakeOnInput;
    bool operator==(const Slice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Slice& slice) {
    return out << slice.ms << (slice.wakeOnInput ? " tested" : " untested");
}

// `tested` slices of 50 ms that may end on input, then one untested slice.
std::vector<Slice> slices(int tested, uint32_t last) {
    std::vector<Slice> expected(size_t(tested), Slice{50, true});
    expected.push_back({last, false});
    return expected;
}

std::vector<Slice> slicesSlept(const MemoryConsole& console) {
    std::vector<Slice> log;
    for (const MemoryConsole::Sleep& sleep : console.sleeps()) log.push_back({sleep.requestedMs, sleep.wakeOnInput});
    return log;
}

class SleepTest : public ::testing::Test {
protected:
    std::vector<Slice> sleptSlices() const { return slicesSlept(console); }
    int64_t totalSlept() const {
        int64_t total = 0;
        for (const MemoryConsole::Sleep& sleep : console.sleeps()) total += sleep.sleptMs;
        return total;
    }

    MemoryConsole console;
    testing::TestEnvironment environment{console};
};

TEST_F(SleepTest, SlicesOfAWaitWithNoKey) {
    struct Case {
        int32_t ms;
        std::vector<Slice> expected;
    };
    const std::vector<Case> cases = {
        {1000, slices(19, 50)},
        {100, slices(1, 50)},
        {101, slices(2, 1)},
        {150, slices(2, 50)},
        {151, slices(3, 1)},
        {99, slices(0, 99)},
        {1, slices(0, 1)},
        {0, slices(0, 0)},
        {-2, {}},
        {-1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sleepMilliseconds(" + std::to_string(c.ms) + ")");
        MemoryConsole fresh;
        testing::TestEnvironment scoped(fresh);
        sleepMilliseconds(c.ms);
        EXPECT_EQ(slicesSlept(fresh), c.expected);
        EXPECT_EQ(fresh.nowMs(), std::max(c.ms, 0));
    }
}

TEST_F(SleepTest, SecondsAreThousandsOfMilliseconds) {
    sleepSeconds(1);
    EXPECT_EQ(sleptSlices(), slices(19, 50));
    EXPECT_EQ(totalSlept(), 1000);
    EXPECT_EQ(pollKey(), "");

    sleepSeconds(3);
    EXPECT_EQ(console.nowMs(), 4000);
    sleepSeconds(0);
    EXPECT_EQ(console.sleeps().back().requestedMs, 0u);
    EXPECT_EQ(console.nowMs(), 4000);
    size_t before = console.sleeps().size();
    sleepSeconds(-2);
    EXPECT_EQ(console.sleeps().size(), before);
}

// A key typed during the wait ends it at the next look and stays queued.
TEST_F(SleepTest, AKeyEndsTheWaitAndStaysQueued) {
    console.scheduleText(230, "s");
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 230);
    EXPECT_EQ(sleptSlices(), std::vector<Slice>(5, Slice{50, true}));
    EXPECT_EQ(pollKey(), "s");
    EXPECT_EQ(pollKey(), "");
}

// The last slice does not look for keys, so it is slept in full.
TEST_F(SleepTest, AKeyDuringTheLastSliceDoesNotShortenIt) {
    console.scheduleText(975, "x");
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 1000);
    EXPECT_EQ(sleptSlices(), slices(19, 50));
    EXPECT_EQ(pollKey(), "x");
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

// A close request arriving from the environment's thread ends a wait too.
TEST_F(SleepTest, ACloseRequestEndsTheWait) {
    console.onSleep = [](MemoryConsole& at) {
        if (at.nowMs() == 300) onConsoleControl(platform::CtrlCloseEvent);
    };
    sleepSeconds(1);
    EXPECT_EQ(console.nowMs(), 350);
    EXPECT_EQ(pollKey(), std::string({'\0', 'k'}));
}

// Input that gives no key wakes the platform's sleep, but the slice goes on
// to its end: the wait is as long as with no input at all.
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
        {"a focus event", other},
        {"a buffer-size event", other},
    };
    for (const auto& noise : noises) {
        SCOPED_TRACE(noise.name);
        // No key; a key that wakes the sleep itself; a key that comes right
        // after noise woke it, found at the next test.
        const struct {
            int64_t keyAt;
            int64_t endsAt;
        } keys[] = {{-1, 1000}, {400, 400}, {425, 450}};
        for (const auto& key : keys) {
            SCOPED_TRACE(key.keyAt);
            MemoryConsole fresh;
            testing::TestEnvironment scoped(fresh);
            for (int64_t at = 0; at <= 1500; at += 30) fresh.scheduleEvent(at, noise.event);
            if (key.keyAt >= 0) fresh.scheduleText(key.keyAt, "x");
            sleepSeconds(1);
            EXPECT_EQ(fresh.nowMs(), key.endsAt);
            EXPECT_EQ(pollKey(), key.keyAt >= 0 ? "x" : "");
        }
    }
}

// -1 waits for a key however long that takes, in tested slices.
TEST_F(SleepTest, MinusOneWaitsForAKey) {
    console.scheduleText(12345, "k");
    sleepSeconds(-1);
    EXPECT_EQ(console.nowMs(), 12345);
    EXPECT_EQ(sleptSlices(), std::vector<Slice>(247, Slice{50, true}));
    EXPECT_EQ(pollKey(), "k");
}

}  // namespace
}  // namespace quellivax::console::input
