// The in-memory console with a terminal's screen.
#include "GridConsole.h"

namespace quellivax::platform::vt {

// The in-memory console's own cells are never used: one is enough.
GridConsole::GridConsole(int columns, int rows, bool lineFeedReturns)
    : MemoryConsole(1, 1), lineFeedReturns_(lineFeedReturns), terminal_(columns, rows, lineFeedReturns) {
    screen_.resize(columns, rows);
    view_.lineFeedReturns = lineFeedReturns;
    onSleep = [this](MemoryConsole&) {
        sendFrame(false);
        if (atWait) atWait(*this);
    };
    // The bell goes out with the frame that the beep's wait sends.
    onBeep = [this](MemoryConsole&) { sendFrame(true); };
}

void GridConsole::resizeTerminal(int columns, int rows) {
    screen_.resize(columns, rows);
    view_.valid = false;
    terminal_ = VtEmulator(columns, rows, lineFeedReturns_);
    terminal_.feed("left over\r\nfrom before");
}

void GridConsole::sendRelease() {
    std::string release;
    renderRelease(view_, release);
    terminal_.feed(release);
    frames_.push_back(release);
}

void GridConsole::sendFrame(bool bell) {
    std::string frame;
    renderFrame(screen_, view_, frame);
    if (bell) frame += '\a';
    if (frame.empty()) return;
    terminal_.feed(frame);
    frames_.push_back(std::move(frame));
    if (onFrame) onFrame(*this, frames_.back());
}

bool GridConsole::screenBufferInfo(ScreenBufferInfo& info) {
    screen_.screenBufferInfo(info);
    return true;
}

void GridConsole::fillRow(Coord start, int length, uint16_t attribute) { screen_.fillRow(start, length, attribute); }

bool GridConsole::writeRow(Coord start, const Cell* cells, int count) {
    screen_.writeRow(start, cells, count);
    return true;
}

void GridConsole::scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) {
    screen_.scrollRect(source, destinationTop, fillAttribute);
}

void GridConsole::setCursorPosition(Coord position) { screen_.setCursorPosition(position); }

bool GridConsole::cursorVisible(bool& visible) {
    visible = screen_.cursorVisible();
    return true;
}

void GridConsole::setCursorVisible(bool visible) { screen_.setCursorVisible(visible); }

// The window is the whole screen; there is nothing to move.
void GridConsole::setWindow(Rect) {}

}  // namespace quellivax::platform::vt
