// Answers from redirected standard input, an input that ends early, and
// answers of any length and bytes at every prompt.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "GameScenario.h"
#include "game/GameLoop.h"

namespace quellivax::game::scenario {
namespace {

const std::string NothingMade = "GAME OVER !\nYour factory made 0 cookies\nin 0 minutes\n";

struct Redirected {
    const char* name;
    std::string input;
    bool breakdownInTick10;
    std::string finalScreen;
    // Bytes the game leaves unread: after the final line, nothing more is read.
    size_t unread = 0;
};

void PrintTo(const Redirected& c, std::ostream* out) { *out << c.name; }

class RedirectedInput : public GameScenario, public ::testing::WithParamInterface<Redirected> {};

TEST_P(RedirectedInput, EndsTheGameWhenTheInputEnds) {
    const Redirected& c = GetParam();
    console.inputConsole = false;
    console.stdinBytes = c.input;
    int64_t start = 0;
    if (c.breakdownInTick10) start = startTimeFor([](Draws& d) { return d.breakdown() < 9; });
    EXPECT_EQ(play(start), 0);
    // The final screen stays; no prompt is shown for redirected input.
    EXPECT_EQ(console.screen(), c.finalScreen);
    EXPECT_EQ(console.stdinBytes.size() - console.stdinRead, c.unread);
    // Only the production ticks wait, fewer than 20 times each.
    EXPECT_LE(console.sleeps().size(), c.breakdownInTick10 ? 9u * 20u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    GameLoop, RedirectedInput,
    ::testing::Values(Redirected{"Empty", "", false, NothingMade},
                      Redirected{"AtTheSpeedRequest", "0\n\n9\nabc\n", false, NothingMade},
                      Redirected{"AtTheStartRequest", "2.5\nS\nQ\nx\n\n", false, NothingMade},
                      // An empty line is no end of the input: the game asks again.
                      Redirected{"EmptyLineAtTheStartRequest", "2.5\n\nq\nlast\n", false, NothingMade},
                      Redirected{"WithoutALineEnd", "2.5", false, NothingMade},
                      Redirected{"CommaSeparatedQuit", "5,q", false, NothingMade},
                      Redirected{"CarriageReturns", "4\rq\r\r", false, NothingMade},
                      Redirected{"FinalLineIgnored", "5\nq\nwhatever\nmore\n", false, NothingMade, 5},
                      Redirected{"AtTheRepairPrompt", "5\ns\n", true,
                                 "GAME OVER !\nYour factory made 225 cookies\nin 9 minutes\n"}),
    [](const ::testing::TestParamInfo<Redirected>& param) { return std::string(param.param.name); });

// Lines of every byte but the line ends, of lengths up to beyond the longest field.
std::string junkLine(std::mt19937& random, size_t length, bool typable) {
    std::string line;
    std::uniform_int_distribution<int> byte(typable ? 32 : 0, 255);
    while (line.size() < length) {
        const int b = byte(random);
        if (b == '\r' || b == '\n' || b == ',') continue;
        line += char(b);
    }
    return line;
}

TEST(GameInput, AnyRedirectedBytesEndInTheFinalScreen) {
    std::mt19937 random(20261222);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        testing::MemoryConsole console;
        testing::TestEnvironment guard(console);
        console.inputConsole = false;
        std::uniform_int_distribution<size_t> length(0, 5000);
        for (int line = 0; line < 30; ++line) {
            // Now and then a speed or a start, so that some runs reach the ticks.
            const int kind = int(random() % 8);
            if (kind == 0)
                console.stdinBytes += "3";
            else if (kind == 1)
                console.stdinBytes += "s";
            else
                console.stdinBytes += junkLine(random, kind == 2 ? length(random) : random() % 12, false);
            console.stdinBytes += random() % 2 ? "\n" : "\r\n";
        }
        int status = -1;
        try {
            runGame();
        } catch (const testing::ProgramExit& exit) {
            status = exit.code;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(console.screen().rfind("GAME OVER !\nYour factory made", 0), 0u) << console.screen();
    }
}

class TypedJunk : public GameScenario {};

TEST_F(TypedJunk, IsAskedAgainOrIgnoredAtEveryPrompt) {
    std::mt19937 random(7);
    const std::string longJunk = std::string("x") + junkLine(random, 300, true);
    const std::string shortJunk = std::string("x") + junkLine(random, 40, true);
    answers = {typed(longJunk), typed(shortJunk), typed("5"), typed(longJunk), typed("q"), typed(longJunk)};
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(screens.back().rfind(NothingMade, 0), 0u) << screens.back();
}

}  // namespace
}  // namespace quellivax::game::scenario
