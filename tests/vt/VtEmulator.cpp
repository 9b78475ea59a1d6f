// The test's VT emulator.
#include "tests/vt/VtEmulator.h"

#include <algorithm>
#include <cstdio>

#include "platform/cells/Cp437.h"
#include "tests/support/ScreenText.h"

namespace quellivax::platform::vt {

using namespace cells;

// Of its own, not the product's: the emulator's reading of the bytes shares
// nothing with what wrote them.
std::string utf8(char32_t c) {
    if (c < 0x80) return std::string(1, char(c));
    // One lead byte and up to three continuation bytes of six bits each. U+263A takes two
    // continuations: the lead is 0xE0 | 2 = E2, then 0x98 and 0xBA follow.
    const int continuations = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    const char32_t lead[] = {0xC0, 0xE0, 0xF0};
    std::string out(1, char(lead[continuations - 1] | (c >> (6 * continuations))));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6) out += char(0x80 | ((c >> shift) & 0x3F));
    return out;
}

// Keeps the bytes that are not text, in their order: a lone control byte is an entry of its own,
// an escape sequence is one entry from its ESC to its final byte.
std::vector<std::string> controlSequences(std::string_view bytes) {
    std::vector<std::string> found;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = bytes[i];
        if (b != 0x1B) {
            if (b < 0x20 || b == 0x7F) found.emplace_back(1, char(b));
            continue;
        }
        size_t end = i + 1;
        // After ESC [ come parameter and intermediate bytes (0x20 to 0x3F); after a plain ESC only
        // intermediates (0x20 to 0x2F), so there a digit already counts as the final byte.
        if (end < bytes.size() && bytes[end] == '[') {
            ++end;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
        } else {
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
        }
        // Bounded because the bytes may end inside a sequence; what there is of it is then
        // returned.
        end = std::min(end + 1, bytes.size());  // the final byte
        found.emplace_back(bytes.substr(i, end - i));
        // The loop's own increment then lands on the byte after the sequence.
        i = end - 1;
    }
    return found;
}

// `%d` in the form stands for one or more digits and everything else for itself: "[%d;%dH" matches
// "[12;5H" but not "[;5H".
bool matchesForm(std::string_view sequence, std::string_view form) {
    size_t at = 0;
    for (size_t f = 0; f < form.size(); ++f) {
        if (form.compare(f, 2, "%d") == 0) {
            size_t start = at;
            while (at < sequence.size() && sequence[at] >= '0' && sequence[at] <= '9') ++at;
            if (at == start) return false;
            ++f;
        } else if (at < sequence.size() && sequence[at] == form[f]) {
            ++at;
        } else {
            return false;
        }
    }
    // Bytes left over after the form's end are a mismatch too.
    return at == sequence.size();
}

// Makes control bytes readable in a failure message: ESC [ K CR becomes \E[K\x0d. Bytes from 0x80
// up pass unchanged, so UTF-8 text stays whole.
std::string spelledOut(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\E";
        } else if (c < 0x20 || c == 0x7F) {
            char text[8];
            std::snprintf(text, sizeof text, "\\x%02x", c);
            out += text;
        } else {
            out += char(c);
        }
    }
    return out;
}

VtEmulator::VtEmulator(int width, int height, bool lineFeedReturns)
    : width_(width), height_(height), lineFeedReturns_(lineFeedReturns), cells_(size_t(width) * size_t(height)) {}

