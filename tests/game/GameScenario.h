// Whole games in virtual time on the in-memory console: a scripted player
// answers prompts and presses keys during ticks, and every screen shown
// while the game waited is kept for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace quellivax::game::scenario {

enum class Wait { Prompt, Tick };

struct Answer {
    Wait wait;
    std::string keys;
    // For a key during a tick: typed in the first tick whose screen holds this,
    // this long after the tick's wait began.
    std::string when;
    int64_t afterMs = 0;
};

// A line typed at the next input prompt, ended with Enter.
inline Answer typed(std::string line) { return {Wait::Prompt, line + "\r", ""}; }
// Keys pressed during the first tick whose screen holds `when`, as its wait begins.
inline Answer pressed(std::string keys, std::string when = "") {
    return {Wait::Tick, std::move(keys), std::move(when)};
}
// The same, 950 ms into the tick's second: after its last look for a key at
// 900 ms, so that the wait still lasts its second and the poll after it
// takes the key.
inline Answer pressedLate(std::string keys, std::string when = "") {
    return {Wait::Tick, std::move(keys), std::move(when), 950};
}

// The numbers the game will draw from the generator, as the game turns
// them into a breakdown draw or a broken part.
struct Draws {
    int breakdown();
    int part();
};

// The earliest virtual clock time, in whole milliseconds from one second on,
// at which the game's seeding from the clock leads to draws that `wanted`
// accepts. Computed with the generator itself, before the game starts.
int64_t startTimeFor(const std::function<bool(Draws&)>& wanted);

class GameScenario : public ::testing::Test {
protected:
    testing::MemoryConsole console;
    testing::TestEnvironment environment{console};
    std::deque<Answer> answers;
    // Each screen the game showed while it waited, repeats dropped.
    std::vector<std::string> screens;
    // The screen at each beep that sounded over a non-empty screen.
    std::vector<std::string> frames;

    // Runs the game from its start to the end of the process; returns the
    // exit status, or -1 when the game waited for an answer the script lacks
    // or was stuck (the console's bounds). A game that ends with answers of
    // the script left fails the test too.
    int play(int64_t startMs = 0);
    // Success when `expected` is one of the screens shown while waiting.
    ::testing::AssertionResult saw(const std::string& expected) const;
    bool anyScreenHolds(const std::string& text) const;

private:
    void atWait(testing::MemoryConsole& c);
    bool atPrompt(const testing::MemoryConsole& c) const;
};

}  // namespace quellivax::game::scenario
