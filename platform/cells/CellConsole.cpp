// The seam's grid half, for every platform on cells.
#include "platform/cells/CellConsole.h"

#include <atomic>

#include "platform/cells/UsKeyboard.h"

namespace quellivax::platform::cells {

namespace {
// The environment's close request comes on a thread of its own.
std::atomic<ControlHandler> installedHandler{nullptr};
}  // namespace

bool CellConsole::screenBufferInfo(ScreenBufferInfo& info) {
    if (!drawn_) return false;
    // Has to come before the grid answers: the query below may shrink the grid to the size
    // recorded here, and it reports the size the grid has after that.
    updateScreenSize();
    screen_.screenBufferInfo(info);
    return true;
}

void CellConsole::fillRow(Coord start, int length, uint16_t attribute) {
    if (drawn_) screen_.fillRow(start, length, attribute);
}

// True says only that a screen is drawn; a row clipped away entirely still counts as written.
bool CellConsole::writeRow(Coord start, const Cell* cells, int count) {
    if (!drawn_) return false;
    screen_.writeRow(start, cells, count);
    return true;
}

void CellConsole::scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) {
    if (drawn_) screen_.scrollRect(source, destinationTop, fillAttribute);
}

void CellConsole::setCursorPosition(Coord position) {
    if (drawn_) screen_.setCursorPosition(position);
}

bool CellConsole::cursorVisible(bool& visible) {
    if (!drawn_) return false;
    visible = screen_.cursorVisible();
    return true;
}

void CellConsole::setCursorVisible(bool visible) {
    if (drawn_) screen_.setCursorVisible(visible);
}

void CellConsole::setWindow(Rect) {}

// The short circuit leaves `event` untouched when nothing is pending.
bool CellConsole::peekInput(InputEvent& event) { return nextEvent() && events().peek(event); }

bool CellConsole::readInput(InputEvent& event) { return nextEvent() && events().take(event); }

// Pumps only once the queue has run dry, and presents only when the pump brought nothing, so a run
// of reads over queued events costs no frame.
bool CellConsole::nextEvent() {
    if (events().empty()) pumpInput();
    if (!events().empty()) return true;
    // Nothing pending: the program is about to wait.
    present();
    return false;
}

// There is one slot: installing replaces the handler before it, and a late removal of a replaced
// handler leaves its successor in place.
void CellConsole::setControlHandler(ControlHandler handler, bool install) {
    if (install) {
        installedHandler = handler;
    } else {
        // Only the handler installed is removed.
        installedHandler.compare_exchange_strong(handler, nullptr);
    }
}

uint32_t CellConsole::virtualKeyToChar(uint16_t virtualKey) { return usBaseChar(virtualKey); }

bool answerControlRequest(uint32_t type) {
    // Loaded once, so that a removal on another thread between the null check and the call cannot
    // make this a call through null.
    ControlHandler handler = installedHandler.load();
    return handler != nullptr && handler(type);
}

}  // namespace quellivax::platform::cells
