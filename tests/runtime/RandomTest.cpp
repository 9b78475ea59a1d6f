// The random generator's sequences, its seeding rules and the clock source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/BitCast.h"
#include "runtime/Random.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::runtime {
namespace {

using testing::MemoryConsole;
using testing::TestEnvironment;

// Checks the random generator and the clock through the state they share with the tests:
// randomGenerator() and clock() hand it out, and tests read or overwrite it directly. Assigning {}
// to the generator restores its initial state, which matters because randomize keeps the low byte
// left by earlier draws. Time comes from the in-memory console and is moved with advanceMs, so
// timerSeconds gives predictable values.
class RandomTest : public ::testing::Test {
protected:
    MemoryConsole console;
    // Built from the console, so it must be declared after it: members are constructed in this
    // order and destroyed in reverse.
    TestEnvironment environment{console};
};

// A draw returns the new 24-bit state divided by 2^24: 0xB49EC3 is 11837123, and 11837123 /
// 16777216 is 0.70554751. The rows form one sequence, so their order matters.
TEST_F(RandomTest, DrawsWithoutSeedingStartFromTheInitialState) {
    struct Draw {
        double value;
        uint32_t state;
    };
    const Draw expected[] = {
        {0.7055475115776062, 0xB49EC3},
        {0.5334240198135376, 0x888E7A},
        {0.5795186161994934, 0x945B55},
    };
    for (const Draw& draw : expected) {
        SCOPED_TRACE(draw.state);
        EXPECT_EQ(rnd(1), draw.value);
        EXPECT_EQ(randomGenerator().seed, draw.state);
    }
}

// 1.0 puts 0x3FF0 into the upper 16 bits. The low byte is 00 at first, but the draw leaves 0xC3
// there, so the same seed then gives 0x3FF0C3.
TEST_F(RandomTest, SeedingKeepsTheLowByteOfTheState) {
    randomize(1.0);
    EXPECT_EQ(randomGenerator().seed, 0x3FF000u);
    EXPECT_EQ(rnd(1), 0.7648736834526062);
    EXPECT_EQ(randomGenerator().seed, 0xC3CEC3u);
    randomize(1.0);
    EXPECT_EQ(randomGenerator().seed, 0x3FF0C3u);
}

// The two halves of the high word are combined by exclusive or and placed above the low byte:
// 0x40C8 xor 0x1CD6 is 0x5C1E, which gives 0x5C1E00.
TEST_F(RandomTest, SeedingFoldsTheHighWordIntoTheMiddleBits) {
    struct Case {
        double seed;
        uint32_t state;
    };
    // 12345.678 has the high word 0x40C81CD6, -5.0 has 0xC0140000; the low
    // word of the double takes no part.
    const Case cases[] = {
        {12345.678, 0x5C1E00},
        {-5.0, 0xC01400},
        {bitCast<double>(uint64_t(0x40C81CD6FFFFFFFF)), 0x5C1E00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        randomGenerator() = {};
        randomize(c.seed);
        EXPECT_EQ(randomGenerator().seed, c.state);
    }
    randomGenerator() = {};
    randomize(12345.678);
    EXPECT_EQ(rnd(1), 0.6533929705619812);
}

TEST_F(RandomTest, ZeroRepeatsTheCurrentNumber) {
    const double first = rnd(1);
    EXPECT_EQ(rnd(0), first);
    // Negative zero compares equal to zero, so it repeats the number rather than reseeding.
    EXPECT_EQ(rnd(-0.0f), first);
    EXPECT_EQ(randomGenerator().seed, 0xB49EC3u);
    randomize(1.0);
    // The repeated number is computed from the current state, so seeding changes it even without a
    // draw.
    EXPECT_EQ(rnd(0), double(0x3FF0C3) / double(1 << 24));
}

TEST_F(RandomTest, NegativeArgumentsReseedFromTheirOwnBits) {
    struct Case {
        float x;
        double value;
    };
    const Case cases[] = {{-1.0f, 0.2240070104598999}, {-0.5f, 0.7240070104598999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Whatever came before, the same negative argument gives the same number.
        for (double seed : {0.0, 1.0, 98765.4321}) {
            randomize(seed);
            rnd(1);
            EXPECT_EQ(rnd(c.x), c.value);
        }
    }
    rnd(-1.0f);
    // The state is replaced, not just the result: 0x395886 / 2^24 is the 0.22400701 expected for
    // -1.
    EXPECT_EQ(randomGenerator().seed, 0x395886u);
}

TEST_F(RandomTest, NanAdvancesLikeAPositiveArgument) {
    randomize(1.0);
    const double positive = rnd(1);
    // A NaN with the sign bit set is not negative: it must not reseed.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {nan, -nan}) {
        SCOPED_TRACE(std::signbit(x));
        // Without this reset the second pass would keep the low byte from the first draw and start
        // from another state than the one behind `positive`.
        randomGenerator() = {};
        randomize(1.0);
        EXPECT_EQ(rnd(x), positive);
    }
}

TEST_F(RandomTest, EveryResultIsBelowOne) {
    // The state's ends: 0 gives 0, its largest value 1 - 2^-24, never 1.
    randomGenerator().seed = 0;
    EXPECT_EQ(rnd(0), 0.0);
    randomGenerator().seed = 0xFFFFFF;
    EXPECT_EQ(rnd(0), 1.0 - std::ldexp(1.0, -24));
    for (int i = 0; i < 1000; ++i) {
        const double value = rnd(1);
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        ASSERT_EQ(value, std::ldexp(std::floor(std::ldexp(value, 24)), -24));
    }
}

// The state passes through all 2^24 values before it repeats.
TEST_F(RandomTest, TheStateRepeatsAfterAll2To24Values) {
    const uint32_t start = randomGenerator().seed;
    uint32_t draws = 0;
    do {
        rnd(1);
        ++draws;
    } while (randomGenerator().seed != start && draws <= (1u << 24));
    EXPECT_EQ(draws, 1u << 24);
}

TEST_F(RandomTest, MinusOneSeedsFromTheClock) {
    console.advanceMs(12'345'678);
    const double now = timerSeconds();
    // Both seedings start from the initial state, so the low byte they keep is the same and only
    // the seed can make a difference.
    randomGenerator() = {};
    randomize(-1.0);
    const uint32_t fromClock = randomGenerator().seed;
    randomGenerator() = {};
    randomize(now);
    EXPECT_EQ(randomGenerator().seed, fromClock);
    // Another negative value is a seed of its own, not a clock read.
    randomGenerator() = {};
    randomize(-1.0000001);
    EXPECT_NE(randomGenerator().seed, fromClock);
}

TEST_F(RandomTest, ClockUsesTheCounterWhenThereIsOne) {
    console.advanceMs(2500);
    EXPECT_DOUBLE_EQ(timerSeconds(), 2.5);
    EXPECT_EQ(clock().clockSource, ClockSource::PerformanceCounter);
    // One count is a microsecond, so the 2500 ms above are 2,500,000 counts.
    EXPECT_EQ(clock().secondsPerCount, 1.0 / 1'000'000.0);
    // Microsecond resolution from the counter.
    console.advanceMs(1);
    EXPECT_DOUBLE_EQ(timerSeconds(), 2.501);
    // The choice is never re-examined.
    console.hasPerformanceCounter = false;
    EXPECT_DOUBLE_EQ(timerSeconds(), 2.501);
    EXPECT_EQ(clock().clockSource, ClockSource::PerformanceCounter);
}

TEST_F(RandomTest, ClockFallsBackToTheTickCount) {
    console.hasPerformanceCounter = false;
    console.advanceMs(7);
    EXPECT_DOUBLE_EQ(timerSeconds(), 0.007);
    EXPECT_EQ(clock().clockSource, ClockSource::TickCount);
    EXPECT_EQ(clock().secondsPerCount, 0.0);
    console.hasPerformanceCounter = true;
    console.advanceMs(1000);
    EXPECT_DOUBLE_EQ(timerSeconds(), 1.007);
    EXPECT_EQ(clock().clockSource, ClockSource::TickCount);
    // The count's range: its last millisecond, then 0 again after 49.7 days.
    console.advanceMs((int64_t(1) << 32) - 1 - 1007);
    EXPECT_DOUBLE_EQ(timerSeconds(), 4294967.295);
    console.advanceMs(1);
    EXPECT_EQ(timerSeconds(), 0.0);
}

}  // namespace
}  // namespace quellivax::runtime
