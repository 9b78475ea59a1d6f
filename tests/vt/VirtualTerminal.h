// The product's VT console under the in-memory console's virtual clock and
// scripted keys: its frames go out when the console itself sends them (a
// look that finds no input, a wait, the end), with the bell of a beep at the
// end of the frame of the beep's wait, and reach an emulated terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vt/VtConsole.h"
#include "tests/support/MemoryConsole.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {

class VirtualTerminal final : public VtConsole {
public:
    // `lineFeedReturns`: the tty adds a CR to each LF (its output
    // post-processing is on), as the renderer is then told.
    VirtualTerminal(int columns, int rows, bool lineFeedReturns = false);

    // The terminal takes another size: what it shows is unknown until the next
    // frame draws it whole, as after a real resize.
    void resizeTerminal(int columns, int rows);
    // The frame the console sends at the end (a frame of what changed since
    // the last; none when nothing did).
    void sendLastFrame() { present(); }
    // The release bytes, which leave the terminal to the shell.
    void sendRelease();

    using CellConsole::screen;
    using VtConsole::view;
    const VtEmulator& terminal() const { return terminal_; }
    // The frames sent, in order; a present with nothing to send sends none.
    const std::vector<std::string>& frames() const { return frames_; }
    // Called at each wait, after its frame.
    std::function<void(VirtualTerminal&)> atWait;
    // Called with each frame's bytes once the emulated terminal has them,
    // while the grid is the one the frame shows.
    std::function<void(VirtualTerminal&, const std::string&)> onFrame;
    // Raw text fails to go out (a terminal gone), frames still do.
    bool textFails = false;

    // The keys and the clock are the in-memory console's.
    testing::MemoryConsole& keyboard() { return keyboard_; }
    int64_t nowMs() const { return keyboard_.nowMs(); }
    // Scheduled, and in the console's queue.
    size_t pendingEvents() const { return keyboard_.pendingEvents() + events().size(); }

    // --- the seam's calls that are the platform's own
    void beep(unsigned frequency, unsigned durationMs) override;
    bool inputIsConsole() override { return true; }
    void enableProcessedInput() override {}
    bool performanceFrequency(int64_t& countsPerSecond) override {
        return keyboard_.performanceFrequency(countsPerSecond);
    }
    int64_t performanceCounter() override { return keyboard_.performanceCounter(); }
    uint32_t tickCount() override { return keyboard_.tickCount(); }
    bool wait(int64_t deadline, int64_t inputEndsBy) override;
    void wake() override { keyboard_.wake(); }
    int readStdinByte() override { return -1; }
    // As the terminal ends: the last frame first.
    [[noreturn]] void exitProcess(int code) override;

protected:
    void pumpInput() override;
    bool sendFrame(const std::string& frame) override;
    bool sendText(const std::string& text) override { return !textFails && sendFrame(text); }

private:
    bool lineFeedReturns_;
    testing::MemoryConsole keyboard_{1, 1};
    VtEmulator terminal_;
    std::vector<std::string> frames_;
};

}  // namespace quellivax::platform::vt
