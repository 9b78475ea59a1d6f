// The console write on any bytes, in buffers and windows of any size from 1x1
// up: the cursor never leaves the buffer (nor the print region), the grid
// changes only inside the print region, a deferred line feed leaves the cursor
// on the region's bottom-right cell, and a console that is no console gets
// every byte unchanged on standard output.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "console/output/Output.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace quellivax;
using console::output::PrintEnd;
using fuzz::check;

struct Rows {
    int top;
    int bottom;
};

Rows regionRows() {
    const console::output::ConsoleScreen& screen = console::output::consoleScreen();
    return {screen.windowTop + screen.viewTop - 1, screen.windowTop + screen.viewBottom - 1};
}

PrintEnd endOf(uint8_t choice) {
    switch (choice % 3) {
        case 0:
            return PrintEnd::Stay;
        case 1:
            return PrintEnd::NextZone;
        default:
            return PrintEnd::NewLine;
    }
}

// A text rich in the bytes the console write acts on.
std::string textFrom(fuzz::FuzzInput& input) {
    std::string text = input.bytes(input.number(0, 1) == 0 ? 16 : 300);
    for (char& c : text) {
        uint8_t b = uint8_t(c);
        if (b >= 0xF0) c = "\a\b\t\n\r\r\n\n"[b & 7];
    }
    return text;
}

// What an ending adds on standard output.
bool validEnding(PrintEnd end, const std::string& added) {
    switch (end) {
        case PrintEnd::Stay:
            return added.empty();
        case PrintEnd::NewLine:
            return added == "\r\n";
        case PrintEnd::NextZone:
            return added == "\r\n" ||
                   (!added.empty() && added.size() <= 14 && added.find_first_not_of(' ') == std::string::npos);
    }
    return false;
}

