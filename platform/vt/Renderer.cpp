// The renderer. Every escape sequence it sends:
//   CUP     ESC [ row ; col H   cursor position (ESC [ row H for column 1, ESC [ H for the top-left)
//   CUF     ESC [ n C           cursor forward n columns
//   CUB     ESC [ n D           cursor back n columns
//   CUU     ESC [ n A           cursor up n rows
//   CUD     ESC [ n B           cursor down n rows
//   CHA     ESC [ n G           cursor to column n
//   CR, LF  0x0D, 0x0A          start of the line; start of the next line (never on the bottom row)
//   EL      ESC [ K             erase to the end of the line
//   ED      ESC [ 2 J           erase the whole screen
//   SGR     ESC [ 0 ; ... m     colours of a cell attribute; ESC [ 0 m the default rendition
//   DECTCEM ESC [ ? 25 h / l    show / hide the cursor
// Cells are sent as code page 437 glyphs in UTF-8, so no cell byte is a control byte.
#include "platform/vt/Renderer.h"

#include <algorithm>

#include "platform/vt/Cp437.h"

namespace quellivax::platform::vt {

namespace {

// Unchanged cells shorter than this between two changes are rewritten rather
// than jumped over: a jump costs at least three bytes.
constexpr int RewriteGap = 3;

bool isBlank(const Cell& cell) {
    return (cell.ch == ' ' || cell.ch == 0) && (cell.attribute & 0xFF) == DefaultAttribute;
}

bool looksSame(const Cell& a, const Cell& b) {
    return cp437Glyph(a.ch) == cp437Glyph(b.ch) && (a.attribute & 0xFF) == (b.attribute & 0xFF);
}

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

std::string sequence(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) appendNumber(s, n);
    s += final;
    return s;
}

// The cursor as the renderer knows it; unknown after writing the last column,
// where terminals differ in where they leave it.
struct Pen {
    int row = 0;
    int col = 0;
    bool known = false;
};

void moveTo(Pen& pen, int row, int col, std::string& out) {
    if (pen.known && pen.row == row && pen.col == col) return;
    std::string best = "\x1b[";
    if (row != 0 || col != 0) appendNumber(best, row + 1);
    if (col != 0) {
        best += ';';
        appendNumber(best, col + 1);
    }
    best += 'H';
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (pen.known) {
        if (pen.row == row) {
            if (col == 0) consider("\r");
            if (col > pen.col) consider(sequence(col - pen.col, 'C'));
            if (col < pen.col) consider(sequence(pen.col - col, 'D'));
            consider(sequence(col + 1, 'G'));
        } else if (pen.col == col) {
            consider(sequence(std::abs(row - pen.row), row > pen.row ? 'B' : 'A'));
        }
        if (row == pen.row + 1) {
            consider(col == 0 ? std::string("\r\n") : "\r\n" + sequence(col, 'C'));
        }
    }
    out += best;
    pen = {row, col, true};
}

void setAttribute(TerminalView& view, uint16_t attribute, std::string& out) {
    attribute &= 0xFF;
    if (attribute == view.attribute) return;
    view.attribute = attribute;
    if (attribute == DefaultAttribute) {
        out += "\x1b[0m";
        return;
    }
    // Console colour bits are blue 1, green 2, red 4; ANSI counts red 1, green 2, blue 4.
    auto ansi = [](int bits) { return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2); };
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x0F;
    out += "\x1b[0";
    if (fg & 8) out += ";1";
    out += ";3";
    appendNumber(out, ansi(fg & 7));
    out += (bg & 8) ? ";10" : ";4";
    appendNumber(out, ansi(bg & 7));
    out += 'm';
}

void renderRow(const Grid& target, TerminalView& view, int y, Pen& pen, std::string& out) {
    const int width = target.width;
    const Cell* want = &target.cells[size_t(y) * size_t(width)];
    Cell* have = &view.shown.cells[size_t(y) * size_t(width)];
    auto changed = [&](int x) { return !looksSame(want[x], have[x]); };

    // The row ends in blanks from `tail` on; changes there may be erased at once.
    int tail = width;
    while (tail > 0 && isBlank(want[tail - 1])) --tail;
    int firstTailChange = -1;
    int tailChanges = 0;
    for (int x = tail; x < width; ++x) {
        if (changed(x)) {
            if (firstTailChange < 0) firstTailChange = x;
            ++tailChanges;
        }
    }
    bool erase = tailChanges > 3;
    int limit = erase ? firstTailChange : width;

    int x = 0;
    while (x < limit) {
        if (!changed(x)) {
            ++x;
            continue;
        }
        int end = x + 1;
        while (end < limit) {
            if (changed(end)) {
                ++end;
                continue;
            }
            int next = end;
            while (next < limit && next - end < RewriteGap && !changed(next)) ++next;
            if (next < limit && changed(next) && next - end < RewriteGap) {
                end = next;
            } else {
                break;
            }
        }
        moveTo(pen, y, x, out);
        for (int i = x; i < end; ++i) {
            setAttribute(view, want[i].attribute, out);
            appendGlyphUtf8(out, want[i].ch);
            have[i] = want[i];
        }
        pen.col = end;
        if (end >= width) pen.known = false;
        x = end;
    }
    if (erase) {
        moveTo(pen, y, firstTailChange, out);
        setAttribute(view, DefaultAttribute, out);
        out += "\x1b[K";
        for (int i = firstTailChange; i < width; ++i) have[i] = want[i];
    }
}

}  // namespace

void renderFrame(const Grid& target, TerminalView& view, std::string& out) {
    Pen pen;
    bool sameSize = view.shown.width == target.width && view.shown.height == target.height;
    if (!view.valid || !sameSize) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        resizeGrid(view.shown, target.width, target.height);
        view.attribute = DefaultAttribute;
        pen = {0, 0, true};
    } else {
        pen = {view.shown.cursor.y, view.shown.cursor.x, true};
    }
    for (int y = 0; y < target.height; ++y) {
        if (!std::equal(target.cells.begin() + y * target.width, target.cells.begin() + (y + 1) * target.width,
                        view.shown.cells.begin() + y * target.width,
                        [](const Cell& a, const Cell& b) { return looksSame(a, b); }))
            renderRow(target, view, y, pen, out);
    }
    if (target.width > 0 && target.height > 0) {
        int row = std::clamp<int>(target.cursor.y, 0, target.height - 1);
        int col = std::clamp<int>(target.cursor.x, 0, target.width - 1);
        moveTo(pen, row, col, out);
        view.shown.cursor = {int16_t(col), int16_t(row)};
    }
    if (!view.valid || view.shown.cursorVisible != target.cursorVisible)
        out += target.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
    view.shown.cursorVisible = target.cursorVisible;
    view.valid = true;
}

void renderGoodbye(const Grid& shown, std::string& out) {
    out += "\x1b[0m\x1b[?25h";
    int lastUsed = -1;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (!isBlank(cellAt(shown, x, y))) lastUsed = y;
    if (lastUsed + 1 < shown.height) {
        out += "\x1b[";
        appendNumber(out, lastUsed + 2);
        out += 'H';
    } else {
        out += "\x1b[";
        appendNumber(out, shown.height);
        out += "H\r\n";
    }
}

}  // namespace quellivax::platform::vt
