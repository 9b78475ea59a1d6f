// Start-up and shutdown: the floating-point environment, the exit steps in
// reverse order of registration and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "console/input/Keyboard.h"
#include "runtime/Runtime.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::runtime {
namespace {

using testing::MemoryConsole;
using testing::ProgramExit;
using testing::TestEnvironment;

// What the exit steps did, in the order they did it.
std::string stepLog;

// A step logs itself; steps that run on without end fail the test by this
// deadline instead of hanging it.
void logStep(const char* name) {
    // The check comes before the append: 112 entries of nine characters get in (1008 in all) and
    // the next one throws. A runtime_error is no ProgramExit, so exitStatusOf lets it through to
    // the test.
    if (stepLog.size() > 1000) throw std::runtime_error("the exit steps run without end: " + stepLog.substr(0, 60));
    stepLog += name;
}
void keyboardStep() { logStep("keyboard;"); }
// Calls finalizeRuntime from inside a running exit step. The expected logs hold a single
// "finalize;", so the nested call must not start this step again.
void finalStep() {
    logStep("finalize;");
    finalizeRuntime();
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { stepLog.clear(); }
    MemoryConsole console;
    TestEnvironment environment{console};

    // Turns the end of the program into a value: endProgram leaves by a thrown ProgramExit that
    // carries the code. Since -1 is also a code the tests pass, only the recorded failure marks a
    // normal return, not the result.
    int exitStatusOf(int code) {
        try {
            endProgram(code);
        } catch (const ProgramExit& exit) {
            return exit.code;
        }
        ADD_FAILURE() << "endProgram returned";
        return -1;
    }
};

TEST_F(RuntimeTest, ExitStepsRunInReverseOrderBeforeTheProcessEnds) {
    struct Case {
        const char* name;
        bool keyboardRead;
        const char* log;
    };
    const Case cases[] = {
        {"keyboard never read", false, "finalize;"},
        {"keyboard read", true, "keyboard;finalize;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the steps and the initialized flag of the case before
        // must go.
        exitSteps() = {};
        stepLog.clear();
        initRuntime();
        registerExitStep(finalStep);
        if (c.keyboardRead) registerExitStep(keyboardStep);
        EXPECT_EQ(exitStatusOf(0), 0);
        EXPECT_EQ(stepLog, c.log);
    }
    EXPECT_EQ(console.screen(), "");
    EXPECT_EQ(console.stdoutBytes, "");
}

TEST_F(RuntimeTest, TheKeyboardRegistersItsStepAtTheFirstRead) {
    initRuntime();
    registerExitStep(finalStep);
    console::input::keyAvailable();
    // Counted after the first read, so the difference covers the exit alone: one removal by the
    // keyboard's own step, which does not write to the log.
    const int removalsBefore = console.controlHandlerRemovals();
    EXPECT_EQ(exitStatusOf(0), 0);
    EXPECT_EQ(console.controlHandlerRemovals(), removalsBefore + 1);
    EXPECT_EQ(console.controlHandler(), nullptr);
    EXPECT_EQ(stepLog, "finalize;");
}

TEST_F(RuntimeTest, EndProgramPassesTheCodeOn) {
    for (int code : {0, 3, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(exitStatusOf(code), code);
    }
}

TEST_F(RuntimeTest, EachStepRunsOnce) {
    registerExitStep(keyboardStep);
    exitStatusOf(0);
    // Finds no step left; a second "keyboard;" in the log would mean that the first run kept it.
    exitStatusOf(0);
    EXPECT_EQ(stepLog, "keyboard;");
}

// Room for eight exit steps: all of them run, a ninth is not kept.
TEST_F(RuntimeTest, EightExitStepsAreKept) {
    for (size_t registered : {ExitSteps::Capacity - 1, ExitSteps::Capacity, ExitSteps::Capacity + 1}) {
        SCOPED_TRACE(::testing::Message() << registered << " steps registered");
        exitSteps() = {};
        stepLog.clear();
        for (size_t i = 0; i < registered; ++i) registerExitStep(keyboardStep);
        EXPECT_EQ(exitSteps().count, std::min(registered, ExitSteps::Capacity));
        EXPECT_EQ(exitStatusOf(0), 0);
        std::string expected;
        for (size_t i = 0; i < std::min(registered, ExitSteps::Capacity); ++i) expected += "keyboard;";
        EXPECT_EQ(stepLog, expected);
    }
}

TEST_F(RuntimeTest, ASecondInitChangesNothing) {
    initRuntime();
    ASSERT_TRUE(exitSteps().initialized);
    // Whatever the program set after start-up stays as it is.
    std::fesetround(FE_UPWARD);
    if (std::fegetround() != FE_UPWARD)
        GTEST_SKIP() << "this machine only rounds to nearest (WebAssembly): there is no other direction to keep";
    initRuntime();
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The rounding mode belongs to the thread, not to the fixture, and would carry over into later
    // tests.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(exitSteps().count, 0u);
}

TEST_F(RuntimeTest, RoundsToNearestEvenAndNeverTraps) {
    // Starts from another direction, so that nearest has to come from initRuntime. Resetting
    // exitSteps clears the initialized flag; with it set, the call would change nothing.
    std::fesetround(FE_DOWNWARD);
    exitSteps() = {};
    initRuntime();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    struct Case {
        double value;
        long rounded;
    };
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.6 is no tie and gives 3.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {2.6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(std::lrint(c.value), c.rounded);
        EXPECT_EQ(std::nearbyint(c.value), double(c.rounded));
    }
    // Volatile operands keep the arithmetic at run time; folded at compile time it would not
    // exercise the environment that initRuntime set.
    volatile float big = std::numeric_limits<float>::max();
    const float overflowed = big * 2.0f;
    EXPECT_TRUE(std::isinf(overflowed));
    volatile float zero = 0.0f;
    EXPECT_TRUE(std::isinf(1.0f / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
}

}  // namespace
}  // namespace quellivax::runtime
