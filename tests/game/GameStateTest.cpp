// The conversion of texts to numbers, the tables filled from the built-in
// items, and how numbers are stored.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/output/Output.h"
#include "game/GameState.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::game {
namespace {

using testing::MemoryConsole;
using testing::TestEnvironment;

class GameStateTest : public ::testing::Test {
protected:
    MemoryConsole console;
    TestEnvironment environment{console};
};

TEST(TextToNumber, EveryForm) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"2.5", 2.5},
        {" 42", 42},
        {"42abc", 42},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"s", 0},
        {"S", 0},
        {"3", 3},
        {"&H3", 3},
        {"&h1F", 31},
        {"&O17", 15},
        {"&B101", 5},
        {"1D2", 100},
        {"&X5", 0},
        {"&H", 0},
        {"&HFFFFFFFFFFFFFFFF", -1},
        // The prefixed forms stop at the first byte that is no digit of their base.
        {"&o78", 7},
        {"&b1021", 2},
        {"&hfFz9", 255},
        {"  &H10", 16},
        {"\t&H10", 0},  // only spaces are skipped in front of a prefix
        // 64-bit wrap: seventeen digits lose the top one.
        {"&H1FFFFFFFFFFFFFFFF", -1},
        {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0},
        {"&H8000000000000000", -9223372036854775808.0},
        {"&", 0},
        {"&&H1", 0},
        // Exponents, in either letter, and the decimal prefix rule.
        {"1d-2", 0.01},
        {"2E3", 2000},
        {"1e", 1},
        {"1e+", 1},
        {"-3.5", -3.5},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"-.25x", -0.25},
        {"1.5.5", 1.5},
        {"--1", 0},
        {"+-1", 0},
        {"-", 0},
        {".", 0},
        {"\t5", 5},
        {" \t 6", 6},
        // In front of a decimal number every blank of the C locale is skipped.
        {"\n5", 5},
        {"\v5", 5},
        {"\f5", 5},
        {"\r5", 5},
        {"\x1c"
         "5",
         0},
        {"3,4", 3},
        {"1 2", 1},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1D400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0},
        // An exponent beyond what a 64-bit integer holds.
        {"1e9999999999999999999", std::numeric_limits<double>::infinity()},
        {"1e-9999999999999999999", 0},
        {"0e9999999999999999999", 0},
        {"0.0000000000000000000000000000000000000000000000001e-300", 0},
        {"12345678901234567890e-30", 12345678901234567890e-30},
        // Refused forms: only their decimal prefix counts.
        {"0x1A", 0},
        {"inf", 0},
        {"-infinity", 0},
        {"nan", 0},
        {"1,000", 1},
        {"2,5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(textToNumber(c.text), c.value);
    }
}

