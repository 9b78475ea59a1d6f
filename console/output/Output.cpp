// The output layer's operations: print items with their endings and zones, the
// console write that interprets control bytes, wraps, scrolls and defers the
// line feed at the bottom-right cell, the clear, and the cursor operations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "console/output/Output.h"
#include "platform/Platform.h"

namespace quellivax::console::output {

namespace {

using platform::Cell;
using platform::Coord;
using platform::Platform;
using platform::Rect;
using platform::ScreenBufferInfo;

constexpr int ZoneWidth = 14;
constexpr unsigned BeepFrequency = 1000;
constexpr unsigned BeepMs = 250;
constexpr size_t RunLimit = 1024;
constexpr int FallbackColumns = 80;
constexpr int FallbackRows = 25;
constexpr uint16_t FallbackAttribute = 7;

constexpr uint8_t Bel = 7;
constexpr uint8_t Bs = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Lf = 10;
constexpr uint8_t Cr = 13;

// The tone is the platform's, its length timed here on the clock of the
// waits: a platform whose tone starts and returns (a terminal's bell) has
// the rest waited out, one whose tone lasts (a console's Beep) has none.
void sound(Platform& platform) {
    const platform::WaitClock clock(platform);
    const int64_t over = clock.after(clock.now(), int64_t(BeepMs) * 1000);
    platform.beep(BeepFrequency, BeepMs);
    while (clock.usUntil(over) > 0) platform.wait(over, platform::NoInputEnds);
}

// A buffer that reports no cells is as unusable as a failed query.
bool queryConsole(Platform& platform, ScreenBufferInfo& info) {
    return platform.screenBufferInfo(info) && info.size.x >= 1 && info.size.y >= 1;
}

void takeWindow(ConsoleScreen& screen, bool known, const ScreenBufferInfo& info) {
    if (!known) {
        screen.windowLeft = screen.windowTop = screen.windowRight = screen.windowBottom = 0;
    } else {
        // The layer treats the window as spanning the whole buffer width.
        screen.windowLeft = 0;
        screen.windowTop = info.window.top;
        screen.windowRight = int16_t(info.size.x - 1);
        screen.windowBottom = info.window.bottom;
    }
    screen.isConsole = screen.windowLeft != screen.windowRight && screen.windowTop != screen.windowBottom;
}

void readWindow(ConsoleScreen& screen, Platform& platform) {
    ScreenBufferInfo info;
    bool known = queryConsole(platform, info);
    takeWindow(screen, known, info);
}

// The first call of any operation sets the layer up; the console input is
// switched to processed input in the same step, so that Ctrl+C is the console's.
ConsoleScreen& setUp() {
    ConsoleScreen& screen = consoleScreen();
    if (screen.initialized) return screen;
    screen.initialized = true;
    Platform& platform = platform::current();
    if (platform.inputIsConsole()) platform.enableProcessedInput();
    ScreenBufferInfo info;
    bool known = queryConsole(platform, info);
    takeWindow(screen, known, info);
    screen.printWidth = screen.isConsole ? info.size.x : FallbackColumns;
    screen.printColumn = known ? std::clamp<int>(info.cursor.x, 0, screen.printWidth - 1) : 0;
    return screen;
}

// The region's height is taken once, from the window of that moment; a window
// resized later leaves it alone.
void fixRegion(ConsoleScreen& screen) {
    if (screen.viewBottom != 0) return;
    screen.viewBottom = screen.isConsole ? std::max(1, screen.windowBottom - screen.windowTop + 1) : FallbackRows;
}

// What a console write or a clear reads from the console, with the fallbacks
// of a failed query.
struct ConsoleState {
    int width = FallbackColumns;
    int height = FallbackRows;
    uint16_t attribute = FallbackAttribute;
    bool cursorKnown = false;
    Coord cursor;
};

ConsoleState readConsole(Platform& platform) {
    ScreenBufferInfo info;
    if (!queryConsole(platform, info)) return {};
    return {info.size.x, info.size.y, info.attribute, true, info.cursor};
}

// Buffer rows and columns of the print region, kept inside the buffer so that
// no write can leave it, whatever the window did since it was last read.
struct Region {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool isWindow = false;  // the region is exactly the window
};

Region regionOf(const ConsoleScreen& screen, const ConsoleState& console) {
    Region region;
    region.right = std::clamp<int>(screen.windowRight, 0, console.width - 1);
    region.left = std::clamp<int>(screen.windowLeft, 0, region.right);
    region.bottom = std::clamp(screen.windowTop + screen.viewBottom - 1, 0, console.height - 1);
    region.top = std::clamp(screen.windowTop + screen.viewTop - 1, 0, region.bottom);
    region.isWindow = region.top == screen.windowTop && region.bottom == screen.windowBottom;
    return region;
}

void blankRows(Platform& platform, const ConsoleState& console, int first, int last) {
    for (int row = last; row >= first; --row) platform.fillRow({0, int16_t(row)}, console.width, console.attribute);
}

// The cells of a run, each set as the run takes it: a write of a few bytes
// does not first fill all RunLimit of them.
class RunCells {
public:
    RunCells() {}  // NOLINT(modernize-use-equals-default): "= default" would zero the cells in a Write
    void set(size_t index, Cell cell) { new (storage_ + index * sizeof(Cell)) Cell(cell); }
    const Cell* data() const { return std::launder(reinterpret_cast<const Cell*>(storage_)); }

private:
    alignas(Cell) std::byte storage_[RunLimit * sizeof(Cell)];
};

// One console write in progress. Made by its constructor, since a braced
// Write{...} zeroes the whole of it, run cells and all, on every write.
struct Write {
    Write(Platform& to, ConsoleScreen& on, const ConsoleState& state) : platform(to), screen(on), console(state) {}

