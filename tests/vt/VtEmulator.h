// A small VT emulator for the tests: the sequences the renderer may send
// (CUP, CUF, CUB, CUU, CUD, CHA, VPA, EL, ED to the end, DCH, ICH, SGR,
// DECTCEM, RI, CR, LF, BS, BEL) applied to a screen of code points; anything
// else is recorded as a fault. Like xterm it keeps the cursor on the last
// column after writing there until the next character wraps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quellivax::platform::vt {

class VtEmulator {
public:
    // `lineFeedReturns`: LF also goes to column 0, as a tty with ONLCR sends
    // it; by default LF only moves down, as with output post-processing off.
    VtEmulator(int width, int height, bool lineFeedReturns = false);

    void feed(std::string_view bytes);

    int width() const { return width_; }
    int height() const { return height_; }
    char32_t glyph(int x, int y) const { return cells_[size_t(y) * size_t(width_) + size_t(x)].glyph; }
    // The cell's colours as a console attribute.
    uint16_t attribute(int x, int y) const { return cells_[size_t(y) * size_t(width_) + size_t(x)].attribute; }
    int cursorX() const { return x_; }
    int cursorY() const { return y_; }
    bool cursorVisible() const { return visible_; }
    int bells() const { return bells_; }
    // Control bytes, unknown sequences and broken UTF-8 that reached the screen.
    const std::vector<std::string>& faults() const { return faults_; }
    // Rows in UTF-8, trailing blanks removed, trailing empty rows dropped, the
    // cursor marked with `mark` when it is shown.
    std::string screen(char32_t mark = 0) const;

private:
    struct Cell {
        char32_t glyph = ' ';
        uint16_t attribute = 7;
    };
    void print(char32_t c);
    void lineFeed();
    void reverseIndex();
    void control(char32_t c);
    void finishSequence(char final);
    Cell& at(int x, int y) { return cells_[size_t(y) * size_t(width_) + size_t(x)]; }

    int width_;
    int height_;
    bool lineFeedReturns_;
    std::vector<Cell> cells_;
    int x_ = 0;
    int y_ = 0;
    bool wrapPending_ = false;
    bool visible_ = true;
    uint16_t attribute_ = 7;
    int bells_ = 0;
    std::vector<std::string> faults_;
    enum class State { Text, Escape, Csi } state_ = State::Text;
    std::string sequence_;
    char32_t codePoint_ = 0;
    int utf8Remaining_ = 0;
};

// A code point in UTF-8.
std::string utf8(char32_t c);

// The control sequences of a byte stream in order, each whole (ESC [ ... final,
// ESC with its intermediates and final, or one control byte); text is left out.
std::vector<std::string> controlSequences(std::string_view bytes);
// Whether `sequence` is an instance of `form`, where %d stands for one or more digits.
bool matchesForm(std::string_view sequence, std::string_view form);
// A byte stream with ESC and the other control bytes spelled out, for messages.
std::string spelledOut(std::string_view bytes);

}  // namespace quellivax::platform::vt
