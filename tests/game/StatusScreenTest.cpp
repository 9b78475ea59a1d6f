// The stopped-factory screen in both forms and the broken-part notice.
#include <gtest/gtest.h>

#include <string>

#include "game/StatusScreen.h"
#include "runtime/Random.h"
#include "tests/support/FirstStatusScreen.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::game {
namespace {

using testing::MemoryConsole;
using testing::TestEnvironment;

// Checks what showStatusScreen prints and how many random numbers it uses up. The tests work on
// the shared gameState() and the shared random generator: they set robot statuses and counters,
// show the screen, then compare the console's text and the generator's seed. With
// statusScreenShown left as loaded the job listing is expected; the tests that want the robot
// statuses set it to 1 first.
class StatusScreenTest : public ::testing::Test {
protected:
    MemoryConsole console;
    TestEnvironment environment{console};
    GameState& state = gameState();

    void SetUp() override { loadTables(state); }

    // The part the next draw gives, without using up the draw.
    static int nextPart() {
        const runtime::RandomGenerator saved = runtime::randomGenerator();
        // The cast drops the fraction, so a draw of 0.5 gives int(3.0) + 1 = 4, and draws from 0
        // to just under 1 give parts 1 to 6.
        const int part = int(runtime::rnd(1) * 6) + 1;
        runtime::randomGenerator() = saved;
        return part;
    }
};

TEST_F(StatusScreenTest, TheFirstShowingListsJobsEvenWithABrokenRobot) {
    state.robots[2].status = "BROKEN";
    const uint32_t seed = runtime::randomGenerator().seed;
    showStatusScreen(state);
    EXPECT_EQ(console.screen(), testing::FirstStatusScreen);
    // An unchanged seed shows that no part was drawn, although robot 2 is broken.
    EXPECT_EQ(runtime::randomGenerator().seed, seed);
}

TEST_F(StatusScreenTest, TheNoticeStandsUnderTheBrokenRobot) {
    state.statusScreenShown = 1;
    struct Case {
        size_t broken;
        float cookies;
        float minutes;
        std::string counts;
    };
    // Index 0 is a filler here and in lines, so that part and robot numbers, which start at 1,
    // index directly.
    const std::string notice[] = {"",
                                  "HIS FIBOMEDIATOR MUST BE REPLACED\nCOST (IN COOKIES): 10\n",
                                  "HIS CARBOTHIZER MUST BE REPLACED\nCOST (IN COOKIES): 25\n",
                                  "HIS MICRONEOPIK MUST BE REPLACED\nCOST (IN COOKIES): 52\n",
                                  "HIS WING NUT MUST BE REPLACED\nCOST (IN COOKIES): 240\n",
                                  "HIS FIZZYOMETER MUST BE REPLACED\nCOST (IN COOKIES): 130\n",
                                  "HIS GRATANOID MUST BE REPLACED\nCOST (IN COOKIES): 18\n"};
    const std::string lines[] = {"", "PLUVASK       -", "DAXIL         -", "MORVE         -", "TULKI         -"};
    // The minutes left are 60 less state.minutes, so 61 gives -1. A broken robot of 0 matches no
    // robot and stands for a factory where none is broken.
    const Case cases[] = {
        {1, 350, 14, "COOKIES PRODUCED:  350\nMINUTES LEFT:  46\n"},
        {4, -15, 9, "COOKIES PRODUCED: -15\nMINUTES LEFT:  51\n"},
        {2, 12.5f, 59, "COOKIES PRODUCED:  12.5\nMINUTES LEFT:  1\n"},
        {0, 503.9998f, 61, "COOKIES PRODUCED:  503.9998\nMINUTES LEFT: -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        for (size_t robot = 1; robot <= 4; ++robot) state.robots[robot].status = robot == c.broken ? "BROKEN" : "OK";
        state.cookies = c.cookies;
        state.minutes = c.minutes;
        // Clears the previous case's part, which could otherwise spoil the check for 0 when no
        // robot is broken.
        state.brokenPart = 0;
        const runtime::RandomGenerator before = runtime::randomGenerator();
        const int part = nextPart();
        showStatusScreen(state);
        std::string expected = "QUELLIVAX\nSYSTEM: STOPPED\nROBOT STATUS\n";
        for (size_t robot = 1; robot <= 4; ++robot) {
            expected += lines[robot] + state.robots[robot].status + "\n";
            if (robot == c.broken) expected += notice[part];
        }
        expected += "\n" + c.counts;
        EXPECT_EQ(console.screen(), expected);
        EXPECT_EQ(state.brokenPart, c.broken == 0 ? 0.0f : float(part));
        // One number drawn for the notice, none without a broken robot.
        const uint32_t after = runtime::randomGenerator().seed;
        // Rewinds to the state before the showing, so that a replay by hand must end on the seed
        // the screen left.
        runtime::randomGenerator() = before;
        if (c.broken != 0) runtime::rnd(1);
        EXPECT_EQ(after, runtime::randomGenerator().seed);
    }
}

TEST_F(StatusScreenTest, EveryShowingOfABrokenRobotDrawsANewPart) {
    state.statusScreenShown = 1;
    state.robots[3].status = "BROKEN";
    bool partsSeen[7] = {};
    // If the draws are even and independent, the chance that 60 showings miss some part is about 1
    // in 10,000.
    for (int showing = 0; showing < 60; ++showing) {
        // The part must be foretold before the showing, which uses up that draw.
        const int part = nextPart();
        showStatusScreen(state);
        ASSERT_EQ(state.brokenPart, float(part));
        partsSeen[part] = true;
    }
    // Every part comes up sooner or later.
    for (int part = 1; part <= 6; ++part) EXPECT_TRUE(partsSeen[part]) << part;
}

TEST_F(StatusScreenTest, OnlyTheExactStatusBrokenBringsTheNotice) {
    state.statusScreenShown = 1;
    // Another case, a leading space and a cut-off word rule out a comparison that ignores case,
    // trims or accepts a prefix.
    for (const char* status : {"broken", " BROKEN", "BROKE", "MALFUNCTION DANGER"}) {
        SCOPED_TRACE(status);
        state.robots[1].status = status;
        const uint32_t seed = runtime::randomGenerator().seed;
        showStatusScreen(state);
        EXPECT_EQ(runtime::randomGenerator().seed, seed);
        EXPECT_EQ(console.screen().find("MUST BE REPLACED"), std::string::npos);
        EXPECT_NE(console.screen().find(std::string("PLUVASK       -") + status + "\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace quellivax::game
