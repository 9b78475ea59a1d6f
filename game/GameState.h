// The whole memory of the game: its state record, the built-in table items the
// tables are filled from, and the one conversion of a text to a number.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quellivax::game {

struct RobotEntry {
    std::string name;
    std::string job;
    std::string wearRate;
    std::string status;
};

struct PartEntry {
    std::string name;
    float cost = 0;
};

// The factory's robots, numbered 1 to RobotCount.
constexpr int RobotCount = 4;

// Every number the game stores is single precision; slot 0 of each table is
// never used, so robot and part numbers index the tables directly.
struct GameState {
    std::array<RobotEntry, RobotCount + 1> robots{};
    std::array<PartEntry, 7> parts{};
    std::array<float, RobotCount + 1> wear{};
    std::string repairBanner;
    float speed = 0;
    float cookies = 0;
    float minutes = 0;
    float ticksSinceStart = 0;
    float statusScreenShown = 0;
    float brokenPart = 0;
};

// The read position in the built-in table items; only moves forward.
struct TableItems {
    int readPosition = 0;
};

GameState& gameState();
TableItems& tableItems();

void loadTables(GameState& state);
std::string nextItemText();
float nextItemNumber();
double wearRateOf(const GameState& state, int robot);
double textToNumber(std::string_view text);

// A value stored into a game number: rounded to single precision, beyond the
// largest single an infinity, as the store would give.
float gameNumber(double value);
// A game number used as a table index, rounded to the nearest whole number
// under the rounding direction in force (halves to the even neighbour).
int tableIndex(float number);

}  // namespace quellivax::game
