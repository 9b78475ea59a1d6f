// The renderer's output: every escape sequence it sends, the cursor's moves
// (each the cheapest of its candidates, priced before any of their bytes
// are made), the renditions and cells, the erases and shifts, and the
// release bytes. Which of them a frame sends is the frame planning's
// (Renderer.cpp).
#include "RendererOutput.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>

#include "platform/cells/Cp437.h"
#include "platform/vt/Renderer.h"

namespace quellivax::platform::vt {
namespace output {
namespace {

using cells::DefaultAttribute;

// One escape sequence the renderer sends: as listed, and its bytes cut at
// compile time where the decimal parameters go, so that sending one parses
// nothing.
struct Sequence {
    EscapeSequence listed;
    std::string_view parts[3]{};  // the bytes before, between and after the parameters
    int parameters = 0;
    int length = 0;  // of its bytes but the parameters
    int lineFeeds = 0;

    constexpr Sequence(const char* mnemonic, const char* bytes, const char* meaning)
        : listed{mnemonic, bytes, meaning} {
        std::string_view form = bytes;
        for (char c : form) lineFeeds += c == '\n' ? 1 : 0;
        for (size_t at = form.find("%d"); at != std::string_view::npos && parameters < 2; at = form.find("%d")) {
            parts[parameters++] = form.substr(0, at);
            form.remove_prefix(at + 2);
        }
        parts[parameters] = form;
        for (std::string_view part : parts) length += int(part.size());
    }
};

// Every escape sequence the renderer sends, %d a decimal parameter. Each is
// one that the terminfo entries of xterm, screen, tmux, rxvt-unicode and the
// Linux console all give (the vt tests ask tput). Not in all five, so never
// sent: ESC [ 2 J, ESC [ A, ESC [ B, ESC [ D, ESC [ G, ESC [ @ (ICH1), ECH,
// CUP without its column, ESC [ 0 m and bright backgrounds.
constexpr Sequence Cup{"CUP", "\x1b[%d;%dH", "cursor to row ; column, counted from 1"};
constexpr Sequence Home{"HOME", "\x1b[H", "cursor to the top-left cell"};
constexpr Sequence Cr{"CR", "\r", "cursor to column 0"};
constexpr Sequence Lf{
    "LF", "\n", "cursor down a row (and to column 0 where the tty adds CR); never on the bottom row, it would scroll"};
constexpr Sequence Bs{"BS", "\b", "cursor back a column"};
constexpr Sequence Ri{"RI", "\x1bM", "cursor up a row; never on the top row, it would scroll"};
constexpr Sequence Cuf1{"CUF1", "\x1b[C", "cursor forward a column"};
constexpr Sequence Cuf{"CUF", "\x1b[%dC", "cursor forward n columns"};
constexpr Sequence Cub{"CUB", "\x1b[%dD", "cursor back n columns"};
constexpr Sequence Cuu{"CUU", "\x1b[%dA", "cursor up n rows"};
constexpr Sequence Cud{"CUD", "\x1b[%dB", "cursor down n rows"};
constexpr Sequence Cha{"CHA", "\x1b[%dG", "cursor to column n, counted from 1"};
constexpr Sequence Vpa{"VPA", "\x1b[%dd", "cursor to row n, counted from 1"};
constexpr Sequence El{"EL", "\x1b[K", "erase to the end of the line"};
constexpr Sequence Ed{"ED", "\x1b[J", "erase to the end of the screen"};
constexpr Sequence Dch1{"DCH1", "\x1b[P",
                        "delete the cell at the cursor: the rest of the row moves left, a blank comes in at the end"};
constexpr Sequence Dch{"DCH", "\x1b[%dP", "delete n cells"};
constexpr Sequence Ich{"ICH", "\x1b[%d@",
                       "insert n blanks at the cursor: the rest of the row moves right, n cells fall off the end"};
constexpr Sequence Sgr0{"SGR0", "\x1b[m", "default rendition"};
constexpr Sequence Bold{"BOLD", "\x1b[1m", "bright foreground"};
constexpr Sequence Blink{"BLINK", "\x1b[5m",
                         "the attribute's bit 7: blink, shown as a bright background on the Linux console"};
constexpr Sequence Foreground{"SETAF", "\x1b[3%dm", "foreground colour 0..7"};
constexpr Sequence Background{"SETAB", "\x1b[4%dm", "background colour 0..7"};
constexpr Sequence ShowCursor{"CNORM", "\x1b[?25h", "show the cursor (DECTCEM)"};
constexpr Sequence HideCursor{"CIVIS", "\x1b[?25l", "hide the cursor (DECTCEM)"};

// What escapeSequences() gives, for the tests to hold against the terminfo
// entries; a sequence sent but not listed here fails the renderer's tests.
// clang-format off
constexpr EscapeSequence everySequence[] = {
    Cup.listed, Home.listed, Cr.listed, Lf.listed, Bs.listed, Ri.listed,             // moves
    Cuf1.listed, Cuf.listed, Cub.listed, Cuu.listed, Cud.listed, Cha.listed, Vpa.listed,
    El.listed, Ed.listed, Dch1.listed, Dch.listed, Ich.listed,                       // erases and shifts
    Sgr0.listed, Bold.listed, Blink.listed, Foreground.listed, Background.listed,    // renditions
    ShowCursor.listed, HideCursor.listed,                                            // the cursor
};
// clang-format on

// The rendition of a terminal that nothing is known of.
constexpr uint16_t UnknownRendition = 0xFFFF;
// A run of one-byte steps (LF, RI, BS, cells written again) longer than the
// longest jump (CUP to a row and a column of five digits each) never wins.
constexpr int LongestJump = 14;

void appendDecimal(std::string& bytes, int value) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes.append(digits, size_t(end - digits));
}

// Appends `sequence` with its parameters in decimal.
void put(std::string& bytes, const Sequence& sequence, int first = 0, int second = 0) {
    bytes.append(sequence.parts[0]);
    if (sequence.parameters == 0) return;
    appendDecimal(bytes, first);
    bytes.append(sequence.parts[1]);
    if (sequence.parameters == 1) return;
    appendDecimal(bytes, second);
    bytes.append(sequence.parts[2]);
}

// The length of `value` in decimal.
long decimalLength(int value) {
    long length = value < 0 ? 2 : 1;
    for (unsigned rest = value < 0 ? 0U - unsigned(value) : unsigned(value); rest >= 10; rest /= 10) ++length;
    return length;
}

// --- the cursor's moves

// A way to move the cursor, as the steps it sends and what they cost on the
// line. A step is a sequence with its parameters, or a number of times over
// where it has none; without a sequence, the row's cells `first` to `second`
// written again. Every candidate is priced so, and only the cheapest is sent.
struct Move {
    struct Step {
        const Sequence* sequence;
        int first;  // or the times over, for a sequence without parameters
        int second;
    };
    std::array<Step, 3> steps{};  // the first `count` are the move's
    size_t count = 0;
    long cost = 0;
};
constexpr Move Unpriced{{}, 0, LONG_MAX};

Move sent(const Line& line, const Sequence& sequence, int first = 0, int second = 0) {
    long bytes = sequence.length + (line.lineFeedReturns ? sequence.lineFeeds : 0);
    if (sequence.parameters >= 1) bytes += decimalLength(first);
    if (sequence.parameters >= 2) bytes += decimalLength(second);
    Move move;
    move.steps[0] = {&sequence, sequence.parameters > 0 ? first : 1, second};
    move.count = 1;
    move.cost = bytes;
    return move;
}

Move repeated(const Line& line, const Sequence& sequence, int times) {
    Move move = sent(line, sequence);
    move.steps[0].first = times;
    move.cost *= times;
    return move;
}

// `next` after `move`.
Move operator+(Move move, const Move& next) {
    for (size_t i = 0; i < next.count; ++i) move.steps[move.count++] = next.steps[i];
    move.cost += next.cost;
    return move;
}

// Keeps the cheaper of `best` and the parts one after the other, put
// together only when they win; the first of equals.
template <class... Parts>
void offer(Move& best, const Move& first, const Parts&... rest) {
    if ((first.cost + ... + rest.cost) < best.cost) best = (first + ... + rest);
}

// Forward from column `from` to `col`: CUF, or the cells written again.
Move forward(const Line& line, Stroke& stroke, int from, int col, const Cell* cells) {
    const int n = col - from;
    const Move jump = n == 1 ? sent(line, Cuf1) : sent(line, Cuf, n);
    // Every cell written costs a byte at least.
    if (n >= jump.cost) return jump;
    // The cells are priced as their bytes, written at the end of the stroke and cut off again.
    const size_t at = stroke.bytes.size();
    Stroke again = stroke;
    drawCells(again, cells, from, col);
    Move written;
    written.steps[0] = {nullptr, from, col};
    written.count = 1;
    written.cost = line.cost(std::string_view(stroke.bytes).substr(at));
    stroke.bytes.resize(at);
    return written.cost < jump.cost ? written : jump;
}

// Along the row from the known column `from` to `col`: CR and forward,
// forward, BS, CUB or CHA.
Move along(const Line& line, Stroke& stroke, int from, int col, const Cell* cells) {
    if (from == col) return {};
    Move best = sent(line, Cr);
    if (col > 0) best = best + forward(line, stroke, 0, col, cells);
    if (col > from) offer(best, forward(line, stroke, from, col, cells));
    if (col < from && from - col <= LongestJump) offer(best, repeated(line, Bs, from - col));
    if (col < from) offer(best, sent(line, Cub, from - col));
    offer(best, sent(line, Cha, col + 1));
    return best;
}

// Up or down from row `from` to `row`, in the same column: LF or RI, CUD or
// CUU, or VPA.
Move vertical(const Line& line, int from, int row) {
    if (from == row) return {};
    const int down = row - from;
    const int rows = std::abs(down);
    Move best = Unpriced;
    // LF keeps the column only where the tty adds no CR.
    if ((down < 0 || !line.lineFeedReturns) && rows <= LongestJump)
        offer(best, repeated(line, down > 0 ? Lf : Ri, rows));
    offer(best, sent(line, down > 0 ? Cud : Cuu, rows));
    offer(best, sent(line, Vpa, row + 1));
    return best;
}

void send(Stroke& stroke, const Move& move, const Cell* cells) {
    for (size_t i = 0; i < move.count; ++i) {
        const Move::Step& step = move.steps[i];
        if (step.sequence == nullptr)
            drawCells(stroke, cells, step.first, step.second);
        else if (step.sequence->parameters > 0)
            put(stroke.bytes, *step.sequence, step.first, step.second);
        else
            for (int n = 0; n < step.first; ++n) stroke.bytes.append(step.sequence->parts[0]);
    }
}

// --- renditions

void defaultRendition(Stroke& stroke) {
    if (stroke.pen.attribute == DefaultAttribute) return;
    put(stroke.bytes, Sgr0);
    stroke.pen.attribute = DefaultAttribute;
}

// Attribute 7 is the default rendition; any other gets its colours set
// explicitly, so that it looks the same whatever the terminal's defaults are.
void setAttribute(Stroke& stroke, uint16_t attribute) {
    std::string& bytes = stroke.bytes;
    attribute &= 0xFF;
    const int now = stroke.pen.attribute;
    if (attribute == now) return;
    if (attribute == DefaultAttribute) {
        defaultRendition(stroke);
        return;
    }
    // Console colour bits are blue 1, green 2, red 4; ANSI counts red 1, green 2, blue 4.
    auto ansi = [](int bits) { return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2); };
    // Nothing in all five terminals turns bold or blink off alone: start again from the default.
    bool reset =
        now == UnknownRendition ||
        (now != DefaultAttribute && (((now & 0x08) && !(attribute & 0x08)) || ((now & 0x80) && !(attribute & 0x80))));
    if (reset) put(bytes, Sgr0);
    bool fromDefault = reset || now == DefaultAttribute;
    if (fromDefault || (now & 0x07) != (attribute & 0x07)) put(bytes, Foreground, ansi(attribute & 0x07));
    if (fromDefault || (now & 0x70) != (attribute & 0x70)) put(bytes, Background, ansi((attribute >> 4) & 0x07));
    if ((attribute & 0x08) && (fromDefault || !(now & 0x08))) put(bytes, Bold);
    if ((attribute & 0x80) && (fromDefault || !(now & 0x80))) put(bytes, Blink);
    stroke.pen.attribute = attribute;
}

}  // namespace

