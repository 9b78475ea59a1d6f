// The in-memory console: cells, window, cursor, scripted input and a virtual clock.
#include "tests/support/MemoryConsole.h"

#include <algorithm>

#include "platform/cells/UsKeyboard.h"
#include "tests/support/ScreenText.h"

namespace quellivax::testing {

using platform::Cell;
using platform::Coord;
using platform::InputEvent;
using platform::KeyEvent;
using platform::Rect;

// Simulates a console on a microsecond clock that moves when the program waits or beeps, or when
// the test advances it. Scripted keys and close requests sit in queues sorted by due time; wait()
// picks the next moment that matters, and passTime() takes the clock there and calls the control
// handler on the way. Output calls edit one row-major cell array; what lies outside it is clipped
// or refused, and such calls are counted. Calls made while the clock stands still are counted too,
// so a program that loops without waiting ends in a Stuck exception.
MemoryConsole::MemoryConsole(int width, int height) : MemoryConsole(width, height, height) {}

MemoryConsole::MemoryConsole(int width, int bufferHeight, int windowHeight)
    : width_(width), height_(bufferHeight), cells_(size_t(width) * size_t(bufferHeight)) {
    // Right and bottom are inclusive: 80 columns and 25 rows give {0, 0, 79, 24}. A window taller
    // than the buffer is cut to it.
    window_ = {0, 0, int16_t(width - 1), int16_t(std::min(windowHeight, bufferHeight) - 1)};
}

void MemoryConsole::setWindowHeight(int rows) {
    int top = window_.top;
    rows = std::clamp(rows, 1, height_);
    // The top moves up only when the taller window would pass the buffer's end: with 100 rows and
    // top 90, asking for 25 gives rows 75 to 99.
    if (top + rows > height_) top = height_ - rows;
    window_.top = int16_t(top);
    window_.bottom = int16_t(top + rows - 1);
}

// Text past the right edge is dropped, not wrapped. The row and a negative x are not checked, so
// the caller must start inside the buffer.
void MemoryConsole::putText(int x, int y, std::string_view text) {
    for (char c : text) {
        if (x >= width_) break;
        at(x++, y) = {uint8_t(c), attribute_};
    }
}

std::string MemoryConsole::rowText(int y) const {
    std::string line;
    for (int x = 0; x < width_; ++x) {
        uint8_t ch = cell(x, y).ch;
        line += ch == 0 ? ' ' : char(ch);
    }
    return line;
}

std::vector<std::string> MemoryConsole::windowLines() const {
    std::vector<std::string> lines;
    for (int y = window_.top; y <= window_.bottom; ++y) lines.push_back(rowText(y));
    return lines;
}

std::vector<std::string> MemoryConsole::bufferLines() const {
    std::vector<std::string> lines;
    for (int y = 0; y < height_; ++y) lines.push_back(rowText(y));
    return lines;
}

std::string MemoryConsole::screen(char cursorMark) const {
    std::vector<std::string> lines = windowLines();
    // The mark goes in before the rows are trimmed, so a cursor on a blank cell keeps its row and
    // the blanks to its left.
    if (cursorMark != 0 && cursorVisible_ && cursor_.y >= window_.top && cursor_.y <= window_.bottom &&
        cursor_.x >= 0 && cursor_.x < width_)
        lines[size_t(cursor_.y - window_.top)][size_t(cursor_.x)] = cursorMark;
    return trimmedRows(std::move(lines));
}

// --- input scripting

void MemoryConsole::scheduleEvent(int64_t atMs, const InputEvent& event) {
    Scheduled entry{atMs * 1000, event};
    // upper_bound puts an event behind those already due at the same time. A press and its release
    // share one time and rely on this to stay in order, and peekInput() relies on the earliest
    // event being at the front.
    auto position = std::upper_bound(events_.begin(), events_.end(), entry.atUs,
                                     [](int64_t t, const Scheduled& s) { return t < s.atUs; });
    events_.insert(position, entry);
}

InputEvent MemoryConsole::keyDown(const KeyEvent& key) {
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.key = key;
    event.key.keyDown = true;
    if (event.key.repeatCount == 0) event.key.repeatCount = 1;
    return event;
}

InputEvent MemoryConsole::keyUp(const KeyEvent& key) {
    InputEvent event = keyDown(key);
    event.key.keyDown = false;
    return event;
}

KeyEvent MemoryConsole::keyForByte(uint8_t byte) {
    // A byte without a key on the layout still arrives as a press carrying the character; its
    // virtual key and scan code keep their defaults.
    if (std::optional<KeyEvent> key = platform::cells::usKeyForByte(byte)) return *key;
    KeyEvent key;
    key.keyDown = true;
    key.character = byte;
    return key;
}

KeyEvent MemoryConsole::key(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers) {
    KeyEvent key;
    key.keyDown = true;
    key.virtualKey = virtualKey;
    key.scanCode = scanCode;
    key.character = character;
    key.modifiers = modifiers;
    return key;
}

KeyEvent MemoryConsole::grayKey(uint16_t virtualKey, uint16_t scanCode, uint32_t modifiers) {
    KeyEvent key;
    key.keyDown = true;
    key.virtualKey = virtualKey;
    key.scanCode = scanCode;
    key.modifiers = modifiers | platform::EnhancedKey;
    return key;
}

void MemoryConsole::scheduleKey(int64_t atMs, const KeyEvent& press) {
    scheduleEvent(atMs, keyDown(press));
    scheduleEvent(atMs, keyUp(press));
}

void MemoryConsole::scheduleText(int64_t atMs, std::string_view text) {
    for (char c : text) scheduleKey(atMs, keyForByte(uint8_t(c)));
}

void MemoryConsole::typeWhenIdle(std::vector<InputEvent> events) { idleBatches_.push_back(std::move(events)); }

void MemoryConsole::typeWhenIdle(std::string_view text) {
    std::vector<InputEvent> events;
    for (char c : text) {
        KeyEvent key = keyForByte(uint8_t(c));
        events.push_back(keyDown(key));
        events.push_back(keyUp(key));
    }
    typeWhenIdle(std::move(events));
}

void MemoryConsole::releaseIdleBatch() {
    // Events scheduled for later also hold the batch back, not just those already due. With the
    // queue empty, appending at the current time keeps it sorted.
    if (!events_.empty()) return;
    // An empty batch types nothing: the next one follows it at once.
    while (!idleBatches_.empty() && events_.empty()) {
        for (const InputEvent& event : idleBatches_.front()) events_.push_back({nowUs_, event});
        idleBatches_.pop_front();
    }
}

// --- output

bool MemoryConsole::screenBufferInfo(platform::ScreenBufferInfo& info) {
    busy("screenBufferInfo");
    if (!outputIsConsole) {
        info = {};
        return false;
    }
    info.size = {int16_t(width_), int16_t(height_)};
    info.cursor = cursor_;
    info.attribute = attribute_;
    info.window = window_;
    return true;
}

void MemoryConsole::fillRow(Coord start, int length, uint16_t attribute) {
    busy("fillRow");
    // A call that is partly outside is counted and still clipped: at width 80, x 78 with length 5
    // counts once and fills columns 78 and 79.
    if (start.x < 0 || start.y < 0 || start.y >= height_ || length < 0 || start.x + length > width_)
        ++outOfBufferCalls_;
    if (start.y < 0 || start.y >= height_) return;
    for (int x = std::max<int>(start.x, 0); x < std::min(start.x + length, width_); ++x)
        at(x, start.y) = {' ', attribute};
}

bool MemoryConsole::writeRow(Coord start, const Cell* cells, int count) {
    busy("writeRow");
    // Logged before the failure check, so the log also holds the writes that failBlockWrites
    // refuses.
    blockWrites_.push_back({start.x, start.y, count});
    if (start.x < 0 || start.y < 0 || start.y >= height_ || count < 1 || start.x + count > width_) ++outOfBufferCalls_;
    if (failBlockWrites) return false;
    if (start.y < 0 || start.y >= height_) return true;
    // Cells keep their place when the start is negative: from x -2, a count of 5 puts cells 2 to 4
    // in columns 0 to 2.
    for (int i = 0; i < count; ++i) {
        int x = start.x + i;
        if (x >= 0 && x < width_) at(x, start.y) = cells[i];
    }
    return true;
}

void MemoryConsole::scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) {
    busy("scrollRect");
    if (source.left < 0 || source.top < 0 || source.right >= width_ || source.bottom >= height_ ||
        source.left > source.right || source.top > source.bottom || destinationTop < 0 ||
        destinationTop + (source.bottom - source.top) >= height_)
        ++outOfBufferCalls_;
    // Only the source is clipped here; rows whose destination falls outside the buffer are skipped
    // in the copy loop.
    int left = std::max<int>(source.left, 0), right = std::min<int>(source.right, width_ - 1);
    int top = std::max<int>(source.top, 0), bottom = std::min<int>(source.bottom, height_ - 1);
    if (left > right || top > bottom) return;
    int shift = destinationTop - source.top;
    // Source and destination may overlap, so rows are read from a snapshot; otherwise a downward
    // scroll would copy rows it had just overwritten. Moving rows 1 to 24 to top 0 gives shift -1:
    // the destination is rows 0 to 23, so only row 24 is blanked.
    std::vector<Cell> copy(cells_);
    // Cells of the source that the destination does not cover become blanks.
    for (int y = top; y <= bottom; ++y) {
        int destinationRow = y;  // is this source row inside the destination?
        bool covered = destinationRow >= source.top + shift && destinationRow <= source.bottom + shift;
        if (!covered)
            for (int x = left; x <= right; ++x) at(x, y) = {' ', fillAttribute};
    }
    for (int y = top; y <= bottom; ++y) {
        int to = y + shift;
        if (to < 0 || to >= height_) continue;
        for (int x = left; x <= right; ++x) at(x, to) = copy[size_t(y) * size_t(width_) + size_t(x)];
    }
}

