// The wear step of a production tick and the repair after a breakdown.
#include "game/Repair.h"

#include <algorithm>
#include <cmath>

#include "Steps.h"
#include "console/output/Output.h"
#include "game/StatusScreen.h"
#include "runtime/Random.h"

namespace quellivax::game {

namespace {

using console::output::PrintEnd;

constexpr float DangerWear = 140;
constexpr int AnimationFrames = 41;
constexpr int FramePauseSteps = 900;

// The part whose cost the repair takes; slot 0 (cost 0) if the notice never ran.
const PartEntry& brokenPartOf(const GameState& state) {
    const int part = tableIndex(state.brokenPart);
    return state.parts[part >= 1 && part <= 6 ? size_t(part) : 0];
}

}  // namespace

bool wearStep(GameState& state, int robot) {
    const auto r = size_t(robot);
    state.wear[r] = gameNumber(wearRateOf(state, robot) * double(state.speed) + double(state.wear[r]));
    if (!(state.wear[r] >= DangerWear)) return false;
    state.robots[r].status = "MALFUNCTION DANGER";
    // The chance depends on how long the factory has run, not on the wear.
    const float draw = gameNumber(std::floor(runtime::rnd(1) * 35) + 1);
    if (!(draw < state.ticksSinceStart)) return false;
    state.robots[r].status = "BROKEN";
    return true;
}

void repairFactory(GameState& state) {
    showStatusScreen(state);
    console::output::printText("ENTER R TO REPLACE BROKEN PART", PrintEnd::NewLine);
    // Any answer that is not empty confirms the repair.
    nonEmptyAnswer(state);
    state.cookies = gameNumber(double(state.cookies) - double(brokenPartOf(state).cost));

    const std::string_view banner = state.repairBanner;
    for (int k = AnimationFrames; k >= 1; --k) {
        console::output::clearScreen();
        // The last k characters; the first frames are longer than the banner
        // and show all of it.
        const size_t length = std::min(size_t(k), banner.size());
        console::output::printText(banner.substr(banner.size() - length), PrintEnd::NewLine);
        console::output::beep();
        countPause(FramePauseSteps);
    }

    for (size_t robot = 1; robot <= RobotCount; ++robot) {
        RobotEntry& entry = state.robots[robot];
        if (entry.status == "BROKEN") {
            entry.status = "OK";
            state.wear[robot] = 0;
        }
        if (entry.status == "MALFUNCTION DANGER") {
            entry.status = "OK";
            state.wear[robot] = 50;
        }
    }
}

}  // namespace quellivax::game