TEST(TextToNumber, NeverReadsPastTheText) {
    // Only the first bytes of a longer buffer belong to the text.
    const std::string buffer = "12345&H77";
    struct Case {
        size_t offset;
        size_t length;
        double value;
    };
    const Case cases[] = {{0, 2, 12}, {0, 0, 0}, {1, 1, 2}, {5, 3, 7}, {5, 2, 0}, {0, 3, 123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(buffer.substr(c.offset, c.length));
        EXPECT_EQ(textToNumber(std::string_view(buffer).substr(c.offset, c.length)), c.value);
    }
    const std::string withNul(
        "7\0"
        "9",
        3);
    EXPECT_EQ(textToNumber(withNul), 7);
    // Every byte value, alone and after a digit, converts without harm.
    for (int b = 0; b < 256; ++b) {
        const std::string alone(1, char(b));
        const double value = textToNumber(alone);
        EXPECT_EQ(value, b >= '0' && b <= '9' ? b - '0' : 0) << "byte " << b;
        EXPECT_EQ(textToNumber("4" + alone), b >= '0' && b <= '9' ? 40 + b - '0' : 4) << "byte " << b;
    }
}

TEST(GameNumbers, StoreInSinglePrecision) {
    struct Case {
        double value;
        float stored;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    const Case cases[] = {
        {1.68, 1.68f},
        {0.1, 0.1f},
        {1e39, infinity},
        {-1e39, -infinity},
        {double(largest), largest},
        {double(largest) + 0x1p102, largest},
        {double(largest) + 0x1p103, infinity},
        {std::numeric_limits<double>::infinity(), infinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(gameNumber(c.value), c.stored);
    }
    EXPECT_TRUE(std::isnan(gameNumber(std::numeric_limits<double>::quiet_NaN())));
    // Sixty additions of 5 x 1.68, each stored, drift below 504.
    float cookies = 0;
    const float speed = gameNumber(textToNumber("1.68"));
    for (int tick = 0; tick < 60; ++tick) cookies = gameNumber(5.0 * double(speed) + double(cookies));
    EXPECT_EQ(console::output::numberText(cookies), " 503.9998");
}

// A number used as a table index rounds as every conversion to a whole
// number does under the start-up rounding: halves to the even neighbour.
TEST(GameNumbers, TableIndexesRoundHalvesToEven) {
    const struct {
        float number;
        int index;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {6.0f, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(tableIndex(c.number), c.index);
    }
}

TEST_F(GameStateTest, TablesAfterLoading) {
    GameState& state = gameState();
    loadTables(state);
    struct Robot {
        const char* name;
        const char* job;
        double rate;
    };
    const Robot robots[] = {
        {"PLUVASK", "MIXES DOUGH", 2},
        {"DAXIL", "ROLLS DOUGH", 2},
        {"MORVE", "CUTS COOKIES", 3},
        {"TULKI", "PUTS COOKIES IN OVEN", 1},
    };
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const RobotEntry& entry = state.robots[size_t(r)];
        EXPECT_EQ(entry.name, robots[r - 1].name);
        EXPECT_EQ(entry.job, robots[r - 1].job);
        EXPECT_EQ(entry.status, "OK");
        EXPECT_EQ(wearRateOf(state, r), robots[r - 1].rate);
        EXPECT_EQ(state.wear[size_t(r)], 0);
    }
    struct Part {
        const char* name;
        const char* costShown;
    };
    const Part parts[] = {{"FIBOMEDIATOR", " 10"}, {"CARBOTHIZER", " 25"},  {"MICRONEOPIK", " 52"},
                          {"WING NUT", " 240"},    {"FIZZYOMETER", " 130"}, {"GRATANOID", " 18"}};
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(state.parts[size_t(p)].name, parts[p - 1].name);
        EXPECT_EQ(console::output::numberText(state.parts[size_t(p)].cost), parts[p - 1].costShown);
    }
    // Slot 0 stays empty and all 28 items have been read.
    EXPECT_EQ(state.robots[0].name, "");
    EXPECT_EQ(state.parts[0].name, "");
    EXPECT_EQ(state.parts[0].cost, 0);
    EXPECT_EQ(tableItems().readPosition, 28);
    EXPECT_EQ(nextItemText(), "");
    EXPECT_EQ(tableItems().readPosition, 28);
}

TEST_F(GameStateTest, ItemsAreReadFrontToBack) {
    EXPECT_EQ(nextItemText(), "PLUVASK");
    EXPECT_EQ(nextItemText(), "MIXES DOUGH");
    // A text item read as a number gives the number it holds.
    EXPECT_EQ(nextItemNumber(), 2.0f);
    EXPECT_EQ(nextItemNumber(), 0.0f);
    EXPECT_EQ(nextItemText(), "DAXIL");
}

TEST_F(GameStateTest, TheWearRateIsConvertedAtEveryUse) {
    GameState& state = gameState();
    loadTables(state);
    state.robots[2].wearRate = "&H10";
    EXPECT_EQ(wearRateOf(state, 2), 16);
    state.robots[2].wearRate = "none";
    EXPECT_EQ(wearRateOf(state, 2), 0);
}

}  // namespace
}  // namespace quellivax::game