void MemoryConsole::setCursorPosition(Coord position) {
    busy("setCursorPosition");
    if (position.x < 0 || position.x >= width_ || position.y < 0 || position.y >= height_) {
        ++outOfBufferCalls_;
        return;
    }
    cursor_ = position;
}

bool MemoryConsole::cursorVisible(bool& visible) {
    busy("cursorVisible");
    if (failCursorInfo || !outputIsConsole) return false;
    visible = cursorVisible_;
    return true;
}

void MemoryConsole::setCursorVisible(bool visible) {
    busy("setCursorVisible");
    if (failCursorInfo || !outputIsConsole) return;
    cursorVisible_ = visible;
}

void MemoryConsole::setWindow(Rect window) {
    busy("setWindow");
    // A bad rectangle is refused whole and the old window stays, unlike the row calls, which clip.
    if (window.left < 0 || window.top < 0 || window.right >= width_ || window.bottom >= height_ ||
        window.left > window.right || window.top > window.bottom) {
        ++outOfBufferCalls_;
        return;
    }
    window_ = window;
}

bool MemoryConsole::writeStdout(const uint8_t* bytes, size_t count, size_t& written) {
    busy("writeStdout");
    written = 0;
    // Only successful writes count, so once the limit is reached each later write fails too. With
    // failWritesAfter 2, the third call is the first to fail.
    if (failWritesAfter >= 0 && writes_ >= failWritesAfter) return false;
    ++writes_;
    // A short write still reports success, so the caller must go on from `written`: 10 bytes with
    // a chunk of 4 take three calls.
    size_t chunk = std::min(count, maxWriteChunk);
    stdoutBytes.append(reinterpret_cast<const char*>(bytes), chunk);
    written = chunk;
    return true;
}

