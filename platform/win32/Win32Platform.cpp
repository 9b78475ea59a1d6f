// The Win32 console platform: a thin pass-through from the seam to KERNEL32 and
// USER32, plus the C runtime's byte read of a redirected standard input.
#include "platform/win32/Win32Platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quellivax::platform::win32 {

namespace {

// The handler the program installed. The console calls `consoleControlRoutine`
// on a thread of its own, so the pointer is read atomically there; the routine
// is a plain function because that is what SetConsoleCtrlHandler takes.
std::atomic<ControlHandler> installedHandler{nullptr};

BOOL WINAPI consoleControlRoutine(DWORD type) {
    ControlHandler handler = installedHandler.load();
    if (handler == nullptr) return FALSE;
    return handler(uint32_t(type)) ? TRUE : FALSE;
}

COORD toCoord(Coord c) { return COORD{c.x, c.y}; }

InputEvent fromRecord(const INPUT_RECORD& record) {
    InputEvent event;
    if (record.EventType != KEY_EVENT) {
        event.kind = InputEvent::Kind::Other;
        return event;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    event.kind = InputEvent::Kind::Key;
    event.key.keyDown = key.bKeyDown != FALSE;
    event.key.repeatCount = key.wRepeatCount;
    event.key.virtualKey = key.wVirtualKeyCode;
    event.key.scanCode = key.wVirtualScanCode;
    event.key.character = uint8_t(key.uChar.AsciiChar);
    event.key.modifiers = uint32_t(key.dwControlKeyState);
    return event;
}

class Win32Platform final : public Platform {
public:
    Win32Platform() {
        // Redirected input is read byte for byte: no CR LF folding, no Ctrl+Z end.
        _setmode(_fileno(stdin), _O_BINARY);
        // Auto-reset: the wait that it ends takes it.
        wakeEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }

    ~Win32Platform() override {
        if (wakeEvent_ != nullptr) CloseHandle(wakeEvent_);
    }

    // --- output

    bool screenBufferInfo(ScreenBufferInfo& info) override {
        CONSOLE_SCREEN_BUFFER_INFO raw;
        if (!GetConsoleScreenBufferInfo(output(), &raw)) return false;
        info.size = {raw.dwSize.X, raw.dwSize.Y};
        info.cursor = {raw.dwCursorPosition.X, raw.dwCursorPosition.Y};
        info.attribute = raw.wAttributes;
        info.window = {raw.srWindow.Left, raw.srWindow.Top, raw.srWindow.Right, raw.srWindow.Bottom};
        return true;
    }

    void fillRow(Coord start, int length, uint16_t attribute) override {
        if (length <= 0) return;
        DWORD done = 0;
        FillConsoleOutputAttribute(output(), attribute, DWORD(length), toCoord(start), &done);
        FillConsoleOutputCharacterA(output(), ' ', DWORD(length), toCoord(start), &done);
    }

    bool writeRow(Coord start, const Cell* cells, int count) override {
        // Cells left of the buffer are dropped here: Wine's console drops the
        // whole write of a row that starts there, the cells inside it too.
        if (start.x < 0) {
            const int outside = std::min(count, -int(start.x));
            cells += outside;
            count -= outside;
            start.x = 0;
        }
        if (count <= 0) return true;
        // No buffer reaches past the last column a SHORT holds: the cells
        // beyond it are dropped before the block's width or the row's right
        // edge would wrap.
        count = std::min({count, int(SHRT_MAX), SHRT_MAX - int(start.x) + 1});
        row_.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            row_[size_t(i)].Char.AsciiChar = CHAR(cells[i].ch);
            row_[size_t(i)].Attributes = cells[i].attribute;
        }
        SMALL_RECT target{start.x, start.y, SHORT(start.x + count - 1), start.y};
        return WriteConsoleOutputA(output(), row_.data(), COORD{SHORT(count), 1}, COORD{0, 0}, &target) != FALSE;
    }

    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) override {
        SMALL_RECT rect{source.left, source.top, source.right, source.bottom};
        CHAR_INFO fill;
        fill.Char.AsciiChar = ' ';
        fill.Attributes = fillAttribute;
        ScrollConsoleScreenBufferA(output(), &rect, nullptr, COORD{source.left, destinationTop}, &fill);
    }

    void setCursorPosition(Coord position) override { SetConsoleCursorPosition(output(), toCoord(position)); }

    bool cursorVisible(bool& visible) override {
        CONSOLE_CURSOR_INFO info;
        if (!GetConsoleCursorInfo(output(), &info)) return false;
        visible = info.bVisible != FALSE;
        return true;
    }

    void setCursorVisible(bool visible) override {
        // The cursor's size is kept as the console has it.
        CONSOLE_CURSOR_INFO info;
        if (!GetConsoleCursorInfo(output(), &info)) info.dwSize = 25;
        info.bVisible = visible ? TRUE : FALSE;
        SetConsoleCursorInfo(output(), &info);
    }

    void setWindow(Rect window) override {
        SMALL_RECT rect{window.left, window.top, window.right, window.bottom};
        SetConsoleWindowInfo(output(), TRUE, &rect);
    }

    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override {
        written = 0;
        DWORD done = 0;
        DWORD chunk = DWORD(std::min<size_t>(count, 1u << 30));
        if (!WriteFile(output(), bytes, chunk, &done, nullptr)) return false;
        written = done;
        return true;
    }