void runOnStdout(fuzz::FuzzInput& input, testing::MemoryConsole& memory) {
    memory.maxWriteChunk = size_t(input.number(1, 64));
    std::string expected;
    while (!input.empty()) {
        int op = input.number(0, 5);
        size_t before = memory.stdoutBytes.size();
        if (op == 0) {
            std::string text = textFrom(input);
            console::output::writeRaw(text);
            expected += text;
        } else if (op == 1 || op == 2) {
            std::string text = textFrom(input);
            PrintEnd end = endOf(input.byte());
            console::output::printText(text, end);
            check(memory.stdoutBytes.compare(before, text.size(), text) == 0, "a printed text arrives unchanged");
            check(validEnding(end, memory.stdoutBytes.substr(before + text.size())), "an ending is blanks or CR LF");
            expected = memory.stdoutBytes;
        } else if (op == 3) {
            console::output::clearScreen();
        } else if (op == 4) {
            console::output::settlePendingLineFeed();
        } else {
            PrintEnd end = endOf(input.byte());
            console::output::printEnd(end);
            check(validEnding(end, memory.stdoutBytes.substr(before)), "an ending is blanks or CR LF");
            expected = memory.stdoutBytes;
        }
        check(memory.stdoutBytes == expected, "standard output gets the bytes unchanged");
        int column = console::output::consoleScreen().printColumn;
        check(column >= 0 && column < 80, "the print column stays within 80 columns");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    int width = input.number(1, 90);
    int bufferHeight = input.number(1, 40);
    int windowHeight = input.number(1, bufferHeight);
    testing::MemoryConsole memory(width, bufferHeight, windowHeight);
    testing::TestEnvironment environment(memory);

    if (input.number(0, 7) == 0) {
        memory.outputIsConsole = false;
        runOnStdout(input, memory);
        return 0;
    }
    // Marks below the window, where nothing may write before the window gets there.
    for (int y = windowHeight; y < bufferHeight; ++y) memory.putText(0, y, std::string(size_t(width), '#'));
    console::output::clearScreen();
    const console::output::ConsoleScreen& screen = console::output::consoleScreen();
    if (!screen.isConsole) {
        // A window of one row or one column is no console: all goes to standard output.
        std::vector<std::string> cells = memory.bufferLines();
        platform::Coord cursor = memory.cursor();
        runOnStdout(input, memory);
        check(memory.bufferLines() == cells, "no console, no cell changes");
        check(memory.cursor().x == cursor.x && memory.cursor().y == cursor.y, "no console, the cursor stays");
        return 0;
    }

    bool cursorInRegion = true;
    while (!input.empty()) {
        std::vector<std::string> before = memory.bufferLines();
        Rows regionBefore = regionRows();
        // A print item is two writes, and the first reads the window again:
        // the second one uses the region at the window's present top.
        platform::Rect window = memory.window();
        Rows regionNext{window.top, window.top + screen.viewBottom - 1};
        // Only a region that is the whole window moves the buffer's content up
        // when it scrolls; a region the window no longer matches scrolls alone.
        bool regionIsWindow = (regionBefore.bottom == screen.windowBottom && regionBefore.top == screen.windowTop) ||
                              regionNext.bottom == window.bottom;
        int op = input.number(0, 8);
        bool printed = false;  // a print write happened, or a clear
        switch (op) {
            case 0:
            case 1:
                console::output::writeRaw(textFrom(input));
                break;
            case 2: {
                std::string text = textFrom(input);
                PrintEnd end = endOf(input.byte());
                console::output::printText(text, end);
                printed = !text.empty() || end != PrintEnd::Stay;
                break;
            }
            case 3: {
                uint32_t bits = 0;
                for (int i = 0; i < 4; ++i) bits = bits << 8 | input.byte();
                float value;
                std::memcpy(&value, &bits, sizeof value);
                console::output::printNumber(value, endOf(input.byte()));
                printed = true;
                break;
            }
            case 4: {
                PrintEnd end = endOf(input.byte());
                console::output::printEnd(end);
                printed = end != PrintEnd::Stay;
                break;
            }
            case 5:
                console::output::clearScreen();
                printed = true;
                // The clear uses the window as the last write read it, and
                // moves nothing once a window of one row made it no console.
                cursorInRegion = screen.isConsole && screen.windowTop == memory.window().top;
                break;
            case 6: {
                int row = input.number(0, windowHeight + 1);
                int column = input.number(0, width + 1);
                console::output::locateCursor(row, column, input.number(-1, 1));
                break;
            }
            case 7:
                console::output::settlePendingLineFeed();
                break;
            default: {
                int top = memory.window().top;
                memory.setWindowHeight(input.number(1, bufferHeight));
                if (memory.window().top != top) cursorInRegion = false;
                break;
            }
        }

        std::vector<std::string> after = memory.bufferLines();
        Rows region = regionRows();
        int lowest = std::max({regionBefore.bottom, regionNext.bottom, region.bottom});
        int highest = std::min({regionBefore.top, regionNext.top, region.top});
        for (int y = 0; y < bufferHeight; ++y) {
            bool outside = y > lowest || (!regionIsWindow && y < highest);
            if (outside) check(after[size_t(y)] == before[size_t(y)], "cells outside the print region stay");
        }
        platform::Coord cursor = memory.cursor();
        check(cursor.x >= 0 && cursor.x < width && cursor.y >= 0 && cursor.y < bufferHeight,
              "the cursor stays inside the buffer");
        // A window whose top jumped takes the region along at the end of the
        // next write, away from the cursor; a clear brings them together again.
        if (cursorInRegion) {
            check(cursor.y >= region.top && cursor.y <= std::min(region.bottom, bufferHeight - 1),
                  "the cursor stays inside the print region");
            if (screen.pendingLineFeed)
                check(cursor.x == width - 1 && cursor.y == std::min(region.bottom, bufferHeight - 1),
                      "a deferred line feed waits on the bottom-right cell");
        }
        // locateCursor may set any column of the window; a print write brings it back into the line.
        if (printed)
            check(screen.printColumn >= 0 && screen.printColumn < screen.printWidth,
                  "the print column stays in a line");
    }
    return 0;
}
