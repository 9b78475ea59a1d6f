// Whole games: the requests, the ticks, the stop key, breakdowns with their
// repair, and every ending, screen by screen.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "GameScenario.h"
#include "game/GameState.h"
#include "tests/support/FirstStatusScreen.h"

namespace quellivax::game::scenario {
namespace {

using testing::FirstStatusScreen;

// Speed 5 from the start: robot 3 reaches danger in tick 10, when 9 ticks
// have been completed since the start. The draws sit right at the limit, so
// that a count off by one shows.
bool robot3HoldsInTicks10And11(Draws& d) { return d.breakdown() == 9 && d.breakdown() == 10; }
bool robot3BreaksInTick10WithTheWingNut(Draws& d) { return d.breakdown() == 8 && d.part() == 4; }
bool robot3BreaksInTick15WithTheWingNut(Draws& d) {
    // Ticks 10 to 14: robot 3 in danger, robots 1 and 2 from tick 14 on; all hold.
    for (int since = 9; since <= 13; ++since)
        for (int robot = since == 13 ? 1 : 3; robot <= 3; ++robot)
            if (d.breakdown() < since) return false;
    // Tick 15: robots 1 and 2 hold, robot 3 breaks down; the notice draws part 4.
    return d.breakdown() >= 14 && d.breakdown() >= 14 && d.breakdown() < 14 && d.part() == 4;
}

// Speed 5: robot 3 breaks down in tick 10 and its wing nut leaves -15
// cookies; after the repair the factory is stopped after each of 16 ticks
// (no breakdown with no tick since the start), then runs ticks 17 to 19, and
// in the 19th robot 4 reaches danger and breaks down while robots 1 to 3 in
// danger hold; the notice then draws part 1.
bool robot4BreaksAfterTheWingNut(Draws& d) {
    if (!robot3BreaksInTick10WithTheWingNut(d)) return false;
    // The draws of ticks 4 to 18: robots 1 and 2 in danger from tick 4, robot 3 from tick 10.
    for (int tick = 4; tick <= 18; ++tick)
        for (int robot = tick >= 10 ? 3 : 2; robot > 0; --robot) d.breakdown();
    return d.breakdown() >= 2 && d.breakdown() >= 2 && d.breakdown() >= 2 && d.breakdown() < 2 && d.part() == 1;
}

using GameLoop = GameScenario;

TEST_F(GameLoop, TheRequestsAskAgainUntilTheyGetAnAnswerTheyTake) {
    answers = {typed("0"),
               typed("6"),
               typed("-3"),
               typed("abc"),
               typed(""),
               typed("2.5"),
               typed("S"),
               typed(""),
               typed("Q"),
               typed("s"),
               pressed("s", "MINUTES ELAPSED: 1\n"),
               typed("1"),
               typed("q"),
               typed("")};
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(saw(FirstStatusScreen + "INPUT SPEED (1-5)\n?\n"));
    // The 26th line has scrolled the first one away.
    const std::string scrolled = FirstStatusScreen.substr(FirstStatusScreen.find('\n') + 1);
    EXPECT_TRUE(saw(scrolled + "INPUT SPEED (1-5)\n"
                               "? 0\n"
                               "INPUT SPEED (1-5)\n"
                               "? 6\n"
                               "INPUT SPEED (1-5)\n"
                               "? -3\n"
                               "INPUT SPEED (1-5)\n"
                               "? abc\n"
                               "INPUT SPEED (1-5)\n"
                               "?\n"
                               "? 2.5\n"
                               "ENTER S TO START OR Q TO QUIT.\n"
                               "? S\n"
                               "?\n"
                               "? Q\n"
                               "?\n"));
    for (const char* shown :
         {"COOKIES PRODUCED:  0\nMINUTES ELAPSED: 0\n", "COOKIES PRODUCED:  12.5\nMINUTES ELAPSED: 1\n"})
        EXPECT_TRUE(saw(std::string("SYSTEM: WORKING\n"
                                    "SPEED:  2.5\n"
                                    "\n"
                                    "ROBOT STATUS\n"
                                    "PLUVASK-OK\n"
                                    "DAXIL-OK\n"
                                    "MORVE-OK\n"
                                    "TULKI-OK\n"
                                    "\n") +
                        shown + "TO STOP PRESS S\n"));
    // The stop came in the second tick, which has been counted.
    EXPECT_TRUE(
        saw("QUELLIVAX\n"
            "SYSTEM: STOPPED\n"
            "ROBOT STATUS\n"
            "PLUVASK       -OK\n"
            "DAXIL         -OK\n"
            "MORVE         -OK\n"
            "TULKI         -OK\n"
            "\n"
            "COOKIES PRODUCED:  25\n"
            "MINUTES LEFT:  58\n"
            "INPUT SPEED (1-5)\n"
            "?\n"));
    EXPECT_TRUE(
        saw("GAME OVER !\n"
            "Your factory made 25 cookies\n"
            "in 2 minutes\n"
            "?\n"));
    EXPECT_EQ(console.beeps().size(), 2u);
}

TEST_F(GameLoop, OnlyALowerCaseSStopsAndKeysAreTakenOnePerTick) {
    // At speed 1 no robot comes near danger in these ticks.
    answers = {
        typed("1"), typed("s"), pressed("S", "MINUTES ELAPSED: 1\n"), pressed("xs", "MINUTES ELAPSED: 2\n"), typed("1"),
        typed("q"), typed("")};
    EXPECT_EQ(play(), 0);
    // x in the third tick, s in the fourth: the stop follows the fourth tick.
    EXPECT_TRUE(
        saw("SYSTEM: WORKING\n"
            "SPEED:  1\n"
            "\n"
            "ROBOT STATUS\n"
            "PLUVASK-OK\n"
            "DAXIL-OK\n"
            "MORVE-OK\n"
            "TULKI-OK\n"
            "\n"
            "COOKIES PRODUCED:  15\n"
            "MINUTES ELAPSED: 3\n"
            "TO STOP PRESS S\n"));
    EXPECT_FALSE(anyScreenHolds("MINUTES ELAPSED: 4"));
    EXPECT_TRUE(anyScreenHolds("COOKIES PRODUCED:  20\nMINUTES LEFT:  56\n"));
    // A key ends the tick's one-second wait early; a tick without one waits it out.
    const auto& beeps = console.beeps();
    ASSERT_EQ(beeps.size(), 4u);
    const int64_t quietTick = beeps[1].atMs - beeps[0].atMs;
    const int64_t keyedTick = beeps[2].atMs - beeps[1].atMs;
    EXPECT_GE(quietTick, 1000);
    EXPECT_LE(keyedTick, quietTick - 900);
}

// A tick's 5 x speed + cookies is worked out in double precision and only
// the sum is stored in single precision: at this speed, single precision
// throughout would show 22.74974 after the third tick.
TEST_F(GameLoop, CookiesAreSummedInDoubleAndStoredInSinglePrecision) {
    answers = {typed("1.516649"), typed("s"), pressed("s", "MINUTES ELAPSED: 3\n"), typed("1"), typed("q"), typed("")};
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(anyScreenHolds("COOKIES PRODUCED:  22.74973\nMINUTES ELAPSED: 3\n"));
}

TEST_F(GameLoop, TheWorkingScreenShowsDangerFromTheTickAfterItIsReached) {
    const int64_t start = startTimeFor(robot3HoldsInTicks10And11);
    answers = {typed("5"), typed("s"), pressed("s", "MINUTES ELAPSED: 10\n"), typed("5"), typed("q"), typed("")};
    EXPECT_EQ(play(start), 0);
    EXPECT_TRUE(anyScreenHolds("MORVE-OK\nTULKI-OK\n\nCOOKIES PRODUCED:  225\nMINUTES ELAPSED: 9\n"));
    EXPECT_TRUE(
        saw("SYSTEM: WORKING\n"
            "SPEED:  5\n"
            "\n"
            "ROBOT STATUS\n"
            "PLUVASK-OK\n"
            "DAXIL-OK\n"
            "MORVE-MALFUNCTION DANGER\n"
            "TULKI-OK\n"
            "\n"
            "COOKIES PRODUCED:  250\n"
            "MINUTES ELAPSED: 10\n"
            "TO STOP PRESS S\n"));
    // A stop keeps the status as it is.
    EXPECT_TRUE(
        saw("QUELLIVAX\n"
            "SYSTEM: STOPPED\n"
            "ROBOT STATUS\n"
            "PLUVASK       -OK\n"
            "DAXIL         -OK\n"
            "MORVE         -MALFUNCTION DANGER\n"
            "TULKI         -OK\n"
            "\n"
            "COOKIES PRODUCED:  275\n"
            "MINUTES LEFT:  49\n"
            "INPUT SPEED (1-5)\n"
            "?\n"));
    EXPECT_TRUE(
        saw("GAME OVER !\n"
            "Your factory made 275 cookies\n"
            "in 11 minutes\n"
            "?\n"));
}

TEST_F(GameLoop, ABreakdownIsRepairedAndItsCostMayLeaveDebt) {
    const int64_t start = startTimeFor(robot3BreaksInTick10WithTheWingNut);
    answers = {typed("5"), typed("s"), typed(""), typed(""), typed("x"), typed("1"), typed("q"), typed("")};
    EXPECT_EQ(play(start), 0);
    // The breakdown tick added nothing: 9 ticks of 25 cookies.
    EXPECT_TRUE(
        saw("QUELLIVAX\n"
            "SYSTEM: STOPPED\n"
            "ROBOT STATUS\n"
            "PLUVASK       -OK\n"
            "DAXIL         -OK\n"
            "MORVE         -BROKEN\n"
            "HIS WING NUT MUST BE REPLACED\n"
            "COST (IN COOKIES): 240\n"
            "TULKI         -OK\n"
            "\n"
            "COOKIES PRODUCED:  225\n"
            "MINUTES LEFT:  51\n"
            "ENTER R TO REPLACE BROKEN PART\n"
            "?\n"
            "?\n"
            "?\n"));
    EXPECT_TRUE(
        saw("QUELLIVAX\n"
            "SYSTEM: STOPPED\n"
            "ROBOT STATUS\n"
            "PLUVASK       -OK\n"
            "DAXIL         -OK\n"
            "MORVE         -OK\n"
            "TULKI         -OK\n"
            "\n"
            "COOKIES PRODUCED: -15\n"
            "MINUTES LEFT:  51\n"
            "INPUT SPEED (1-5)\n"
            "?\n"));
    EXPECT_TRUE(
        saw("GAME OVER !\n"
            "Your factory made-15 cookies\n"
            "in 9 minutes\n"
            "?\n"));

    // The banner animation: one beep per frame, each frame alone on the screen.
    const std::string banner = ".....REPLACING PART......PLEASE WAIT....";
    ASSERT_EQ(frames.size(), 41u);
    EXPECT_EQ(console.beeps().size(), 10u + 41u);
    struct Frame {
        int k;
        std::string text;
    };
    const Frame expected[] = {{41, banner},
                              {40, banner},
                              {39, "....REPLACING PART......PLEASE WAIT...."},
                              {35, "REPLACING PART......PLEASE WAIT...."},
                              {21, "......PLEASE WAIT...."},
                              {15, "PLEASE WAIT...."},
                              {4, "...."},
                              {1, "."}};
    for (const Frame& frame : expected) {
        SCOPED_TRACE(frame.k);
        EXPECT_EQ(frames[size_t(41 - frame.k)], frame.text + "\n");
    }
}

TEST_F(GameLoop, ARepairResetsEveryRobotInDanger) {
    const int64_t start = startTimeFor(robot3BreaksInTick15WithTheWingNut);
    answers = {typed("5"), typed("s"), typed("R"), typed("5"), typed("q"), typed("")};
    EXPECT_EQ(play(start), 0);
    EXPECT_TRUE(
        saw("QUELLIVAX\n"
            "SYSTEM: STOPPED\n"
            "ROBOT STATUS\n"
            "PLUVASK       -MALFUNCTION DANGER\n"
            "DAXIL         -MALFUNCTION DANGER\n"
            "MORVE         -BROKEN\n"
            "HIS WING NUT MUST BE REPLACED\n"
            "COST (IN COOKIES): 240\n"
            "TULKI         -OK\n"
            "\n"
            "COOKIES PRODUCED:  350\n"
            "MINUTES LEFT:  46\n"
            "ENTER R TO REPLACE BROKEN PART\n"
            "?\n"));
    EXPECT_TRUE(
        anyScreenHolds("PLUVASK       -OK\nDAXIL         -OK\nMORVE         -OK\nTULKI         -OK\n\n"
                       "COOKIES PRODUCED:  110\n"));
    // The broken robot starts again from 0, the others in danger from 50,
    // robot 4 keeps its wear of 14 ticks: the breakdown tick ended before it.
    const GameState& state = gameState();
    const float wear[] = {50, 50, 0, 70};
    for (size_t robot = 1; robot <= 4; ++robot) {
        SCOPED_TRACE(robot);
        EXPECT_EQ(state.wear[robot], wear[robot - 1]);
        EXPECT_EQ(state.robots[robot].status, "OK");
    }
}

TEST_F(GameLoop, ABreakdownOfTheLastRobotStopsTheFactoryToo) {
    const int64_t start = startTimeFor(robot4BreaksAfterTheWingNut);
    answers = {typed("5"), typed("s"), typed("R")};
    for (int tick = 1; tick <= 16; ++tick) {
        answers.push_back(typed("5"));
        answers.push_back(typed("s"));
        answers.push_back(pressed("s"));
    }
    for (const char* line : {"5", "s", "R", "5", "q", ""}) answers.push_back(typed(line));
    EXPECT_EQ(play(start), 0);
    EXPECT_TRUE(
        saw("QUELLIVAX\n"
            "SYSTEM: STOPPED\n"
            "ROBOT STATUS\n"
            "PLUVASK       -MALFUNCTION DANGER\n"
            "DAXIL         -MALFUNCTION DANGER\n"
            "MORVE         -MALFUNCTION DANGER\n"
            "TULKI         -BROKEN\n"
            "HIS FIBOMEDIATOR MUST BE REPLACED\n"
            "COST (IN COOKIES): 10\n"
            "\n"
            "COOKIES PRODUCED:  435\n"
            "MINUTES LEFT:  33\n"
            "ENTER R TO REPLACE BROKEN PART\n"
            "?\n"));
    EXPECT_FALSE(anyScreenHolds("TULKI-BROKEN")) << "the factory ran on after the breakdown";
    // The tick before: the minutes count on from the first cycle.
    EXPECT_TRUE(
        saw("SYSTEM: WORKING\n"
            "SPEED:  5\n"
            "\n"
            "ROBOT STATUS\n"
            "PLUVASK-MALFUNCTION DANGER\n"
            "DAXIL-MALFUNCTION DANGER\n"
            "MORVE-MALFUNCTION DANGER\n"
            "TULKI-OK\n"
            "\n"
            "COOKIES PRODUCED:  410\n"
            "MINUTES ELAPSED: 26\n"
            "TO STOP PRESS S\n"));
    EXPECT_TRUE(
        saw("GAME OVER !\n"
            "Your factory made 425 cookies\n"
            "in 27 minutes\n"
            "?\n"));
    const GameState& state = gameState();
    const float wear[] = {50, 50, 50, 0};
    for (size_t robot = 1; robot <= 4; ++robot) {
        SCOPED_TRACE(robot);
        EXPECT_EQ(state.wear[robot], wear[robot - 1]);
    }
}

TEST_F(GameLoop, TheBreakdownTickShowsTheRobotsUpToTheBrokenOneOnly) {
    // With standard output redirected every byte stays, also those of the
    // tick that the repair's screen replaces at once.
    console.outputIsConsole = false;
    const int64_t start = startTimeFor(robot3BreaksInTick10WithTheWingNut);
    answers = {typed("5"), typed("s"), typed("R"), typed("5"), typed("q"), typed("")};
    EXPECT_EQ(play(start), 0);
    const std::string& out = console.stdoutBytes;
    EXPECT_NE(out.find("TO STOP PRESS S\r\n"
                       "SYSTEM: WORKING\r\n"
                       "SPEED:  5\r\n"
                       "\r\n"
                       "ROBOT STATUS\r\n"
                       "PLUVASK-OK\r\n"
                       "DAXIL-OK\r\n"
                       "MORVE-OK\r\n"
                       "QUELLIVAX\r\n"),
              std::string::npos)
        << out;
    auto count = [&out](const std::string& text) {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("SYSTEM: WORKING"), 10u);
    EXPECT_EQ(count("TO STOP PRESS S"), 9u);
}

// The speed is judged as the game number it is stored as, against 1 and 5
// with both taken: each limit and one step either side, in the answer's
// digits and in single precision.
struct SpeedCase {
    const char* name;
    const char* typed;
    const char* shown;  // on the working screen, or nullptr when refused
};

void PrintTo(const SpeedCase& c, std::ostream* out) { *out << c.name; }

class SpeedRequest : public GameScenario, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedRequest, TakesSpeedsFrom1To5) {
    const SpeedCase& c = GetParam();
    answers = {typed(c.typed)};
    // A refused speed is asked for again; 2 is taken.
    if (c.shown == nullptr) answers.push_back(typed("2"));
    answers.push_back(typed("s"));
    answers.push_back(pressed("s"));
    for (const char* line : {"2", "q", ""}) answers.push_back(typed(line));
    EXPECT_EQ(play(), 0);
    const std::string request = FirstStatusScreen + "INPUT SPEED (1-5)\n? " + c.typed + "\n";
    EXPECT_TRUE(saw(request + (c.shown != nullptr ? "ENTER S TO START OR Q TO QUIT.\n?\n" : "INPUT SPEED (1-5)\n?\n")));
    EXPECT_TRUE(anyScreenHolds(std::string("SYSTEM: WORKING\nSPEED: ") + (c.shown != nullptr ? c.shown : " 2") + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    GameLoop, SpeedRequest,
    ::testing::Values(SpeedCase{"Zero", "0", nullptr}, SpeedCase{"JustBelow1", "0.99", nullptr},
                      SpeedCase{"BelowOneInSinglePrecision", "0.9999999", nullptr},
                      SpeedCase{"RoundedUpTo1", "0.99999999", " 1"}, SpeedCase{"One", "1", " 1"},
                      SpeedCase{"JustAbove1", "1.01", " 1.01"}, SpeedCase{"JustBelow5", "4.99", " 4.99"},
                      SpeedCase{"Five", "5", " 5"}, SpeedCase{"RoundedDownTo5", "5.0000001", " 5"},
                      SpeedCase{"AboveFiveInSinglePrecision", "5.000001", nullptr},
                      SpeedCase{"JustAbove5", "5.01", nullptr}, SpeedCase{"FiveAndAHalf", "5.5", nullptr},
                      SpeedCase{"Negative", "-1", nullptr}, SpeedCase{"HexadecimalFive", "&H5", " 5"},
                      SpeedCase{"HexadecimalSix", "&H6", nullptr}),
    [](const ::testing::TestParamInfo<SpeedCase>& param) { return std::string(param.param.name); });

struct Ending {
    const char* name;
    const char* speed;
    int ticks;
    std::string finalScreen;
    // After the last tick the factory is stopped and the game quit.
    bool quit = false;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class Endings : public GameScenario, public ::testing::WithParamInterface<Ending> {};

// Stopping and restarting after every tick keeps the ticks since the start
// at 0, so no robot ever breaks down, however worn. The stop comes late in
// each tick's second, which the tick waits out in full: the game's pace.
TEST_P(Endings, ShowTheirVerdictsAtTheirPaceAndExitWithZero) {
    const Ending& ending = GetParam();
    for (int tick = 1; tick <= ending.ticks; ++tick) {
        answers.push_back(typed(ending.speed));
        answers.push_back(typed("s"));
        if (tick < ending.ticks || ending.quit) answers.push_back(pressedLate("s"));
    }
    if (ending.ticks == 0 || ending.quit) {
        answers.push_back(typed(ending.speed));
        answers.push_back(typed("q"));
    }
    answers.push_back(typed(""));
    EXPECT_EQ(play(), 0);
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), ending.finalScreen);
    // One beep a tick, as the tick begins, then its second: a tick starts
    // 1250 ms after the one before, and the tick that crosses a limit ends
    // the game after its beep, before its prompt and wait.
    const auto& beeps = console.beeps();
    ASSERT_EQ(beeps.size(), size_t(ending.ticks));
    for (size_t tick = 1; tick < beeps.size(); ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick + 1));
        EXPECT_EQ(beeps[tick].atMs - beeps[tick - 1].atMs, 1250);
    }
    EXPECT_TRUE(frames.empty()) << "a tick's beep sounded over its screen, not before it:\n" << frames.front();
    const int64_t waited = ending.quit ? ending.ticks : std::max(0, ending.ticks - 1);
    EXPECT_EQ(console.nowMs(), 1250 * waited + (ending.quit ? 0 : 250 * (ending.ticks - waited)));
    size_t ticksThatWaited = 0;
    for (const std::string& shown : screens)
        if (shown.find("TO STOP PRESS S") != std::string::npos) ++ticksThatWaited;
    EXPECT_EQ(ticksThatWaited, size_t(waited));
    EXPECT_FALSE(anyScreenHolds("BROKEN"));
    if (ending.ticks > 0) {
        EXPECT_TRUE(anyScreenHolds("MALFUNCTION DANGER"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    GameLoop, Endings,
    ::testing::Values(
        Ending{"VictoryAtSpeed5", "5", 20,
               "GAME OVER !\nYour factory made 500 cookies\nin 20 minutes\nYou did it!\n?\n"},
        Ending{"VictoryWith499_5", "3.7", 27,
               "GAME OVER !\nYour factory made 499.5 cookies\nin 27 minutes\nYou did it!\n?\n"},
        Ending{"FailureAlone", "1", 60, "GAME OVER !\nYour factory made 300 cookies\nin 60 minutes\nyou failed!\n?\n"},
        Ending{"BothVerdicts", "1.68", 60,
               "GAME OVER !\nYour factory made 503.9998 cookies\nin 60 minutes\nYou did it!\nyou failed!\n?\n"},
        Ending{"QuitAtOnce", "5", 0, "GAME OVER !\nYour factory made 0 cookies\nin 0 minutes\n?\n"},
        // Exactly 499 cookies are no victory, on the tick or on the final
        // screen; 59 minutes are no failure.
        Ending{"QuitWithExactly499", "3.11875", 32, "GAME OVER !\nYour factory made 499 cookies\nin 32 minutes\n?\n",
               true},
        Ending{"VictoryAfterExactly499", "3.11875", 33,
               "GAME OVER !\nYour factory made 514.5938 cookies\nin 33 minutes\nYou did it!\n?\n"},
        Ending{"QuitAt59Minutes", "1", 59, "GAME OVER !\nYour factory made 295 cookies\nin 59 minutes\n?\n", true}),
    [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quellivax::game::scenario
