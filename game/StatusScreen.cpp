// The stopped-factory screen in its two forms and the broken-part notice.
#include "game/StatusScreen.h"

#include <cmath>

#include "console/output/Output.h"
#include "runtime/Random.h"

namespace quellivax::game {

namespace {
using console::output::PrintEnd;
using console::output::printEnd;
using console::output::printNumber;
using console::output::printText;
}  // namespace

void showPartNotice(GameState& state) {
    // For a draw from 0 up to but not including 1 this gives 1 to 6, the used slots of `parts`:
    // 0.5 gives floor(3.0) + 1 = 4.
    state.brokenPart = gameNumber(std::floor(runtime::rnd(1) * 6) + 1);
    const PartEntry& part = state.parts[size_t(tableIndex(state.brokenPart))];
    printText("HIS ", PrintEnd::Stay);
    printText(part.name, PrintEnd::Stay);
    printText(" MUST BE REPLACED", PrintEnd::NewLine);
    printText("COST (IN COOKIES):", PrintEnd::Stay);
    printNumber(part.cost, PrintEnd::NewLine);
}

void showStatusScreen(GameState& state) {
    console::output::clearScreen();
    printText("QUELLIVAX", PrintEnd::NewLine);
    printText("SYSTEM: STOPPED", PrintEnd::NewLine);
    printText("ROBOT STATUS", PrintEnd::NewLine);
    // Only read here, so the caller has to set it. Any value but exactly 1 lists the jobs, and
    // that form draws no part: `brokenPart` keeps its earlier value.
    const bool statusForm = state.statusScreenShown == 1;
    for (size_t robot = 1; robot <= RobotCount; ++robot) {
        const RobotEntry& entry = state.robots[robot];
        printText(entry.name, PrintEnd::NextZone);
        if (!statusForm) {
            printText(" ", PrintEnd::Stay);
            printText(entry.job, PrintEnd::NewLine);
            continue;
        }
        printText("-", PrintEnd::Stay);
        printText(entry.status, PrintEnd::NewLine);
        // Each broken robot draws anew, on every showing, and overwrites `brokenPart`.
        // `repairFactory` reads it after this screen, so it charges the cost of the last notice
        // printed.
        if (entry.status == "BROKEN") showPartNotice(state);
    }
    printEnd(PrintEnd::NewLine);
    printText("COOKIES PRODUCED: ", PrintEnd::Stay);
    printNumber(state.cookies, PrintEnd::NewLine);
    printText("MINUTES LEFT: ", PrintEnd::Stay);
    // 12.5 minutes played show 47.5; past 60 the number turns negative, as nothing clamps it.
    printNumber(gameNumber(60.0 - double(state.minutes)), PrintEnd::NewLine);
}

}  // namespace quellivax::game