void moveTo(const Line& line, Stroke& stroke, int row, int col, const Cell* cells) {
    const Pen pen = stroke.pen;
    if (pen.row == row && pen.colKnown && pen.col == col) return;
    Move best = row == 0 && col == 0 ? sent(line, Home) : sent(line, Cup, row + 1, col + 1);
    // Along the row from column 0, where new lines and CR leave the cursor.
    Move fromHome = Unpriced;
    auto home = [&]() -> const Move& {
        if (fromHome.cost == LONG_MAX) fromHome = along(line, stroke, 0, col, cells);
        return fromHome;
    };
    if (row > pen.row && row - pen.row <= LongestJump) {
        // New lines: CR LF, or LF alone where the tty adds the CR; then along the row.
        const Move lines = repeated(line, Lf, row - pen.row);
        if (line.lineFeedReturns)
            offer(best, lines, home());
        else
            offer(best, sent(line, Cr), lines, home());
    }
    const Move upOrDown = vertical(line, pen.row, row);
    if (pen.colKnown) {
        offer(best, upOrDown, along(line, stroke, pen.col, col, cells));
    } else {
        // The column is made known first: CR, or CHA to the column itself.
        offer(best, sent(line, Cr), upOrDown, home());
        offer(best, sent(line, Cha, col + 1), upOrDown);
    }
    send(stroke, best, cells);
    stroke.pen.row = row;
    stroke.pen.col = col;
    stroke.pen.colKnown = true;
}