    Platform& platform;
    ConsoleScreen& screen;
    ConsoleState console;
    Region region;
    bool windowMoved = false;
    int x = 0;
    int64_t y = 0;  // may run far below the region while line feeds pile up
    RunCells run{};
    size_t runLength = 0;
    int runColumn = 0;           // the column the next byte of the run lands on
    bool movedSinceRun = false;  // a cursor-moving byte was acted on after the last run
};

// Rows `first` to `last` move up by n (< their count); the n rows freed at the
// bottom become blanks. The block move blanks only what its destination does
// not cover, which leaves rows behind when n is more than half the rows.
void moveRowsUp(Write& write, int first, int last, int n) {
    const ConsoleState& console = write.console;
    write.platform.scrollRect({0, int16_t(first + n), int16_t(console.width - 1), int16_t(last)}, int16_t(first),
                              console.attribute);
    if (2 * n > last - first + 1) blankRows(write.platform, console, last - n + 1, last);
}

// The cursor stands n rows below the region's bottom; afterwards it stands on it.
void scroll(Write& write, int64_t n) {
    Region& region = write.region;
    int height = write.console.height;
    if (region.isWindow) {
        // A buffer taller than the window: the window moves down first, so the
        // earlier lines stay in the buffer above it.
        if (region.bottom + 1 < height) {
            int k = int(std::min<int64_t>(n, height - 1 - region.bottom));
            region.top += k;
            region.bottom += k;
            write.windowMoved = true;
            n -= k;
        }
        if (n >= height)
            blankRows(write.platform, write.console, region.top, region.bottom);
        else if (n > 0)
            moveRowsUp(write, 0, height - 1, int(n));
    } else {
        // The window was resized after the region was fixed: only the region moves.
        int rows = region.bottom - region.top + 1;
        if (n >= rows)
            blankRows(write.platform, write.console, region.top, region.bottom);
        else
            moveRowsUp(write, region.top, region.bottom, int(n));
    }
    write.y = region.bottom;
}

void scrollIntoRegion(Write& write) {
    if (write.y > write.region.bottom) scroll(write, write.y - write.region.bottom);
}

// The run goes out in row segments, one block write each. A segment that
// reaches the region's right edge leaves the cursor at the start of the next
// row without scrolling: the next segment, or the end of the write, decides.
void writeRun(Write& write) {
    if (write.runLength == 0) return;
    size_t done = 0;
    while (done < write.runLength) {
        scrollIntoRegion(write);
        int count = int(std::min<size_t>(write.runLength - done, size_t(write.region.right - write.x + 1)));
        // A failed block write ends the run where it stands.
        if (!write.platform.writeRow({int16_t(write.x), int16_t(write.y)}, write.run.data() + done, count)) break;
        done += size_t(count);
        write.x += count;
        if (write.x > write.region.right) {
            write.x = write.region.left;
            ++write.y;
        }
    }
    write.runLength = 0;
    write.runColumn = write.x;
    write.movedSinceRun = false;
}

void addToRun(Write& write, uint8_t byte) {
    if (write.runLength == RunLimit) writeRun(write);
    write.run.set(write.runLength++, {byte, write.console.attribute});
    if (++write.runColumn > write.region.right) write.runColumn = write.region.left;
}

// Called once the run before the cursor-moving byte is out.
void moveCursor(Write& write, int x, int64_t y) {
    write.x = x;
    write.y = y;
    write.runColumn = x;
    write.movedSinceRun = true;
}

void takeByte(Write& write, uint8_t byte) {
    if (byte == Bs || byte == Lf || byte == Cr) writeRun(write);
    switch (byte) {
        case Bel:
            // Sounds now: the printable bytes collected before it are not out yet.
            sound(write.platform);
            break;
        case Bs:
            moveCursor(write, std::max(write.x - 1, write.region.left), write.y);
            break;
        case Tab:
            for (int n = TabStop - (write.runColumn - write.region.left) % TabStop; n > 0; --n) addToRun(write, ' ');
            break;
        case Lf:
            moveCursor(write, write.region.left, write.y + 1);
            break;
        case Cr:
            moveCursor(write, write.region.left, write.y);
            break;
        default:
            addToRun(write, byte);
            break;
    }
}

void writeStdout(Platform& platform, std::string_view text) {
    auto bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        size_t written = 0;
        // A write that takes nothing would never end; it counts as a failure.
        if (!platform.writeStdout(bytes, left, written) || written == 0) return;
        written = std::min(written, left);
        bytes += written;
        left -= written;
    }
}

// The console write behind writeRaw, the print write and settlePendingLineFeed.
// An empty text writes nothing, unless the write is there to settle the line
// feed that the bottom-right cell left owed.
enum class EmptyWrite { DoesNothing, SettlesLineFeed };

void consoleWrite(std::string_view text, EmptyWrite empty) {
    ConsoleScreen& screen = setUp();
    if (text.empty() && empty == EmptyWrite::DoesNothing) return;
    Platform& platform = platform::current();
    if (!screen.isConsole) {
        writeStdout(platform, text);
        // A console whose window shrank to one row or column counts as none;
        // reading the window again lets it count once the window has grown.
        // Redirected output never answers, so nothing changes for it.
        readWindow(screen, platform);
        return;
    }
    fixRegion(screen);

    Write write(platform, screen, readConsole(platform));
    write.region = regionOf(screen, write.console);
    const Region& region = write.region;
    if (write.console.cursorKnown) {
        // A cursor below the region (the window was moved back up the buffer)
        // stays there: the first segment scrolls by the excess. Only the
        // buffer's edges bound it, so that no write can leave the buffer.
        write.x = std::clamp<int>(write.console.cursor.x, region.left, region.right);
        write.y = std::clamp<int>(write.console.cursor.y, 0, write.console.height - 1);
    } else {
        write.x = region.left;
        write.y = region.top;
    }

    if (screen.pendingLineFeed) {
        screen.pendingLineFeed = false;
        write.x = region.left;
        ++write.y;
        scrollIntoRegion(write);
    }
    write.runColumn = write.x;

    for (char c : text) takeByte(write, uint8_t(c));

    if (write.runLength > 0)
        writeRun(write);
    else if (write.movedSinceRun)
        scrollIntoRegion(write);

    if (write.x == region.left && write.y == region.bottom + 1) {
        // The text filled the bottom-right cell: the scroll waits for the next output.
        screen.pendingLineFeed = true;
        write.x = region.right;
        write.y = region.bottom;
    } else {
        scrollIntoRegion(write);
    }

    platform.setCursorPosition({int16_t(write.x), int16_t(write.y)});
    if (write.windowMoved)
        platform.setWindow({int16_t(region.left), int16_t(region.top), int16_t(region.right), int16_t(region.bottom)});
    readWindow(screen, platform);
}

// The console write of a print item, then the print column it leaves.
void printWrite(std::string_view text) {
    consoleWrite(text, EmptyWrite::DoesNothing);
    ConsoleScreen& screen = consoleScreen();
    size_t lastBreak = text.find_last_of("\r\n");
    int64_t width = screen.printWidth;
    int64_t column = lastBreak == std::string_view::npos ? screen.printColumn + int64_t(text.size() % size_t(width))
                                                         : int64_t(text.size() - lastBreak - 1);
    screen.printColumn = int(column % width);
}

void zoneAdvance() {
    ConsoleScreen& screen = setUp();
    int column = screen.printColumn;
    int width = screen.printWidth;
    int next = ZoneWidth * (column / ZoneWidth + 1);
    if (width >= ZoneWidth && next >= width - ZoneWidth)
        printWrite("\r\n");
    else
        printWrite(std::string(size_t(next - column), ' '));
}

}  // namespace

