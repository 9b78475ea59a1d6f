// The cell console of the platforms that speak escape sequences.
// Besides the renderer's sequences (listed in RendererOutput.cpp) it sends:
//   BEL     0x07                the bell of a beep, at the end of a frame
#include "platform/vt/VtConsole.h"

#include "platform/vt/TerminalText.h"

namespace quellivax::platform::vt {

void VtConsole::openScreen(int columns, int rows, bool lineFeedReturns) {
    screen().resize(columns, rows);
    view_.lineFeedReturns = lineFeedReturns;
    present();
}

void VtConsole::present() {
    if (!drawn()) return;
    beforeFrame();
    frame_.clear();
    renderFrame(screen(), view_, frame_);
    if (bell_) frame_ += '\a';
    bell_ = false;
    if (frame_.empty()) return;
    if (!sendFrame(frame_)) view_.valid = false;
}

bool VtConsole::writeStdout(const uint8_t* bytes, size_t count, size_t& written) {
    written = 0;
    std::string text;
    appendTerminalText(text, bytes, count);
    present();
    const bool sent = sendText(text);
    if (drawn()) view_.valid = false;
    if (sent) written = count;
    return sent;
}

}  // namespace quellivax::platform::vt