void drawCells(Stroke& stroke, const Cell* cells, int from, int to) {
    for (int x = from; x < to; ++x) {
        setAttribute(stroke, cells[x].attribute);
        // Printable ASCII is its own glyph, and most of what a frame writes.
        const uint8_t ch = cells[x].ch;
        if (ch >= 0x20 && ch < 0x7F)
            stroke.bytes.push_back(char(ch));
        else
            stroke.bytes.append(cells::glyphUtf8(ch));
    }
    stroke.pen.col = to;
}

// --- erases and shifts

void eraseLine(Stroke& stroke) {
    defaultRendition(stroke);
    put(stroke.bytes, El);
}

void eraseBelow(Stroke& stroke) {
    defaultRendition(stroke);
    put(stroke.bytes, Ed);
}

void deleteCells(Stroke& stroke, int count) {
    defaultRendition(stroke);
    if (count == 1)
        put(stroke.bytes, Dch1);
    else
        put(stroke.bytes, Dch, count);
}

void insertBlanks(Stroke& stroke, int count) {
    defaultRendition(stroke);
    put(stroke.bytes, Ich, count);
}

void eraseAll(Stroke& stroke) {
    stroke.pen = {0, 0, true, UnknownRendition};
    defaultRendition(stroke);
    put(stroke.bytes, Home);
    put(stroke.bytes, Ed);
}

void cursorVisible(std::string& bytes, bool visible) { put(bytes, visible ? ShowCursor : HideCursor); }

}  // namespace output

std::span<const EscapeSequence> escapeSequences() { return output::everySequence; }

void renderRelease(const TerminalView& view, std::string& out) {
    using namespace output;
    Stroke release{out, {0, 0, true, UnknownRendition}};
    defaultRendition(release);
    put(release.bytes, ShowCursor);
    const int height = view.shown.height;
    if (view.lastUsedRow + 1 < height) {
        put(release.bytes, Cup, view.lastUsedRow + 2, 1);
    } else {
        // The last row is in use: a new line scrolls the screen up by one.
        put(release.bytes, Cup, height, 1);
        put(release.bytes, Cr);
        put(release.bytes, Lf);
    }
}

}  // namespace quellivax::platform::vt
