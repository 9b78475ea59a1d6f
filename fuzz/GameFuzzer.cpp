// A whole game in virtual time, driven by any answers, keys and pauses: it
// ends through the final screen with status 0 or is still asking for an
// answer when the input runs out; minutes never pass 60 and grow by one per
// completed tick, and cookies change only by 5 x speed in such a tick or by
// the cost of the part a repair replaced.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "console/input/Keyboard.h"
#include "game/GameLoop.h"
#include "game/GameState.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace quellivax;
using fuzz::check;

// What the player does next: type a line and Enter, press one key, or wait
// through a number of the program's sleeps.
struct Action {
    std::string keys;
    int pauses = 0;
};

std::vector<Action> actionsFrom(fuzz::FuzzInput& input) {
    // Answers the game knows, so that short inputs reach the running factory.
    static const char* const answers[] = {"1", "2.5", "5", "3.7", "1.68", "s", "q", "r", "0", "6", "S", ""};
    std::vector<Action> actions;
    while (!input.empty() && actions.size() < 2000) {
        int kind = input.number(0, 7);
        if (kind < 3) {
            actions.push_back({std::string(answers[input.number(0, 11)]) + "\r", 0});
        } else if (kind == 3) {
            actions.push_back({input.bytes(40) + "\r", 0});
        } else if (kind < 6) {
            actions.push_back({std::string(1, char(input.number(0, 1) == 0 ? 's' : input.byte())), 0});
        } else {
            actions.push_back({"", input.number(1, 1200)});
        }
    }
    return actions;
}

struct StillAsking {};

struct Run {
    Run(testing::MemoryConsole& console, std::vector<Action> script) : memory(console), actions(std::move(script)) {}
    testing::MemoryConsole& memory;
    std::vector<Action> actions;
    size_t next = 0;
    int pausesLeft = 0;
    float cookies = 0;
    float minutes = 0;

    // Each tick and each animation frame begins with a beep, so between two
    // beeps (or sleeps) at most one thing changes the counters: one completed
    // tick, or one repair.
    void observe() {
        const game::GameState& state = game::gameState();
        check(state.minutes <= 60, "minutes never pass 60");
        if (state.minutes == minutes + 1) {
            check(state.speed >= 1 && state.speed <= 5, "the factory runs only at speeds 1 to 5");
            check(state.cookies == float(5.0 * double(state.speed) + double(cookies)),
                  "a tick makes 5 x speed cookies");
        } else {
            check(state.minutes == minutes, "minutes only grow by one per tick");
            bool repaired =
                state.brokenPart >= 1 && state.brokenPart <= 6 &&
                state.cookies == float(double(cookies) - double(state.parts[size_t(state.brokenPart)].cost));
            check(state.cookies == cookies || repaired, "cookies change by a tick or by a part's cost");
        }
        cookies = state.cookies;
        minutes = state.minutes;
    }

    void atSleep() {
        observe();
        if (memory.pendingEvents() > 0) return;
        // A wait without a time limit (the editor's) lets no time pass for
        // nothing: a pause ends there.
        const bool untilKey = memory.sleepRequestMs() == testing::MemoryConsole::NoTimeLimit;
        if (untilKey) pausesLeft = 0;
        if (pausesLeft > 0) {
            --pausesLeft;
            return;
        }
        while (next < actions.size()) {
            const Action& action = actions[next++];
            pausesLeft = action.pauses;
            if (!action.keys.empty()) {
                memory.scheduleText(memory.nowMs(), action.keys);
                return;
            }
            if (!untilKey) return;
        }
        // Nothing more to type: the run is over once the game waits for a
        // key without a time limit, nothing pending or queued.
        const console::input::KeyQueue& queue = console::input::keyQueue();
        if (untilKey && queue.readIndex == queue.writeIndex) throw StillAsking{};
    }
};

bool asking(const testing::MemoryConsole& memory) {
    std::vector<std::string> rows = memory.windowLines();
    for (int y = memory.cursor().y; y >= 0; --y)
        if (rows[size_t(y)].rfind("? ", 0) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    testing::MemoryConsole memory;
    testing::TestEnvironment environment(memory);
    // The clock seeds the generator: where it starts picks the breakdowns.
    memory.advanceMs(input.number(0, 65535));

    Run run(memory, actionsFrom(input));
    memory.onSleep = [&run](testing::MemoryConsole&) { run.atSleep(); };
    memory.onBeep = [&run](testing::MemoryConsole&) { run.observe(); };
    try {
        game::runGame();
    } catch (const testing::ProgramExit& exit) {
        run.observe();
        check(exit.code == 0, "the game ends with status 0");
        check(memory.windowLines()[0].rfind("GAME OVER !", 0) == 0, "the game ends through the final screen");
        return 0;
    } catch (const StillAsking&) {
        check(asking(memory), "a game that has not ended is asking for an answer");
        return 0;
    }
    fuzz::fail("runGame returned");
}