void clearScreen() {
    ConsoleScreen& screen = setUp();
    fixRegion(screen);
    screen.printColumn = 0;
    if (!screen.isConsole) return;
    Platform& platform = platform::current();
    ConsoleState console = readConsole(platform);
    Region region = regionOf(screen, console);
    blankRows(platform, console, region.top, region.bottom);
    platform.setCursorPosition({int16_t(region.left), int16_t(region.top)});
    screen.pendingLineFeed = false;
}

void printEnd(PrintEnd end) {
    switch (end) {
        case PrintEnd::Stay:
            setUp();
            break;
        case PrintEnd::NextZone:
            zoneAdvance();
            break;
        case PrintEnd::NewLine:
            printWrite("\r\n");
            break;
    }
}

void printText(std::string_view text, PrintEnd end) {
    setUp();
    if (!text.empty()) printWrite(text);
    printEnd(end);
}

void printNumber(float value, PrintEnd end) { printText(numberText(value), end); }

void beep() {
    setUp();
    sound(platform::current());
}

void writeRaw(std::string_view text) { consoleWrite(text, EmptyWrite::DoesNothing); }

void settlePendingLineFeed() { consoleWrite({}, EmptyWrite::SettlesLineFeed); }

int locateCursor(int row, int column, int visibility) {
    ConsoleScreen& screen = setUp();
    fixRegion(screen);
    Platform& platform = platform::current();
    ScreenBufferInfo info;
    bool known = queryConsole(platform, info);
    // Without an answer the cursor counts as standing at the region's top-left cell.
    int presentColumn = known ? info.cursor.x - screen.windowLeft + 1 : 1;
    int presentRow = known ? info.cursor.y - screen.windowTop + 1 : screen.viewTop;

    bool rowInRange = row == 0 || (row >= screen.viewTop && row <= screen.viewBottom);
    bool columnInRange = column == 0 || (column >= 1 && column <= windowSize().columns);
    if (!rowInRange || !columnInRange) row = column = 0;
    int targetRow = row == 0 ? presentRow : row;
    int targetColumn = column == 0 ? presentColumn : column;

    bool wasVisible = false;
    if (!platform.cursorVisible(wasVisible)) wasVisible = false;
    int result = (targetColumn & 0xFF) | ((targetRow & 0xFF) << 8) | (wasVisible ? 1 << 16 : 0);

    if (visibility >= 0) platform.setCursorVisible(visibility > 0);
    int x = targetColumn + screen.windowLeft - 1;
    int y = targetRow + screen.windowTop - 1;
    // A cell outside the buffer is refused, as the console itself refuses it.
    if (known && x >= 0 && x < info.size.x && y >= 0 && y < info.size.y)
        platform.setCursorPosition({int16_t(x), int16_t(y)});
    screen.pendingLineFeed = false;
    if (column != 0) screen.printColumn = column - 1;
    return result;
}

CursorPosition cursorPosition() {
    ConsoleScreen& screen = setUp();
    ScreenBufferInfo info;
    if (!queryConsole(platform::current(), info)) return {};
    return {info.cursor.x - screen.windowLeft + 1, info.cursor.y - screen.windowTop + 1};
}

WindowSize windowSize() {
    ConsoleScreen& screen = setUp();
    if (!screen.isConsole) return {FallbackColumns, FallbackRows};
    return {screen.windowRight - screen.windowLeft + 1, screen.windowBottom - screen.windowTop + 1};
}

}  // namespace quellivax::console::output