// The parser's state lives in members, so a character or sequence may be split between two calls.
// An unfinished character is looked at first, then an open escape sequence, and only then is a
// byte taken as text or control. Anything not understood goes into faults_ and parsing goes on.
void VtEmulator::feed(std::string_view bytes) {
    for (unsigned char b : bytes) {
        if (utf8Remaining_ > 0) {
            if ((b & 0xC0) == 0x80) {
                // For U+263A the lead leaves 2, the byte 0x98 makes it 0x98 and the byte 0xBA
                // makes it 0x263A.
                codePoint_ = (codePoint_ << 6) | (b & 0x3F);
                if (--utf8Remaining_ == 0) print(codePoint_);
                continue;
            }
            faults_.push_back("broken UTF-8");
            // The byte that broke the character is not dropped: it falls through and is read
            // afresh, so an ESC here still opens a sequence.
            utf8Remaining_ = 0;
        }
        if (state_ == State::Escape) {
            if (b == '[') {
                state_ = State::Csi;
                sequence_.clear();
            } else if (b == 'M') {
                state_ = State::Text;
                reverseIndex();
            } else {
                faults_.push_back(std::string("ESC ") + char(b));
                state_ = State::Text;
            }
            continue;
        }
        if (state_ == State::Csi) {
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::Text;
                finishSequence(char(b));
            } else if (b >= 0x20 && b <= 0x3F) {
                sequence_ += char(b);
            } else {
                // The sequence is given up without effect and the offending byte goes with it; the
                // bytes after it are read as text.
                faults_.push_back("control inside CSI");
                state_ = State::Text;
            }
            continue;
        }
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) {
                control(b);
            } else {
                print(b);
            }
        } else if (b >= 0xC2 && b <= 0xDF) {
            codePoint_ = b & 0x1F;
            utf8Remaining_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            codePoint_ = b & 0x0F;
            utf8Remaining_ = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            codePoint_ = b & 0x07;
            utf8Remaining_ = 3;
        } else {
            // A continuation byte without a lead, C0 and C1 (which could only start overlong
            // forms), and F5 upwards.
            faults_.push_back("bad UTF-8 lead byte");
        }
    }
}

void VtEmulator::print(char32_t c) {
    // C1 controls that arrive encoded as UTF-8 draw nothing and leave the cursor where it is.
    if (c >= 0x80 && c < 0xA0) {
        char text[32];
        std::snprintf(text, sizeof text, "C1 control U+%04X", unsigned(c));
        faults_.push_back(text);
        return;
    }
    // The wrap is put off until another character comes: after 80 characters on an 80-column row
    // the cursor still stands in column 79. The bottom-right cell can thus be written without
    // scrolling the screen.
    if (wrapPending_) {
        wrapPending_ = false;
        x_ = 0;
        lineFeed();
    }
    at(x_, y_) = {c, attribute_};
    if (x_ + 1 < width_) {
        ++x_;
    } else {
        wrapPending_ = true;
    }
}

void VtEmulator::lineFeed() {
    if (y_ + 1 < height_) {
        ++y_;
        return;
    }
    // On the bottom row the screen scrolls instead: the top row is lost and a row of default cells
    // comes in, whatever the current attribute. The column is left to the caller.
    std::move(cells_.begin() + width_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - width_, cells_.end(), Cell{});
}

// RI: up a row; on the top row the screen moves down instead.
void VtEmulator::reverseIndex() {
    wrapPending_ = false;
    if (y_ > 0) {
        --y_;
        return;
    }
    // Source and target overlap towards the end, so the copy has to run backwards.
    std::move_backward(cells_.begin(), cells_.end() - width_, cells_.end());
    std::fill(cells_.begin(), cells_.begin() + width_, Cell{});
}

void VtEmulator::control(char32_t c) {
    switch (c) {
        case '\r':
            x_ = 0;
            wrapPending_ = false;
            return;
        case '\n':
            wrapPending_ = false;
            // Without lineFeedReturns_ a line feed keeps its column, so a missing CR shows up as
            // text shifted to the right.
            if (lineFeedReturns_) x_ = 0;
            lineFeed();
            return;
        case '\b':
            wrapPending_ = false;
            x_ = std::max(x_ - 1, 0);
            return;
        case '\a':
            ++bells_;
            return;
        case 0x1B:
            state_ = State::Escape;
            return;
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "control byte 0x%02X", unsigned(c));
            faults_.push_back(text);
        }
    }
}