void MemoryConsole::beep(unsigned frequency, unsigned durationMs) {
    if (onBeep) onBeep(*this);
    beeps_.push_back({nowMs(), frequency, durationMs});
    // Input does not cut the tone short, but close requests due during it are answered at their
    // times.
    if (beepLastsItsTone)
        passTime(nowUs_ + int64_t(durationMs) * 1000, "a beep of " + std::to_string(durationMs) + " ms");
}

// --- input

bool MemoryConsole::inputIsConsole() {
    busy("inputIsConsole");
    return inputConsole;
}

void MemoryConsole::enableProcessedInput() {
    busy("enableProcessedInput");
    processedInput_ = true;
}

bool MemoryConsole::peekInput(InputEvent& event) {
    // The queue is sorted, so the front alone tells whether anything is due. readInput() goes
    // through here, so failInputPeek stops reads as well.
    if (failInputPeek || events_.empty() || events_.front().atUs > nowUs_) return false;
    event = events_.front().event;
    return true;
}

bool MemoryConsole::readInput(InputEvent& event) {
    if (!peekInput(event)) return false;
    events_.pop_front();
    return true;
}

void MemoryConsole::setControlHandler(platform::ControlHandler handler, bool install) {
    busy("setControlHandler");
    if (install) {
        handler_ = handler;
        ++handlerInstalls_;
    } else {
        // Removing a handler other than the installed one leaves the installed one in place, but
        // the removal is still counted.
        if (handler_ == handler) handler_ = nullptr;
        ++handlerRemovals_;
    }
}

