// The line editor on any key codes: between keys the screen shows the line
// being edited with the cursor at the edit position, and the line returned is
// the line that was typed. The expected line comes from a small model of the
// editing keys: insert, delete, and moves that stay inside the line.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace quellivax;
using console::input::extendedKey;
using console::input::KeyCode;
using fuzz::check;
namespace keys = console::input::keys;

KeyCode keyFrom(fuzz::FuzzInput& input) {
    constexpr KeyCode named[] = {keys::Up,  keys::Down,   keys::Left,      keys::Right, keys::Home,
                                 keys::End, keys::Delete, keys::Backspace, keys::Esc,   keys::Tab};
    int choice = input.number(0, 15);
    if (choice < 10) return named[choice];
    if (choice < 14) return input.number(32, 255);  // a typed byte
    if (choice == 14) return extendedKey(input.number(1, 255));
    // Any other code; Enter and Ctrl+Enter are kept for the end, and -1 is
    // "no key", which the queue never holds.
    uint32_t high = uint32_t(input.number(0, 65535));
    KeyCode code = KeyCode(high << 16 | uint32_t(input.number(0, 65535)));
    return code == 13 || code == 10 || code == console::input::NoKey ? 0 : code;
}

struct Model {
    std::string line;
    size_t pos = 0;
    size_t width = 0;

    void apply(KeyCode code) {
        size_t len = line.size();
        if (code == keys::Up) {
            if (pos >= width) pos -= width;
        } else if (code == keys::Down) {
            if (pos + width <= len) pos += width;
        } else if (code == keys::Left) {
            if (pos > 0) --pos;
        } else if (code == keys::Right) {
            if (pos < len) ++pos;
        } else if (code == keys::Home) {
            pos = 0;
        } else if (code == keys::End) {
            pos = len;
        } else if (code == 8) {
            if (pos > 0) line.erase(--pos, 1);
        } else if (code == keys::Delete) {
            if (pos < len) line.erase(pos, 1);
        } else if (code == 27) {
            line.clear();
            pos = 0;
        } else if (code == 9) {
            size_t n = 8 - pos % 8;
            line.insert(pos, n, ' ');
            pos += n;
        } else if (code >= 32 && code <= 255) {
            line.insert(pos, 1, char(code));
            ++pos;
        }
    }
};

struct Run {
    explicit Run(testing::MemoryConsole& console) : memory(console) {}
    testing::MemoryConsole& memory;
    std::vector<KeyCode> keys;
    size_t next = 0;
    Model model;
    int start = 0;       // the cell the line starts on, counted row by row from the top
    size_t longest = 0;  // the longest the line has been
    bool fits = true;    // the line has never reached the window's last cell: nothing scrolled

    int width() const { return memory.width(); }

    // The line on the screen from its start, then blanks to the window's end.
    void checkScreen(size_t cursorAt) const {
        std::vector<std::string> rows = memory.windowLines();
        int cells = width() * int(rows.size());
        for (int i = start; i < cells; ++i) {
            size_t k = size_t(i - start);
            char expected = k < model.line.size() ? model.line[k] : ' ';
            check(rows[size_t(i / width())][size_t(i % width())] == expected,
                  "the screen shows the line, and blanks after it");
        }
        int at = start + int(cursorAt);
        check(memory.cursor().x == at % width() && memory.cursor().y == at / width(),
              "the cursor stands at the edit position");
    }

    void betweenKeys() {
        if (fits && memory.window().bottom - memory.window().top >= 1 && width() >= 2) checkScreen(model.pos);
        KeyCode code = next < keys.size() ? keys[next++] : 13;
        // Queued from outside the console's input, as a close request queues
        // its key: the wait is woken to take it.
        console::input::pushKey(code);
        memory.wake();
        if (code == 13) return;
        model.apply(code);
        longest = std::max(longest, model.line.size());
        int cells = width() * (memory.window().bottom - memory.window().top + 1);
        fits = fits && start + int(longest) < cells;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    int width = input.number(1, 40);
    int height = input.number(1, 12);
    testing::MemoryConsole memory(width, height);
    testing::TestEnvironment environment(memory);
    size_t prefix = size_t(input.number(0, 255)) % size_t(width * height);

    Run run(memory);
    while (!input.empty() && run.keys.size() < 4000) run.keys.push_back(keyFrom(input));
    run.model.width = size_t(console::output::windowSize().columns);

    console::output::clearScreen();
    console::output::printText(std::string(prefix, 'p'), console::output::PrintEnd::Stay);
    console::output::printText("? ", console::output::PrintEnd::Stay);
    run.start = memory.cursor().y * width + memory.cursor().x;
    run.fits = !console::output::consoleScreen().pendingLineFeed;
    memory.onSleep = [&run](testing::MemoryConsole&) { run.betweenKeys(); };

    std::string line = console::input::editLine();
    check(run.next == run.keys.size(), "every key was read");
    check(line == run.model.line, "the line returned is the line typed");
    if (run.fits && height >= 2 && width >= 2) run.checkScreen(line.size());
    return 0;
}