// Parses the collected parameters, then carries out the sequence. An omitted parameter is kept as
// -1: "1;;5" gives 1, -1, 5.
void VtEmulator::finishSequence(char final) {
    bool privateMode = !sequence_.empty() && sequence_[0] == '?';
    std::vector<int> params;
    int value = -1;
    for (size_t i = privateMode ? 1 : 0; i < sequence_.size(); ++i) {
        char c = sequence_[i];
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            params.push_back(value);
            value = -1;
        } else {
            faults_.push_back("CSI " + sequence_ + final);
            return;
        }
    }
    // Also run for an empty sequence, so params has at least one entry and params[0] can be read
    // below.
    params.push_back(value);
    // Absent, omitted and zero parameters all take the fallback: both CSI C and CSI 0 C move one
    // column.
    auto param = [&](size_t i, int fallback) { return i < params.size() && params[i] > 0 ? params[i] : fallback; };
    auto clampX = [&](int x) { return std::clamp(x, 0, width_ - 1); };
    auto clampY = [&](int y) { return std::clamp(y, 0, height_ - 1); };
    if (privateMode) {
        if (final == 'h' && params == std::vector<int>{25})
            visible_ = true;
        else if (final == 'l' && params == std::vector<int>{25})
            visible_ = false;
        else
            faults_.push_back("CSI " + sequence_ + final);
        // Returning here leaves a pending wrap alone when the cursor is shown or hidden.
        return;
    }
    // The other sequences cancel a pending wrap, a change of colour included: the next character
    // then overwrites the last column.
    wrapPending_ = false;
    switch (final) {
        case 'H':
            // Parameters count from 1, row first: CSI 3;5 H goes to y 2, x 4, and a bare CSI H to
            // the top-left cell. Positions beyond the screen stop at its edge.
            y_ = clampY(param(0, 1) - 1);
            x_ = clampX(param(1, 1) - 1);
            return;
        case 'C':
            x_ = clampX(x_ + param(0, 1));
            return;
        case 'D':
            x_ = clampX(x_ - param(0, 1));
            return;
        case 'A':
            y_ = clampY(y_ - param(0, 1));
            return;
        case 'B':
            y_ = clampY(y_ + param(0, 1));
            return;
        case 'G':
            x_ = clampX(param(0, 1) - 1);
            return;
        case 'd':
            y_ = clampY(param(0, 1) - 1);
            return;
        // Erased and shifted-in cells take the current rendition, as on a
        // terminal with back colour erase: a renderer that erases in colour shows.
        case 'K':
            // Only erasing from the cursor onwards is understood; other modes end as faults.
            if (params[0] > 0) break;
            for (int x = x_; x < width_; ++x) at(x, y_) = {' ', attribute_};
            return;
        case 'J':
            if (params[0] > 0) break;
            std::fill(cells_.begin() + y_ * width_ + x_, cells_.end(), Cell{' ', attribute_});
            return;
        case 'P': {
            auto row = cells_.begin() + y_ * width_;
            // Limited to the cells from the cursor to the row's end, so the moves stay within the
            // row. Deleting 2 at column 1 of "ABCDE" leaves "ADE" and two blanks.
            int n = std::min(param(0, 1), width_ - x_);
            std::move(row + x_ + n, row + width_, row + x_);
            std::fill(row + width_ - n, row + width_, Cell{' ', attribute_});
            return;
        }
        case '@': {
            auto row = cells_.begin() + y_ * width_;
            int n = std::min(param(0, 1), width_ - x_);
            // Inserting 2 at column 1 of "ABCDE" gives "A", two blanks and "BC"; D and E fall off
            // the end.
            std::move_backward(row + x_, row + width_ - n, row + width_);
            std::fill(row + x_, row + x_ + n, Cell{' ', attribute_});
            return;
        }
        case 'm': {
            // Back from ANSI colours to console attribute bits (blue 1, green 2, red 4).
            auto console = [](int ansi) { return uint16_t(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2)); };
            // Parameters apply in order, each to the result of the one before, so a reset has to
            // come first: 0;1;33;44 goes 0x07, 0x0F, 0x0E, 0x1E. A bare CSI m holds one omitted
            // parameter and resets.
            for (int p : params) {
                if (p <= 0)
                    attribute_ = 7;
                else if (p == 1)
                    attribute_ |= 8;
                else if (p == 5)
                    attribute_ |= 0x80;
                else if (p >= 30 && p <= 37)
                    attribute_ = uint16_t((attribute_ & 0xF8) | console(p - 30));
                else if (p >= 40 && p <= 47)
                    attribute_ = uint16_t((attribute_ & 0x8F) | (console(p - 40) << 4));
                else
                    faults_.push_back("SGR " + std::to_string(p));
            }
            return;
        }
        default:
            break;
    }
    // Reached by each break above: an unknown final byte or an erase mode not handled.
    faults_.push_back("CSI " + sequence_ + final);
}

// A nonzero mark stands in for the glyph under the cursor, in the returned text only, and only
// while the cursor is visible; comparing with a mark thus checks position and visibility as well.
std::string VtEmulator::screen(char32_t mark) const {
    std::vector<std::string> lines;
    for (int y = 0; y < height_; ++y) {
        std::string line;
        for (int x = 0; x < width_; ++x) line += utf8(mark != 0 && visible_ && y == y_ && x == x_ ? mark : glyph(x, y));
        lines.push_back(line);
    }
    return testing::trimmedRows(std::move(lines));
}

}  // namespace quellivax::platform::vt
