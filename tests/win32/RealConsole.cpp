// The test child's own console, read and written with the console calls
// directly, so that what the platform did can be seen from outside it.
#include "RealConsole.h"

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

std::string text(int number) { return std::to_string(number); }

}  // namespace

bool resetConsole(Checks& checks, const std::string& context, int width, int bufferHeight, int windowHeight) {
    const std::string geometry = text(width) + "x" + text(bufferHeight) + "/" + text(windowHeight);
    HANDLE out = output();
    // A window of one cell fits every buffer size; then the buffer, then the window.
    SMALL_RECT tiny{0, 0, 0, 0};
    if (!checks.setUp(SetConsoleWindowInfo(out, TRUE, &tiny), "SetConsoleWindowInfo to one cell", context))
        return false;
    if (!checks.setUp(SetConsoleScreenBufferSize(out, COORD{SHORT(width), SHORT(bufferHeight)}),
                      "SetConsoleScreenBufferSize", context))
        return false;
    SMALL_RECT window{0, 0, SHORT(width - 1), SHORT(windowHeight - 1)};
    if (!checks.setUp(SetConsoleWindowInfo(out, TRUE, &window), "SetConsoleWindowInfo to the window", context))
        return false;
    if (!checks.setUp(SetConsoleTextAttribute(out, 7), "SetConsoleTextAttribute", context)) return false;
    DWORD coloured = 0, blanked = 0;
    const DWORD cells = DWORD(width) * DWORD(bufferHeight);
    if (!checks.setUp(FillConsoleOutputAttribute(out, 7, cells, COORD{0, 0}, &coloured), "FillConsoleOutputAttribute",
                      context))
        return false;
    if (!checks.setUp(FillConsoleOutputCharacterA(out, ' ', cells, COORD{0, 0}, &blanked),
                      "FillConsoleOutputCharacterA", context))
        return false;
    if (coloured != cells || blanked != cells) {
        checks.expect(false, "set-up of " + context + ": the fills reached " + text(int(coloured)) + " and " +
                                 text(int(blanked)) + " of " + text(int(cells)) + " cells");
        return false;
    }
    if (!checks.setUp(SetConsoleCursorPosition(out, COORD{0, 0}), "SetConsoleCursorPosition", context)) return false;
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    if (!checks.setUp(SetConsoleCursorInfo(out, &cursor), "SetConsoleCursorInfo", context)) return false;
    if (!checks.setUp(FlushConsoleInputBuffer(input()), "FlushConsoleInputBuffer", context)) return false;

    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!checks.setUp(GetConsoleScreenBufferInfo(out, &info), "GetConsoleScreenBufferInfo", context)) return false;
    if (info.dwSize.X != width || info.dwSize.Y != bufferHeight || info.srWindow.Left != 0 || info.srWindow.Top != 0 ||
        info.srWindow.Bottom != windowHeight - 1 || info.srWindow.Right != width - 1) {
        checks.expect(false, "set-up of " + context + ": the console shows " + text(info.dwSize.X) + "x" +
                                 text(info.dwSize.Y) + " with a window of " + text(info.srWindow.Left) + "," +
                                 text(info.srWindow.Top) + "-" + text(info.srWindow.Right) + "," +
                                 text(info.srWindow.Bottom) + ", not " + geometry);
        return false;
    }
    return true;
}

MemoryConsole snapshot(Checks& checks) {
    HANDLE out = output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!checks.setUp(GetConsoleScreenBufferInfo(out, &info), "GetConsoleScreenBufferInfo for a snapshot"))
        return MemoryConsole(1, 1);
    int width = info.dwSize.X, height = info.dwSize.Y;
    MemoryConsole copy(width, height, info.srWindow.Bottom - info.srWindow.Top + 1);
    copy.setWindow({info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom});
    std::vector<char> chars(static_cast<size_t>(width));
    std::vector<WORD> attributes(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        DWORD read = 0;
        if (!checks.setUp(ReadConsoleOutputCharacterA(out, chars.data(), DWORD(width), COORD{0, SHORT(y)}, &read),
                          "ReadConsoleOutputCharacterA") ||
            !checks.setUp(ReadConsoleOutputAttribute(out, attributes.data(), DWORD(width), COORD{0, SHORT(y)}, &read),
                          "ReadConsoleOutputAttribute"))
            break;
        for (int x = 0; x < width; ++x) {
            copy.setAttribute(attributes[size_t(x)]);
            copy.putText(x, y, std::string(1, chars[size_t(x)]));
        }
    }
    copy.setAttribute(info.wAttributes);
    copy.setCursor(info.dwCursorPosition.X, info.dwCursorPosition.Y);
    CONSOLE_CURSOR_INFO cursor;
    if (checks.setUp(GetConsoleCursorInfo(out, &cursor), "GetConsoleCursorInfo for a snapshot"))
        copy.setCursorVisible(cursor.bVisible != FALSE);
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

void putRecords(Checks& checks, const std::vector<INPUT_RECORD>& records) {
    if (records.empty()) return;
    DWORD written = 0;
    if (checks.setUp(WriteConsoleInputA(input(), records.data(), DWORD(records.size()), &written),
                     "WriteConsoleInputA") &&
        written != records.size())
        checks.expect(false, "set-up: WriteConsoleInputA put " + text(int(written)) + " of " +
                                 text(int(records.size())) + " records into the input");
}

void typeKeys(Checks& checks, const std::vector<platform::KeyEvent>& keys) {
    std::vector<INPUT_RECORD> records;
    for (const platform::KeyEvent& key : keys) {
        records.push_back(keyRecord(key, true));
        records.push_back(keyRecord(key, false));
    }
    putRecords(checks, records);
}

void putFocusEvent(Checks& checks) {
    INPUT_RECORD record{};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    putRecords(checks, {record});
}

void flushInput(Checks& checks) { checks.setUp(FlushConsoleInputBuffer(input()), "FlushConsoleInputBuffer"); }

DWORD pendingEvents(Checks& checks) {
    DWORD count = 0;
    checks.setUp(GetNumberOfConsoleInputEvents(input(), &count), "GetNumberOfConsoleInputEvents");
    return count;
}

}  // namespace quellivax::testing::win32
