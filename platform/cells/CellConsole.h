// The seam for every platform whose screen is a grid of cells: the output
// calls on the grid, the queue of input events that the seam peeks and reads,
// the control handler and the base characters of the keys, once. A platform on
// it supplies only what differs: how a frame is presented, how input is pumped
// into the queue, its clock and its wait, and the calls that are its own
// (raw output, the beep, the standard input stream, the end of the process).
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "platform/cells/EventQueue.h"
#include "platform/cells/GridScreen.h"

namespace quellivax::platform::cells {

class CellConsole : public Platform {
public:
    // Output, on the grid. While the platform draws no screen (its output is
    // no console), the queries fail and the writes do nothing.
    bool screenBufferInfo(ScreenBufferInfo& info) final;
    void fillRow(Coord start, int length, uint16_t attribute) final;
    bool writeRow(Coord start, const Cell* cells, int count) final;
    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) final;
    void setCursorPosition(Coord position) final;
    bool cursorVisible(bool& visible) final;
    void setCursorVisible(bool visible) final;
    // The window is the whole buffer; there is nothing to move.
    void setWindow(Rect window) final;

    // Input, from the queue. An empty queue is pumped first; when it stays
    // empty the program is about to wait, so the screen is presented.
    bool peekInput(InputEvent& event) final;
    bool readInput(InputEvent& event) final;
    // One handler for the process, as a console has one (answerControlRequest).
    void setControlHandler(ControlHandler handler, bool install) final;
    // On the US layout.
    uint32_t virtualKeyToChar(uint16_t virtualKey) final;

protected:
    GridScreen& screen() { return screen_; }
    // Whether the platform draws a screen from the grid; it does until it says not.
    bool drawn() const { return drawn_; }
    void setDrawn(bool drawn) { drawn_ = drawn; }

    // The queue of input events, which the platform's pump fills.
    EventQueue& events() { return events_; }
    const EventQueue& events() const { return events_; }

    // --- What a platform on cells supplies.
    // Takes the input that has arrived into the queue, without waiting.
    virtual void pumpInput() = 0;
    // Brings the screen up to date in one frame of screen().nextFrame(), then
    // screen().frameShown(); at once when nothing changed. It is called
    // whenever the program is about to wait, and the platform calls it as
    // its wait begins, so that the player sees what a console would show then.
    virtual void present() = 0;
    // Gives the screen the size it has now (a terminal resized since), before
    // the output layer reads the screen's size.
    virtual void updateScreenSize() {}

private:
    bool nextEvent();

    GridScreen screen_;
    EventQueue events_;
    bool drawn_ = true;
};

// The close request of the environment (a hang-up, a page being left), as the
// installed control handler answers it: true when it handled `type`, false
// with no handler. Any thread may ask.
bool answerControlRequest(uint32_t type);

}  // namespace quellivax::platform::cells