uint32_t MemoryConsole::virtualKeyToChar(uint16_t virtualKey) {
    busy("virtualKeyToChar");
    return platform::cells::usBaseChar(virtualKey);
}

// --- time

bool MemoryConsole::performanceFrequency(int64_t& countsPerSecond) {
    // One count is one microsecond, so performanceCounter() can return the virtual clock
    // unchanged.
    countsPerSecond = 1'000'000;
    return hasPerformanceCounter;
}

int64_t MemoryConsole::performanceCounter() { return nowUs_; }

uint32_t MemoryConsole::tickCount() { return uint32_t(nowUs_ / 1000); }

bool MemoryConsole::inputPending() const {
    return !failInputPeek && !events_.empty() && events_.front().atUs <= nowUs_;
}

void MemoryConsole::passTime(int64_t untilUs, const std::string& what) {
    if (untilUs > nowUs_) {
        // Checked before the clock moves, so the exception reports the time at which the wait or
        // beep began its step.
        if (passedUs_ + (untilUs - nowUs_) > timeLimitMs * 1000)
            throw Stuck("the program ran past the test's bound of " + std::to_string(timeLimitMs / 1000) +
                        " s of virtual time (timeLimitMs), in " + what + " at " + std::to_string(nowMs()) +
                        " ms: it goes on without end");
        passedUs_ += untilUs - nowUs_;
        // Both counters start again only here, when time really passes; a test's advanceMs() does
        // not reset them.
        idleWaits_ = 0;
        busyCalls_ = 0;
    }
    while (!closeRequests_.empty() && closeRequests_.front().atUs <= untilUs) {
        CloseRequest request = closeRequests_.front();
        // Removed before the handler runs, so a handler that throws or passes time itself does not
        // get the same request twice.
        closeRequests_.pop_front();
        // The handler sees the clock at the request's own time. A request already overdue is
        // answered now, as the clock never turns back.
        nowUs_ = std::max(nowUs_, request.atUs);
        if (handler_ != nullptr) handler_(request.type);
    }
    nowUs_ = std::max(nowUs_, untilUs);
}

int64_t MemoryConsole::dueUs(int64_t moment) const {
    // The two special moments become the ends of the range, so wait() can compare them like
    // ordinary times.
    if (moment == platform::NoDeadline) return INT64_MAX;
    if (moment == platform::NoInputEnds) return INT64_MIN;
    if (hasPerformanceCounter) return moment;
    // A tick count: the next time the count shows it, as it wraps.
    const int64_t tickStartUs = nowUs_ - nowUs_ % 1000;
    // The signed 32-bit difference survives the wrap: at tick 4294967295, moment 2 is 3 ms ahead.
    // At 5400 us (tick 5), moment 8 gives 5000 + 3 * 1000 = 8000 us, and moment 3 gives 3000,
    // already past.
    return tickStartUs + int64_t(int32_t(uint32_t(moment) - uint32_t(nowUs_ / 1000))) * 1000;
}

