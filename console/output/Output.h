// The screen and text output layer: the only path by which the program writes
// to the screen (clear, print items with their endings and zones, the beep),
// and the lower console operations the line editor draws with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quellivax::console::output {

// Tab stops every 8 columns, for the console write and the line editor alike.
constexpr int TabStop = 8;

// What follows a print item.
enum class PrintEnd { Stay, NextZone, NewLine };

// The layer's one state record, set up at the first call of any operation.
struct ConsoleScreen {
    bool initialized = false;  // the handles were taken and the window read once
    bool isConsole = false;
    int16_t windowLeft = 0;
    int16_t windowTop = 0;
    int16_t windowRight = 0;
    int16_t windowBottom = 0;
    int viewTop = 1;
    int viewBottom = 0;  // 0 until the print region is first needed
    bool pendingLineFeed = false;
    int printColumn = 0;
    int printWidth = 0;
};

ConsoleScreen& consoleScreen();

// For the game.
void clearScreen();
void printText(std::string_view text, PrintEnd end);
void printNumber(float value, PrintEnd end);
void printEnd(PrintEnd end);
void beep();

// For the line editor.
void writeRaw(std::string_view text);
void settlePendingLineFeed();
// Rows and columns 1-based within the window; 0 keeps the present one.
// Visibility: negative keeps it, 0 hides, positive shows. Returns the column
// in bits 0-7, the row in bits 8-15 and bit 16 when the cursor was visible.
int locateCursor(int row, int column, int visibility);

struct CursorPosition {
    int column = 0;
    int row = 0;
};
// 1-based relative to the window's top-left cell; (0, 0) when the query fails.
CursorPosition cursorPosition();

struct WindowSize {
    int columns = 0;
    int rows = 0;
};
WindowSize windowSize();

// The text printNumber shows for a value: 7 significant digits, one leading
// blank unless negative, nothing after the digits.
std::string numberText(float value);

}  // namespace quellivax::console::output
