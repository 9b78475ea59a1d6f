// The wear step: danger from 140, one draw per robot in danger, breakdown
// when the draw is below the ticks since the start; and the repair's resets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/Repair.h"
#include "runtime/Random.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::game {
namespace {

using testing::MemoryConsole;
using testing::TestEnvironment;

// Runs the wear step and the whole repair on the shared game state and checks wear, status,
// cookies and the use of random numbers. SetUp loads the tables before each test, which then
// overwrites the values it needs. Breakdowns are forecast from the generator itself: its state is
// saved, a number is drawn, and the state is put back so that the step under test meets the same
// number. The repair tests queue their answers on the console before calling repairFactory.
class RepairTest : public ::testing::Test {
protected:
    MemoryConsole console;
    TestEnvironment environment{console};
    GameState& state = gameState();

    void SetUp() override {
        loadTables(state);
        state.repairBanner = ".....REPLACING PART......PLEASE WAIT....";
        // A fixed number, so the draws do not depend on when the tests run.
        runtime::randomize(4321.0);
    }

    // The breakdown draw the next wear step in danger will take, without using it up.
    static float nextDraw() {
        const runtime::RandomGenerator saved = runtime::randomGenerator();
        // Gives a whole number from 1 to 35: rnd at 0.5 makes 17.5, floored to 17, and so 18. The
        // formula has to match the one in wearStep, or the forecast fails.
        const float draw = std::floor(float(runtime::rnd(1) * 35)) + 1;
        runtime::randomGenerator() = saved;
        return draw;
    }
};

TEST_F(RepairTest, DangerStartsAtExactly140) {
    struct Case {
        // Kept as text, since the rate is converted at each use: "&H10" counts as 16, so 124 + 16
        // x 1 reaches 140, while "abc" counts as 0 and adds no wear.
        const char* rate;
        float speed;
        float wearBefore;
        float wearAfter;
        const char* status;
    };
    const Case cases[] = {
        {"2", 5, 130, 140, "MALFUNCTION DANGER"},
        {"2", 5, 129.99f, 139.99f, "OK"},
        {"3", 2.5, 0, 7.5, "OK"},
        {"1", 1, 1e6f, 1e6f + 1, "MALFUNCTION DANGER"},
        {"&H10", 1, 124, 140, "MALFUNCTION DANGER"},
        {"abc", 5, 139, 139, "OK"},
        {"-1", 5, 200, 195, "MALFUNCTION DANGER"},
    };
    state.ticksSinceStart = 0;  // no draw can be below 0: nothing breaks
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " at " + std::to_string(c.wearBefore));
        state.robots[1].wearRate = c.rate;
        state.robots[1].status = "OK";
        state.speed = c.speed;
        state.wear[1] = c.wearBefore;
        // A draw changes the seed, so comparing it before and after shows whether the step drew.
        const uint32_t seed = runtime::randomGenerator().seed;
        EXPECT_FALSE(wearStep(state, 1));
        EXPECT_EQ(state.wear[1], c.wearAfter);
        EXPECT_EQ(state.robots[1].status, c.status);
        // A robot out of danger draws nothing.
        EXPECT_EQ(runtime::randomGenerator().seed != seed, std::string(c.status) != "OK");
    }
}

TEST_F(RepairTest, ABreakdownNeedsADrawBelowTheTicksSinceStart) {
    state.speed = 5;
    for (int trial = 0; trial < 50; ++trial) {
        const float draw = nextDraw();
        ASSERT_GE(draw, 1);
        ASSERT_LE(draw, 35);
        // Both values meet the same draw: with 18 drawn, 18 ticks leave the robot in danger and 19
        // break it.
        for (float since : {draw, draw + 1}) {
            SCOPED_TRACE("draw " + std::to_string(draw) + ", ticks since start " + std::to_string(since));
            const runtime::RandomGenerator saved = runtime::randomGenerator();
            state.wear[3] = 150;
            state.robots[3].status = "MALFUNCTION DANGER";
            state.ticksSinceStart = since;
            const bool broke = wearStep(state, 3);
            EXPECT_EQ(broke, since > draw);
            EXPECT_EQ(state.robots[3].status, broke ? "BROKEN" : "MALFUNCTION DANGER");
            // Put back after the first value only; the second then uses the draw up, and the next
            // trial gets a new one.
            if (since == draw) runtime::randomGenerator() = saved;
        }
    }
    // From 36 ticks on every robot in danger breaks down; within the first two never.
    for (float since : {0.0f, 1.0f, 36.0f, 100.0f}) {
        SCOPED_TRACE(since);
        for (int trial = 0; trial < 200; ++trial) {
            state.robots[2].status = "OK";
            state.wear[2] = 140;
            state.ticksSinceStart = since;
            ASSERT_EQ(wearStep(state, 2), since >= 36);
        }
    }
}

