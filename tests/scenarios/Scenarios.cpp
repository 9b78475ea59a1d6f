// The shared console scenarios: wrapping, the held line feed, scrolling, a
// window over a taller buffer and the line editor's keys, with their screens.
#include "tests/scenarios/Scenarios.h"

#include <string_view>

#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "platform/UsKeyboard.h"

namespace quellivax::testing::scenarios {

namespace {

using console::output::PrintEnd;
using platform::KeyEvent;

namespace vk = platform::vk;

// Keys as a keyboard types them: characters through the US layout, the cursor
// block's keys as enhanced keys without a character.
struct Keys {
    std::vector<KeyEvent> events;

    Keys& type(std::string_view text) {
        for (char c : text)
            if (std::optional<KeyEvent> key = platform::usKeyForByte(uint8_t(c))) events.push_back(*key);
        return *this;
    }
    Keys& gray(uint16_t virtualKey, uint16_t scanCode) {
        KeyEvent key;
        key.keyDown = true;
        key.virtualKey = virtualKey;
        key.scanCode = scanCode;
        key.modifiers = platform::EnhancedKey;
        events.push_back(key);
        return *this;
    }
    Keys& left() { return gray(vk::Left, 0x4B); }
    Keys& right() { return gray(vk::Right, 0x4D); }
    Keys& up() { return gray(vk::Up, 0x48); }
    Keys& down() { return gray(vk::Down, 0x50); }
    Keys& home() { return gray(vk::Home, 0x47); }
    Keys& end() { return gray(vk::End, 0x4F); }
    Keys& del() { return gray(vk::Delete, 0x53); }
    Keys& enter() { return type("\r"); }
};

void printLines(int from, int to, std::string_view prefix) {
    for (int i = from; i <= to; ++i) console::output::printText(std::string(prefix) + std::to_string(i), PrintEnd::NewLine);
}

constexpr std::string_view FullRow = "ABCDEFGHIJKLMNOPQRST";  // as wide as the 20-column scenarios

std::string oneAnswer() {
    console::output::clearScreen();
    return console::input::inputLine() + "|";
}

std::string answerOnBottomRow() {
    console::output::clearScreen();
    printLines(1, 4, "");
    return console::input::inputLine() + "|";
}

}  // namespace

std::string trimmedRows(const std::vector<std::string>& rows) {
    std::vector<std::string> lines = rows;
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::vector<Scenario>& allScenarios() {
    static const std::vector<Scenario> scenarios = {
        {"a full-width line then a new line leaves an empty line", 20, 5, 5, {},
         [] {
             console::output::clearScreen();
             console::output::printText(FullRow, PrintEnd::NewLine);
             console::output::printText("next", PrintEnd::Stay);
             return std::string();
         },
         "", "ABCDEFGHIJKLMNOPQRST\n\nnext_\n", ""},
        {"a full-width line and a new line on the bottom row scroll by two", 20, 5, 5, {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::NewLine);
             return std::string();
         },
         "", "3\n4\nABCDEFGHIJKLMNOPQRST\n\n_\n", ""},
        {"text ending in the bottom-right cell holds its line feed", 20, 5, 5, {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::Stay);
             return std::string();
         },
         "", "1\n2\n3\n4\nABCDEFGHIJKLMNOPQRS_\n", ""},
        {"the held line feed comes before the next text", 20, 5, 5, {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::Stay);
             console::output::printText("x", PrintEnd::Stay);
             return std::string();
         },
         "", "2\n3\n4\nABCDEFGHIJKLMNOPQRST\nx_\n", ""},
        {"placing the cursor cancels the held line feed", 20, 5, 5, {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::Stay);
             console::output::locateCursor(1, 1, -1);
             console::output::writeRaw("Z");
             return std::string();
         },
         "", "Z_\n2\n3\n4\nABCDEFGHIJKLMNOPQRST\n", ""},
        {"lines past the bottom scroll the window's content up", 20, 5, 5, {},
         [] {
             console::output::clearScreen();
             printLines(1, 7, "line ");
             return std::string();
         },
         "", "line 4\nline 5\nline 6\nline 7\n_\n", ""},
        {"print zones of 14 columns", 80, 5, 5, {},
         [] {
             console::output::clearScreen();
             console::output::printText("ROBOT", PrintEnd::NextZone);
             console::output::printText("STATE", PrintEnd::NextZone);
             return std::string();
         },
         "", "ROBOT         STATE         _\n", ""},
        {"a window over a taller buffer moves down it, keeping the earlier lines", 20, 8, 4, {},
         [] {
             console::output::clearScreen();
             printLines(1, 6, "L");
             return std::string();
         },
         "", "L4\nL5\nL6\n_\n", "L1\nL2\nL3\nL4\nL5\nL6\n"},
        {"once the window reaches the buffer's end the buffer's content moves", 20, 8, 4, {},
         [] {
             console::output::clearScreen();
             printLines(1, 10, "L");
             return std::string();
         },
         "", "L8\nL9\nL10\n_\n", "L4\nL5\nL6\nL7\nL8\nL9\nL10\n"},
        {"editor: insert in the middle, then append at the end", 20, 5, 5,
         Keys().type("abc").left().left().type("X").end().type("d").enter().events, oneAnswer, "aXbcd|",
         "? aXbcd\n_\n", ""},
        {"editor: home, delete, right, backspace", 20, 5, 5,
         Keys().type("abcd").home().del().right().type("\b").enter().events, oneAnswer, "cd|", "? cd\n_\n", ""},
        {"editor: escape clears the line, tab goes to the next stop", 20, 5, 5,
         Keys().type("ab\x1b").type("x\ty").enter().events, oneAnswer, "x       y|", "? x       y\n_\n", ""},
        {"editor: up and down move by a row within a wrapped line", 20, 5, 5,
         Keys().type("abcdefghijklmnopqrstuvwxyz0123").up().type("X").down().type("Y").enter().events, oneAnswer,
         "abcdefghijXklmnopqrstuvwxyz0123Y|", "? abcdefghijXklmnopq\nrstuvwxyz0123Y\n_\n", ""},
        {"editor: typing on the bottom row scrolls, an insertion rewraps the line", 20, 5, 5,
         Keys().type("abcdefghijklmnopqrstuvwxy").home().type("X").enter().events, answerOnBottomRow,
         "Xabcdefghijklmnopqrstuvwxy|", "3\n4\n? Xabcdefghijklmnopq\nrstuvwxy\n_\n", ""},
    };
    return scenarios;
}

}  // namespace quellivax::testing::scenarios
