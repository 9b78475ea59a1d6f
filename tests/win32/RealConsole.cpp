// The test child's own console, read and written with the console calls
// directly, so that what the platform did can be seen from outside it.
#include "RealConsole.h"

#include <windows.h>

#include <cstdio>

namespace quellivax::testing::win32 {

namespace {

// Puts the console into a known state, feeds it input records and reads its cells back. All of it
// goes through the process's standard handles, fetched again for each use, so the console itself
// is the only state shared between calls. Keys and the focus event become zeroed input records
// that pass through one writer. A screen travels the other way, from the real buffer into an
// in-memory copy and from there into text.
HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

INPUT_RECORD keyRecord(const platform::KeyEvent& key, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    event.bKeyDown = down ? TRUE : FALSE;
    event.wRepeatCount = key.repeatCount;
    event.wVirtualKeyCode = key.virtualKey;
    event.wVirtualScanCode = key.scanCode;
    event.uChar.AsciiChar = CHAR(key.character);
    event.dwControlKeyState = key.modifiers;
    return record;
}

void writeRecords(const std::vector<INPUT_RECORD>& records) {
    if (records.empty()) return;
    DWORD written = 0;
    WriteConsoleInputA(input(), records.data(), DWORD(records.size()), &written);
}

}  // namespace

bool resetConsole(int width, int bufferHeight, int windowHeight, std::string& why) {
    HANDLE out = output();
    // A window of one cell fits every buffer size; then the buffer, then the window.
    SMALL_RECT tiny{0, 0, 0, 0};
    // TRUE makes the coordinates absolute, and both edges are inclusive, so all zeros is one cell.
    // Without this step, going from a 30x12 window to a 20x6 buffer would be refused, because a
    // buffer may not be smaller than its window.
    SetConsoleWindowInfo(out, TRUE, &tiny);
    if (!SetConsoleScreenBufferSize(out, COORD{SHORT(width), SHORT(bufferHeight)})) {
        why = "the console refused a buffer of " + std::to_string(width) + "x" + std::to_string(bufferHeight);
        return false;
    }
    // Edges are inclusive: 40 columns and 10 rows give right 39 and bottom 9.
    SMALL_RECT window{0, 0, SHORT(width - 1), SHORT(windowHeight - 1)};
    if (!SetConsoleWindowInfo(out, TRUE, &window)) {
        why = "the console refused a window of " + std::to_string(windowHeight) + " rows";
        return false;
    }
    SetConsoleTextAttribute(out, 7);
    DWORD done = 0;
    // The fill runs on from row to row, so one count covers the buffer: 40 by 10 is 400 cells.
    DWORD cells = DWORD(width) * DWORD(bufferHeight);
    FillConsoleOutputAttribute(out, 7, cells, COORD{0, 0}, &done);
    FillConsoleOutputCharacterA(out, ' ', cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(out, COORD{0, 0});
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    SetConsoleCursorInfo(out, &cursor);
    // Comes after the resizing, so that input queued while the console changed is dropped too.
    FlushConsoleInputBuffer(input());

    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info) || info.dwSize.X != width || info.dwSize.Y != bufferHeight ||
        info.srWindow.Top != 0 || info.srWindow.Bottom != windowHeight - 1 || info.srWindow.Right != width - 1) {
        why = "the console does not show the geometry it was given";
        return false;
    }
    return true;
}

// Falls back to a 1x1 console when the screen cannot be queried, so callers still get an object to
// compare.
MemoryConsole snapshot() {
    HANDLE out = output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return MemoryConsole(1, 1);
    int width = info.dwSize.X, height = info.dwSize.Y;
    MemoryConsole copy(width, height, info.srWindow.Bottom - info.srWindow.Top + 1);
    copy.setWindow({info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom});
    std::vector<char> chars(static_cast<size_t>(width));
    std::vector<WORD> attributes(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterA(out, chars.data(), DWORD(width), COORD{0, SHORT(y)}, &read);
        ReadConsoleOutputAttribute(out, attributes.data(), DWORD(width), COORD{0, SHORT(y)}, &read);
        for (int x = 0; x < width; ++x) {
            // Attributes may differ from cell to cell, so each character is put on its own, after
            // its attribute.
            copy.setAttribute(attributes[size_t(x)]);
            copy.putText(x, y, std::string(1, chars[size_t(x)]));
        }
    }
    // The loop leaves the last cell's attribute set, so the console's current one goes in after
    // it.
    copy.setAttribute(info.wAttributes);
    copy.setCursor(info.dwCursorPosition.X, info.dwCursorPosition.Y);
    CONSOLE_CURSOR_INFO cursor;
    if (GetConsoleCursorInfo(out, &cursor)) copy.setCursorVisible(cursor.bVisible != FALSE);
    return copy;
}

std::string describe(const MemoryConsole& console) {
    std::string text;
    std::vector<std::string> rows = console.bufferLines();
    for (int y = 0; y < console.bufferHeight(); ++y) {
        text += rows[size_t(y)] + " |";
        for (int x = 0; x < console.width(); ++x) {
            char hex[8];
            // Attribute 7 prints as 07 after a space; two digits at least keep the columns aligned
            // up to FF.
            std::snprintf(hex, sizeof hex, " %02X", unsigned(console.cell(x, y).attribute));
            text += hex;
        }
        text += "\n";
    }
    platform::Rect w = console.window();
    text += "window " + std::to_string(w.left) + "," + std::to_string(w.top) + "-" + std::to_string(w.right) + "," +
            std::to_string(w.bottom) + "; cursor " + std::to_string(console.cursor().x) + "," +
            std::to_string(console.cursor().y) + (console.visible() ? " shown" : " hidden") + "\n";
    return text;
}

// Press and release stay paired and in order, and the whole list goes in with one write; two keys
// make four records.
void typeKeys(const std::vector<platform::KeyEvent>& keys) {
    std::vector<INPUT_RECORD> records;
    for (const platform::KeyEvent& key : keys) {
        records.push_back(keyRecord(key, true));
        records.push_back(keyRecord(key, false));
    }
    writeRecords(records);
}

void putFocusEvent() {
    INPUT_RECORD record{};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    writeRecords({record});
}

}  // namespace quellivax::testing::win32