TEST_F(RepairTest, TheRepairResetsTheRobotsInDangerAndTakesTheCost) {
    // The first showing of the status screen lists jobs and draws no part, so the repair needs the
    // later form to have a cost.
    state.statusScreenShown = 1;
    const char* statuses[] = {"", "MALFUNCTION DANGER", "OK", "BROKEN", "MALFUNCTION DANGER"};
    const float wearBefore[] = {0, 160, 120, 151, 140};
    const float wearAfter[] = {0, 50, 120, 0, 50};
    for (size_t robot = 1; robot <= 4; ++robot) {
        state.robots[robot].status = statuses[robot];
        state.wear[robot] = wearBefore[robot];
    }
    state.cookies = 30;
    // An empty line goes in ahead of the R, and the full repair is still expected.
    console.typeWhenIdle("\r");
    console.typeWhenIdle("R\r");
    const int framesBefore = int(console.beeps().size());
    repairFactory(state);
    for (size_t robot = 1; robot <= 4; ++robot) {
        SCOPED_TRACE(robot);
        EXPECT_EQ(state.robots[robot].status, "OK");
        EXPECT_EQ(state.wear[robot], wearAfter[robot]);
    }
    // The cost is taken even when the cookies do not cover it: part 3 at 52 would leave 30 - 52 =
    // -22.
    EXPECT_EQ(state.cookies, 30 - state.parts[size_t(state.brokenPart)].cost);
    EXPECT_EQ(int(console.beeps().size()) - framesBefore, 41);
    EXPECT_EQ(console.screen(), ".\n");
}

// Whichever part the notice draws, the repair takes that part's own cost.
TEST_F(RepairTest, EachPartIsChargedItsOwnCost) {
    struct Part {
        int number;
        const char* notice;
        float cookiesAfter;
    };
    const Part parts[] = {
        {1, "HIS FIBOMEDIATOR MUST BE REPLACED\nCOST (IN COOKIES): 10\n", 290},
        {2, "HIS CARBOTHIZER MUST BE REPLACED\nCOST (IN COOKIES): 25\n", 275},
        {3, "HIS MICRONEOPIK MUST BE REPLACED\nCOST (IN COOKIES): 52\n", 248},
        {4, "HIS WING NUT MUST BE REPLACED\nCOST (IN COOKIES): 240\n", 60},
        {5, "HIS FIZZYOMETER MUST BE REPLACED\nCOST (IN COOKIES): 130\n", 170},
        {6, "HIS GRATANOID MUST BE REPLACED\nCOST (IN COOKIES): 18\n", 282},
    };
    state.statusScreenShown = 1;
    std::string repairScreen;
    // Keeps the first non-empty screen seen during a sleep, because the notice is gone once the
    // repair returns. Clearing repairScreen arms it again for the next part.
    console.onSleep = [&repairScreen](MemoryConsole& at) {
        if (repairScreen.empty()) repairScreen = at.screen();
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.number);
        // A generator state whose next draw gives this part.
        uint32_t seed = 0;
        for (;; ++seed) {
            runtime::randomGenerator().seed = seed;
            if (int(std::floor(runtime::rnd(1) * 6)) + 1 == part.number) break;
        }
        // The search itself used up the draw, so the seed is set back for the repair to draw the
        // wanted part.
        runtime::randomGenerator().seed = seed;
        state.robots[2].status = "BROKEN";
        state.cookies = 300;
        repairScreen.clear();
        console.typeWhenIdle("R\r");
        repairFactory(state);
        EXPECT_NE(repairScreen.find("DAXIL         -BROKEN\n" + std::string(part.notice)), std::string::npos)
            << repairScreen;
        EXPECT_EQ(state.cookies, part.cookiesAfter);
    }
}

}  // namespace
}  // namespace quellivax::game