// Returns true when input or a wake ended the wait, false when the deadline did. From 0 with a
// deadline of 100 ms and input allowed until 50 ms, a key at 30 ms ends it after 30 ms; a key at
// 70 ms does not, and stays queued.
bool MemoryConsole::wait(int64_t deadline, int64_t inputEndsBy) {
    const int64_t start = nowUs_;
    const int64_t end = std::max(dueUs(deadline), start);
    const int64_t inputEndsUs = dueUs(inputEndsBy);
    const bool limited = end != INT64_MAX;
    const bool wakeOnInput = inputEndsUs >= start;
    // Rounded up to whole milliseconds, so 1500 us is logged as 2. The cap keeps a very long
    // limited wait distinct from NoTimeLimit.
    const uint32_t requestedMs =
        limited ? uint32_t(std::min<int64_t>((end - start + 999) / 1000, NoTimeLimit - 1)) : NoTimeLimit;
    sleepRequestMs_ = requestedMs;
    // The hook runs before the batch is released, so text it passes to typeWhenIdle() can already
    // answer this wait.
    if (onSleep) onSleep(*this);
    releaseIdleBatch();
    const std::string what =
        limited ? "a sleep of " + std::to_string(requestedMs) + " ms" + (wakeOnInput ? " that input may end" : "")
                : std::string("a wait for input without a time limit");
    // Input or a wake ends it while the clock has not passed inputEndsUs.
    auto inputEnds = [&] { return nowUs_ <= inputEndsUs && (woken_ || inputPending()); };
    bool ended = false;
    while (!(ended = inputEnds())) {
        // The next moment that may end the wait: its end, the next event or
        // the next close request, while input may still end it.
        int64_t next = end;
        if (nowUs_ < inputEndsUs) {
            // The first entry later than now is the nearest, so the search stops there. Entries
            // already due are passed over: if they could end the wait, the loop would not have
            // been entered.
            for (const Scheduled& entry : events_) {
                if (entry.atUs > nowUs_) {
                    if (entry.atUs <= inputEndsUs) next = std::min(next, entry.atUs);
                    break;
                }
            }
            // The wait stops at a close request because its handler may call wake(), which has to
            // end the wait at that time rather than at the deadline.
            if (!closeRequests_.empty() && closeRequests_.front().atUs <= inputEndsUs)
                next = std::min(next, std::max(closeRequests_.front().atUs, nowUs_));
        }
        if (next == INT64_MAX)
            throw WaitsForever("the program waits for input without a time limit at " + std::to_string(nowMs()) +
                               " ms, and nothing the test scheduled can come: no key, close request or wake");
        passTime(next, what);
        // Leaves without testing for input again, so a key due exactly at a deadline still ahead
        // counts as a timeout and remains for the next read.
        if (nowUs_ >= end) break;
    }
    const bool wasWoken = woken_;
    // A wake is used up only by a wait that ended early; one given during a wait that input cannot
    // end is kept for a later wait.
    if (ended) woken_ = false;
    sleeps_.push_back({start / 1000, requestedMs, wakeOnInput, (nowUs_ - start) / 1000});
    // The count rises only when the clock stood still for the whole wait; passTime() clears it as
    // soon as time moves.
    if (nowUs_ != start || ++idleWaits_ <= idleWaitLimit) return ended;
    throw Stuck("the program waited " + std::to_string(idleWaits_) + " times in a row at " + std::to_string(nowMs()) +
                " ms while no virtual time passed, last in " + what + ", which " +
                (inputPending()     ? "ended at once on pending input that the program never takes"
                 : wasWoken         ? "ended at once on a wake that the program never acts on"
                 : requestedMs == 0 ? "lasts no time"
                                    : "ended at once") +
                " (idleWaitLimit)");
}

// A flag, not a count: several wakes before the next wait end just one wait.
void MemoryConsole::wake() { woken_ = true; }

void MemoryConsole::scheduleCloseRequest(int64_t atMs, uint32_t type) {
    CloseRequest request{atMs * 1000, type};
    auto position = std::upper_bound(closeRequests_.begin(), closeRequests_.end(), request.atUs,
                                     [](int64_t t, const CloseRequest& r) { return t < r.atUs; });
    closeRequests_.insert(position, request);
}

void MemoryConsole::busy(const char* call) {
    // The call that reaches the limit still passes; the one after it throws.
    if (++busyCalls_ <= busyCallLimit) return;
    throw Stuck("the program made " + std::to_string(busyCalls_) + " calls to the console at " +
                std::to_string(nowMs()) + " ms while no virtual time passed, the last " + call +
                ": it runs on without ever waiting (busyCallLimit)");
}

int MemoryConsole::readStdinByte() {
    // The cast keeps byte 255 apart from the -1 that marks the end of input.
    if (stdinRead < stdinBytes.size()) return uint8_t(stdinBytes[stdinRead++]);
    // Unlike the other counters, this one is not cleared when time passes, so reads of the end add
    // up over the console's whole life.
    if (++endOfInputReads_ > endOfInputReadLimit)
        throw Stuck("standard input ended, and the program has read its end " + std::to_string(endOfInputReads_) +
                    " times at " + std::to_string(nowMs()) +
                    " ms: it asks again and again for an answer that the ended input can no longer give "
                    "(endOfInputReadLimit)");
    return -1;
}

// Throwing unwinds the program's stack back to the test, which can read the code. ProgramExit is
// not a std::exception, so a handler for that type does not stop it.
void MemoryConsole::exitProcess(int code) { throw ProgramExit{code}; }

}  // namespace quellivax::testing
