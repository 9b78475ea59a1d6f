// The cell console of every platform that speaks escape sequences (a
// terminal, the page's xterm.js): frames rendered from the grid and handed
// over whole, with the bell rung since the last; raw output shown as glyphs
// between two frames; the keys decoded from the bytes typed, into the cell
// console's queue; and the initial clear. A platform on it supplies how bytes
// go out and come in, its clock and its wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cells/CellConsole.h"
#include "platform/vt/KeyInput.h"
#include "platform/vt/Renderer.h"

namespace quellivax::platform::vt {

class VtConsole : public cells::CellConsole {
public:
    // Raw output as glyphs, never control sequences: the frame first, so that
    // the text follows what the program drew, and after it the next frame
    // draws the screen whole (the text moved the cursor, and may have
    // scrolled what the grid does not know of). The output layer writes here
    // only when it sees no usable window; while the screen is drawn that is
    // a passing state (no window, a screen resized to nothing).
    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override;

protected:
    // The screen at `columns` x `rows`, cleared on the terminal at once (the
    // initial clear). `lineFeedReturns`: the terminal's line feed also
    // returns (a tty's output post-processing is on). Called from the
    // platform's constructor, where its calls below are its own.
    void openScreen(int columns, int rows, bool lineFeedReturns);
    // Produce, then perform: one frame of what changed since the last, with
    // the bell at its end, handed to sendFrame whole; nothing when nothing
    // changed (the common case: a wait that input woke) or nothing is drawn.
    void present() final;
    // What the terminal is known to show; invalid, the next frame draws all.
    TerminalView& view() { return view_; }
    // The bell of a beep goes out at the end of the next frame.
    void ringBell() { bell_ = true; }
    // The decoder of the bytes typed, into the queue.
    KeyInput& keys() { return keys_; }

    // --- What a platform that speaks escape sequences supplies.
    // Just before a frame is rendered: the screen's size as it is now, say.
    virtual void beforeFrame() {}
    // Sends a frame; false when the terminal took only part of it, so that
    // the next one draws the whole screen.
    virtual bool sendFrame(const std::string& frame) = 0;
    // Sends writeStdout's glyphs; false when that failed.
    virtual bool sendText(const std::string& text) = 0;

private:
    TerminalView view_;
    std::string frame_;
    bool bell_ = false;
    KeyInput keys_{events()};
};

}  // namespace quellivax::platform::vt