    // The call lasts the tone on a console that plays it; others sound a bell
    // and return at once, and the caller waits out the rest.
    void beep(unsigned frequency, unsigned durationMs) override { Beep(frequency, durationMs); }

    // --- input

    bool inputIsConsole() override {
        DWORD mode = 0;
        return GetConsoleMode(input(), &mode) != FALSE;
    }

    void enableProcessedInput() override {
        DWORD mode = 0;
        if (GetConsoleMode(input(), &mode)) SetConsoleMode(input(), mode | ENABLE_PROCESSED_INPUT);
    }

    // The console's events are taken in batches: a console call costs the
    // same for one record as for many, and Wine spends milliseconds on each.
    bool peekInput(InputEvent& event) override {
        if (!fillBatch()) return false;
        event = fromRecord(batch_[batchNext_]);
        return true;
    }

    bool readInput(InputEvent& event) override {
        if (!peekInput(event)) return false;
        ++batchNext_;
        return true;
    }

    void setControlHandler(ControlHandler handler, bool install) override {
        if (install) {
            installedHandler.store(handler);
            SetConsoleCtrlHandler(consoleControlRoutine, TRUE);
        } else {
            SetConsoleCtrlHandler(consoleControlRoutine, FALSE);
            installedHandler.store(nullptr);
        }
    }

    uint32_t virtualKeyToChar(uint16_t virtualKey) override {
        return uint32_t(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_CHAR)) & 0xFFFFu;
    }

    // --- time

    bool performanceFrequency(int64_t& countsPerSecond) override {
        LARGE_INTEGER frequency;
        if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
        countsPerSecond = frequency.QuadPart;
        return true;
    }

    int64_t performanceCounter() override {
        LARGE_INTEGER count;
        if (!QueryPerformanceCounter(&count)) return 0;
        return count.QuadPart;
    }

    uint32_t tickCount() override { return uint32_t(GetTickCount()); }

    // Until the deadline by the clock of the waits, which a Sleep or a
    // timed-out wait may fall short of by the tick count's steps; input or
    // the wake end it only while the clock has not passed `inputEndsBy`.
    bool wait(int64_t deadline, int64_t inputEndsBy) override {
        const WaitClock clock(*this);
        while (true) {
            const int64_t left = clock.usUntil(deadline);
            const int64_t inputLeft = clock.usUntil(inputEndsBy);
            if (inputLeft >= 0) {
                if (batchNext_ < batchCount_) return true;
                if (waitOn(std::min(left, inputLeft))) return true;
            } else if (left > 0) {
                Sleep(msCovering(left));
            }
            if (clock.usUntil(deadline) <= 0) return false;
        }
    }

    void wake() override {
        if (wakeEvent_ != nullptr) SetEvent(wakeEvent_);
    }

    int readStdinByte() override {
        unsigned char byte = 0;
        if (std::fread(&byte, 1, 1, stdin) != 1) return -1;
        return byte;
    }

    [[noreturn]] void exitProcess(int code) override { std::exit(code); }

private:
    // The standard handles, taken together at the first console call and kept.
    void takeHandles() {
        if (handlesTaken_) return;
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        handlesTaken_ = true;
    }
    HANDLE output() {
        takeHandles();
        return output_;
    }
    HANDLE input() {
        takeHandles();
        return input_;
    }

    // Milliseconds that cover `us`; INFINITE for a wait without a limit.
    static DWORD msCovering(int64_t us) {
        if (us == INT64_MAX) return INFINITE;
        return DWORD(std::clamp<int64_t>((us + 999) / 1000, 0, int64_t(INFINITE) - 1));
    }

    // True when the console's input has events or the wake is given within
    // `us` (INT64_MAX: no limit); false when the time is up.
    bool waitOn(int64_t us) {
        // A console input handle is signalled while events are pending; a
        // redirected one would be signalled for good, so only the wake counts.
        HANDLE handles[2];
        DWORD count = 0;
        if (wakeEvent_ != nullptr) handles[count++] = wakeEvent_;
        if (inputIsConsole()) handles[count++] = input();
        if (count > 0) {
            const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, msCovering(us));
            if (waited != WAIT_FAILED) return waited != WAIT_TIMEOUT;
        }
        // Nothing to wait on: the caller looks again after a while.
        Sleep(us == INT64_MAX ? FallbackLookMs : msCovering(us));
        return us == INT64_MAX;
    }

    // True when a batch holds an event, after taking what is pending if it
    // was used up. Only what is pending is read: ReadConsoleInputA blocks on
    // an empty buffer, and the seam never does.
    bool fillBatch() {
        if (batchNext_ < batchCount_) return true;
        batchNext_ = batchCount_ = 0;
        DWORD count = 0;
        if (PeekConsoleInputA(input(), batch_.data(), DWORD(batch_.size()), &count) && count > 0 &&
            ReadConsoleInputA(input(), batch_.data(), count, &count))
            batchCount_ = count;
        return batchCount_ > 0;
    }

    static constexpr size_t BatchRecords = 1024;
    static constexpr DWORD FallbackLookMs = 50;

    bool handlesTaken_ = false;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    std::vector<CHAR_INFO> row_;
    HANDLE wakeEvent_ = nullptr;
    std::vector<INPUT_RECORD> batch_ = std::vector<INPUT_RECORD>(BatchRecords);
    size_t batchNext_ = 0;
    size_t batchCount_ = 0;
};

}  // namespace

std::unique_ptr<Platform> openWin32Platform() { return std::make_unique<Win32Platform>(); }

}  // namespace quellivax::platform::win32
