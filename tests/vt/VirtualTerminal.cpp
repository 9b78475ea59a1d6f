// The VT console under a virtual clock.
#include "VirtualTerminal.h"

#include "platform/cells/CellConsole.h"

namespace quellivax::platform::vt {

namespace {
// The in-memory console calls its handler at a close request's time: the
// handler the program installed on this console answers it.
bool answer(uint32_t type) { return cells::answerControlRequest(type); }
}  // namespace

VirtualTerminal::VirtualTerminal(int columns, int rows, bool lineFeedReturns)
    : lineFeedReturns_(lineFeedReturns), terminal_(columns, rows, lineFeedReturns) {
    // The bell is the tone, as on a terminal: the beep's wait times it.
    keyboard_.beepLastsItsTone = false;
    keyboard_.onSleep = [this](testing::MemoryConsole&) {
        if (atWait) atWait(*this);
    };
    keyboard_.setControlHandler(answer, true);
    openScreen(columns, rows, lineFeedReturns);
}

void VirtualTerminal::resizeTerminal(int columns, int rows) {
    screen().resize(columns, rows);
    view().valid = false;
    terminal_ = VtEmulator(columns, rows, lineFeedReturns_);
    terminal_.feed("left over\r\nfrom before");
}

void VirtualTerminal::sendRelease() {
    std::string release;
    renderRelease(view(), release);
    terminal_.feed(release);
    frames_.push_back(release);
}

void VirtualTerminal::beep(unsigned frequency, unsigned durationMs) {
    keyboard_.beep(frequency, durationMs);
    ringBell();
}

// As the terminal's wait: the frame first; then the in-memory console's wait
// in virtual time, which keys already in the queue end at once.
bool VirtualTerminal::wait(int64_t deadline, int64_t inputEndsBy) {
    present();
    const WaitClock clock(*this);
    if (!events().empty() && clock.usUntil(inputEndsBy) >= 0) {
        keyboard_.wait(clock.now(), NoInputEnds);
        return true;
    }
    return keyboard_.wait(deadline, inputEndsBy);
}

void VirtualTerminal::exitProcess(int code) {
    present();
    throw testing::ProgramExit{code};
}

void VirtualTerminal::pumpInput() {
    InputEvent event;
    while (keyboard_.readInput(event)) events().push(event);
}

bool VirtualTerminal::sendFrame(const std::string& frame) {
    terminal_.feed(frame);
    frames_.push_back(frame);
    if (onFrame) onFrame(*this, frames_.back());
    return true;
}

}  // namespace quellivax::platform::vt
