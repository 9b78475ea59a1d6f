// The game's control flow: start, the stopped factory with its two requests,
// the production ticks, and the final screen.
#include "game/GameLoop.h"

#include <string>

#include "Steps.h"
#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "game/Repair.h"
#include "game/StatusScreen.h"
#include "runtime/Random.h"

namespace quellivax::game {

namespace {

using console::input::inputLine;
using console::output::clearScreen;
using console::output::PrintEnd;
using console::output::printEnd;
using console::output::printNumber;
using console::output::printText;

constexpr float LowestSpeed = 1;
constexpr float HighestSpeed = 5;
constexpr int TickPauseSteps = 2000;

// The answer is rounded to single precision before the range check, so 2.5 is a valid speed. A
// text that forms no number converts to 0, which is below the lowest speed, and the question is
// asked again.
void requestSpeed(GameState& state) {
    do {
        printText("INPUT SPEED (1-5)", PrintEnd::NewLine);
        state.speed = gameNumber(textToNumber(nonEmptyAnswer(state)));
    } while (state.speed < LowestSpeed || state.speed > HighestSpeed);
}

// Returns when the player typed "s"; "q" ends the game.
void requestStart(GameState& state) {
    printText("ENTER S TO START OR Q TO QUIT.", PrintEnd::NewLine);
    // Only the exact lowercase letters count; any other answer is read over without repeating the
    // prompt.
    for (;;) {
        const std::string answer = inputLine();
        if (answer == "q") endGame(state);
        if (answer == "s") return;
        // An empty line alone just reads on, but once the input has ended no answer can come any
        // more and the loop would never finish.
        if (answer.empty() && console::input::inputStreamEnded()) endGame(state);
    }
}

// Production ticks until the factory stands still again: stopped by the
// player, or broken down and repaired. Crossing a limit ends the game.
void runFactory(GameState& state) {
    for (;;) {
        clearScreen();
        console::output::beep();
        printText("SYSTEM: WORKING", PrintEnd::NewLine);
        printText("SPEED: ", PrintEnd::Stay);
        printNumber(state.speed, PrintEnd::NewLine);
        printEnd(PrintEnd::NewLine);
        printText("ROBOT STATUS", PrintEnd::NewLine);
        for (int robot = 1; robot <= RobotCount; ++robot) {
            // The line shows the status from before this tick's wear.
            const RobotEntry& entry = state.robots[size_t(robot)];
            printText(entry.name, PrintEnd::Stay);
            printText("-", PrintEnd::Stay);
            printText(entry.status, PrintEnd::NewLine);
            // A breakdown leaves in the middle of the tick: the robots after this one get no wear,
            // and the tick adds no cookies or minutes.
            if (wearStep(state, robot)) {
                repairFactory(state);
                return;
            }
        }
        printEnd(PrintEnd::NewLine);
        printText("COOKIES PRODUCED: ", PrintEnd::Stay);
        printNumber(state.cookies, PrintEnd::NewLine);
        printText("MINUTES ELAPSED:", PrintEnd::Stay);
        printNumber(state.minutes, PrintEnd::NewLine);

        // The totals grow after they were printed, so the screen shows them as they stood before
        // this tick. At speed 5 a tick adds 25 cookies, and going from 475 to 500 crosses the
        // limit.
        state.cookies = gameNumber(5.0 * double(state.speed) + double(state.cookies));
        state.minutes = gameNumber(double(state.minutes) + 1);
        state.ticksSinceStart = gameNumber(double(state.ticksSinceStart) + 1);
        if (state.cookies > 499 || state.minutes > 59) endGame(state);

        printText("TO STOP PRESS S", PrintEnd::NewLine);
        countPause(TickPauseSteps);
        console::input::sleepSeconds(1);
        // The key is checked once per tick, after both pauses and after the tick has been counted.
        if (console::input::pollKey() == "s") {
            clearScreen();
            return;
        }
    }
}

}  // namespace

void runGame() {
    GameState& state = gameState();
    state = {};
    // loadTables reads on from the position kept in this record, so the reset has to come before
    // it.
    tableItems() = {};
    clearScreen();
    state.repairBanner = ".....REPLACING PART......PLEASE WAIT....";
    runtime::randomize(-1);
    loadTables(state);
    clearScreen();
    state.statusScreenShown = 0;
    for (;;) {
        showStatusScreen(state);
        state.statusScreenShown = 1;
        // Restarts with every start of the factory, while cookies and minutes carry on across
        // stops.
        state.ticksSinceStart = 0;
        requestSpeed(state);
        requestStart(state);
        runFactory(state);
    }
}

}  // namespace quellivax::game
