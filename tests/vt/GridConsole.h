// The in-memory console's keys and virtual clock with a terminal's screen: the
// output calls go to a GridScreen, and whenever the program is about to wait
// (a sleep, a beep) the screen is brought up to date in one frame, as the
// terminal platform does, and the frame reaches an emulated terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cells/GridScreen.h"
#include "platform/vt/Renderer.h"
#include "tests/support/MemoryConsole.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {

class GridConsole : public testing::MemoryConsole {
public:
    // `lineFeedReturns`: the tty adds a CR to each LF (its output
    // post-processing is on), as the renderer is then told.
    GridConsole(int columns, int rows, bool lineFeedReturns = false);

    // The terminal takes another size: what it shows is unknown until the next
    // frame draws it whole, as after a real resize.
    void resizeTerminal(int columns, int rows);
    // The frame the terminal's exit sends; then the release bytes, which leave the
    // terminal to the shell.
    void sendLastFrame() { sendFrame(false); }
    void sendRelease();

    cells::GridScreen& screen() { return screen_; }
    const TerminalView& view() const { return view_; }
    const VtEmulator& terminal() const { return terminal_; }
    // The frames sent, in order; a wait with nothing to send sends none.
    const std::vector<std::string>& frames() const { return frames_; }
    // Called at each wait, after its frame.
    std::function<void(GridConsole&)> atWait;
    // Called with each frame's bytes once the emulated terminal has them,
    // while the grid is the one the frame shows.
    std::function<void(GridConsole&, const std::string&)> onFrame;

    // --- the seam's output calls, on the grid
    bool screenBufferInfo(ScreenBufferInfo& info) override;
    void fillRow(Coord start, int length, uint16_t attribute) override;
    bool writeRow(Coord start, const Cell* cells, int count) override;
    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) override;
    void setCursorPosition(Coord position) override;
    bool cursorVisible(bool& visible) override;
    void setCursorVisible(bool visible) override;
    void setWindow(Rect window) override;

private:
    void sendFrame(bool bell);

    bool lineFeedReturns_;
    cells::GridScreen screen_;
    TerminalView view_;
    VtEmulator terminal_;
    std::vector<std::string> frames_;
};

}  // namespace quellivax::platform::vt
