// The scripted player and the screen recorder for whole-game tests.
#include "GameScenario.h"

#include <cmath>

#include "game/GameLoop.h"
#include "runtime/Random.h"

namespace quellivax::game::scenario {

namespace {

// Thrown out of the game when it waits for an answer the script does not have.
struct OutOfAnswers {
    // What the console held when the game asked, copied at the throw so that the report in play()
    // does not depend on later output.
    std::string screen;
};

// Names an answer in failure messages, with Enter made visible: typed("3") reads "3<Enter>" at a
// prompt.
std::string describe(const Answer& answer) {
    std::string keys;
    for (char c : answer.keys) keys += c == '\r' ? std::string("<Enter>") : std::string(1, c);
    if (answer.wait == Wait::Prompt) return "\"" + keys + "\" at a prompt";
    return "\"" + keys + "\" pressed during a tick" + (answer.when.empty() ? "" : " showing \"" + answer.when + "\"");
}

}  // namespace

// Each call uses up one number of the generator, so a `wanted` predicate must draw in the game's
// own order. A value of 0.5 gives floor(17.5) + 1 = 18; values from 0 up to but excluding 1 give 1
// to 35.
int Draws::breakdown() { return int(std::floor(runtime::rnd(1) * 35)) + 1; }
int Draws::part() { return int(std::floor(runtime::rnd(1) * 6)) + 1; }

// Tries 1000 to 999999 ms in turn, each on a fresh console. If none fits, the failure is recorded
// but the caller carries on with 0.
int64_t startTimeFor(const std::function<bool(Draws&)>& wanted) {
    for (int64_t ms = 1000; ms < 1'000'000; ++ms) {
        testing::MemoryConsole probe;
        probe.advanceMs(ms);
        testing::TestEnvironment guard(probe);
        runtime::randomize(-1);
        Draws draws;
        if (wanted(draws)) return ms;
    }
    ADD_FAILURE() << "no start time gives the wanted draws";
    return 0;
}

int GameScenario::play(int64_t startMs) {
    // Must come before the game starts, since its seeding reads this clock. The time adds to what
    // the console already shows, so a result of startTimeFor() holds only on a clock not yet
    // advanced.
    console.advanceMs(startMs);
    console.onSleep = [this](testing::MemoryConsole& c) { atWait(c); };
    console.onBeep = [this](testing::MemoryConsole& c) {
        const std::string shown = c.screen();
        // Repeats are kept here, unlike in `screens`.
        if (!shown.empty()) frames.push_back(shown);
    };
    try {
        runGame();
    } catch (const testing::ProgramExit& exit) {
        // A game that ends before the script is done ended where it should have asked.
        if (!answers.empty())
            ADD_FAILURE() << "the game ended with " << answers.size() << " answers of the script left, the first "
                          << describe(answers.front()) << "; the last screen:\n"
                          << console.screen();
        return exit.code;
    } catch (const OutOfAnswers& stuck) {
        ADD_FAILURE() << "the game waits for an answer the script does not have:\n" << stuck.screen;
        return -1;
    } catch (const testing::Stuck& stuck) {
        ADD_FAILURE() << stuck.what() << "\nthe screen:\n" << console.screen();
        return -1;
    }
}

bool GameScenario::atPrompt(const testing::MemoryConsole& c) const {
    const platform::Coord cursor = c.cursor();
    // The cursor row counts from the top of the buffer, the lines from the top of the window.
    const int row = cursor.y - c.window().top;
    const std::vector<std::string> lines = c.windowLines();
    if (row < 0 || size_t(row) >= lines.size() || cursor.x != 2) return false;
    const std::string& line = lines[size_t(row)];
    // Only blanks may follow the question mark, so a line such as "? 12" is no longer a prompt to
    // answer.
    return line.compare(0, 2, "? ") == 0 && line.find_first_not_of(' ', 2) == std::string::npos;
}

namespace {
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// Runs at every sleep of the game and hands out at most one answer, strictly from the front of the
// script.
void GameScenario::atWait(testing::MemoryConsole& c) {
    // With standard output redirected the bytes written so far stand in for
    // the screen: the text since the last clear is not known, the tail is.
    const bool redirected = !c.outputIsConsole;
    std::string shown;
    if (redirected) {
        // Cutting at the last tick keeps `when` from matching text of an earlier one.
        const size_t tick = c.stdoutBytes.rfind("SYSTEM: WORKING");
        shown = tick == std::string::npos ? std::string() : c.stdoutBytes.substr(tick);
    } else {
        shown = c.screen();
        // Only neighbours are compared: A, A, B, A is kept as A, B, A. Redirected runs record
        // nothing here.
        if (screens.empty() || screens.back() != shown) screens.push_back(shown);
    }
    // Input still queued belongs to an answer already given; going on would hand out the next one
    // too early.
    if (c.pendingEvents() > 0) return;
    if (redirected ? endsWith(c.stdoutBytes, "? ") : atPrompt(c)) {
        // A tick key at the front counts as no answer as well. The exception unwinds the game up
        // to play().
        if (answers.empty() || answers.front().wait != Wait::Prompt)
            throw OutOfAnswers{redirected ? c.stdoutBytes : shown};
        c.scheduleText(c.nowMs(), answers.front().keys);
        answers.pop_front();
        return;
    }
    const bool inTick = redirected ? endsWith(c.stdoutBytes, "TO STOP PRESS S\r\n")
                                   : shown.find("TO STOP PRESS S") != std::string::npos;
    // A front answer that does not fit this tick stays and holds back all behind it.
    if (inTick && !answers.empty() && answers.front().wait == Wait::Tick &&
        shown.find(answers.front().when) != std::string::npos) {
        // With afterMs 950, a wait first seen at 5000 ms gets its key at 5950.
        c.scheduleText(c.nowMs() + answers.front().afterMs, answers.front().keys);
        answers.pop_front();
    }
}

::testing::AssertionResult GameScenario::saw(const std::string& expected) const {
    // The whole screen must match, blanks and line ends included; for a fragment use
    // anyScreenHolds().
    for (const std::string& shown : screens)
        if (shown == expected) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "this screen was never shown:\n" << expected << "\nthe screens shown:\n";
    for (const std::string& shown : screens) failure << shown << "--------\n";
    return failure;
}

bool GameScenario::anyScreenHolds(const std::string& text) const {
    for (const std::string& shown : screens)
        if (shown.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace quellivax::game::scenario
