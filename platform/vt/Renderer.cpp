// The renderer: for each frame the cheapest stream its sequences can express.
// Every way to move the cursor and to bring a row up to date is built as the
// bytes it sends, and the cheapest is kept.
#include "platform/vt/Renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cells/Cp437.h"

namespace quellivax::platform::vt {

using cells::contentBound;
using cells::DefaultAttribute;
using cells::glyphUtf8;
using cells::Grid;
using cells::resizeGrid;

namespace {

// One escape sequence the renderer sends: as listed, and its bytes cut at
// compile time where the decimal parameters go, so that sending one parses
// nothing.
struct Sequence {
    EscapeSequence listed;
    std::string_view parts[3]{};  // the bytes before, between and after the parameters
    int parameters = 0;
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

// Deletes and inserts of more cells than this are not looked for: the game's
// rows shift by one cell, an editor's by a few; and no more than this many
// amounts are tried each way.
constexpr int MaxShift = 8;
constexpr int MaxShiftCandidates = 3;
// A run of one-byte steps (LF, RI, BS, cells written again) longer than the
// longest jump (CUP to a row and a column of five digits each) never wins.
constexpr int LongestJump = 14;

constexpr Cell BlankCell{' ', DefaultAttribute};
// The rendition of a terminal that nothing is known of.
constexpr uint16_t UnknownRendition = 0xFFFF;

// The bytes of a cursor move, kept on the stack. No move longer than this
// is ever the cheapest (every choice has a short candidate on offer: CUP,
// CUF, CHA or VPA, at most 12 bytes), so a candidate that does not fit is
// marked too long and loses to every other instead of growing.
class MoveBytes {
public:
    // Two moves one after the other, as a delete's column is chosen by, fit.
    static constexpr size_t Capacity = 32;

    void append(std::string_view text) {
        if (text.size() > Capacity - size_) {
            tooLong_ = true;
            return;
        }
        std::memcpy(bytes_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    void push_back(char byte) {
        if (size_ == Capacity) {
            tooLong_ = true;
            return;
        }
        bytes_[size_++] = byte;
    }
    void append(const MoveBytes& more) {
        if (more.tooLong_) tooLong_ = true;
        append(more.view());
    }
    std::string_view view() const { return {bytes_, size_}; }
    bool tooLong() const { return tooLong_; }

private:
    char bytes_[Capacity];  // the first size_ are the move's
    size_t size_ = 0;
    bool tooLong_ = false;
};

// Appends `sequence` with its parameters in decimal, to a std::string or to
// MoveBytes.
template <class Bytes>
void appendDecimal(Bytes& bytes, int value) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes.append(std::string_view(digits, size_t(end - digits)));
}

template <class Bytes>
void put(Bytes& bytes, const Sequence& sequence, int first = 0, int second = 0) {
    bytes.append(sequence.parts[0]);
    if (sequence.parameters == 0) return;
    appendDecimal(bytes, first);
    bytes.append(sequence.parts[1]);
    if (sequence.parameters == 1) return;
    appendDecimal(bytes, second);
    bytes.append(sequence.parts[2]);
}

template <class Bytes>
void putRepeated(Bytes& bytes, const Sequence& sequence, int count) {
    for (int i = 0; i < count; ++i) bytes.append(sequence.parts[0]);
}

// How a cell looks: bytes 0 and 32 both show as a blank and every other byte
// has a glyph of its own, so cells compare without the glyph table.
uint16_t looks(const Cell& cell) {
    return uint16_t(((cell.attribute & 0xFF) << 8) | (cell.ch == 0 ? uint8_t(' ') : cell.ch));
}
bool same(const Cell& a, const Cell& b) { return looks(a) == looks(b); }
bool isBlank(const Cell& cell) { return looks(cell) == looks(BlankCell); }

// What the terminal's cursor and rendition are once the bytes so far have
// reached it. Writing the last column leaves the cursor on that row (all
// five terminals have am and xenl) but in a column they do not agree on, so
// only an absolute column (CR, CHA, CUP) may follow.
struct Pen {
    int row = 0;
    int col = 0;
    bool colKnown = true;
    uint16_t attribute = DefaultAttribute;
};

// A cursor move: its bytes and the pen they leave.
struct Move {
    MoveBytes bytes;
    Pen pen;
};

// Bytes for the terminal, appended to a string that the caller keeps, and
// the pen they leave.
struct Stroke {
    std::string& bytes;
    Pen pen;
};

// Appends `next`, which starts where the first leaves the pen.
void append(Move& move, const Move& next) {
    move.bytes.append(next.bytes);
    move.pen = next.pen;
}
void append(Stroke& stroke, const Move& next) {
    stroke.bytes.append(next.bytes.view());
    stroke.pen = next.pen;
}

Move operator+(Move first, const Move& next) {
    append(first, next);
    return first;
}

// The move `sequence` makes, to `pen`.
Move sent(const Sequence& sequence, const Pen& pen, int first = 0, int second = 0) {
    Move move{{}, pen};
    put(move.bytes, sequence, first, second);
    return move;
}
Move sentRepeated(const Sequence& sequence, int count, const Pen& pen) {
    Move move{{}, pen};
    putRepeated(move.bytes, sequence, count);
    return move;
}

// The length of `value` in decimal.
long decimalLength(int value) {
    long length = value < 0 ? 2 : 1;
    for (unsigned rest = value < 0 ? 0U - unsigned(value) : unsigned(value); rest >= 10; rest /= 10) ++length;
    return length;
}

// The terminal's line: the tty turns LF into CR LF (ONLCR) or leaves it alone.
struct Line {
    bool lineFeedReturns = false;

    // The bytes that reach the terminal, an LF that the tty makes CR LF two.
    long cost(std::string_view bytes) const {
        return long(bytes.size()) + (lineFeedReturns ? long(std::count(bytes.begin(), bytes.end(), '\n')) : 0);
    }
    long cost(const MoveBytes& bytes) const { return bytes.tooLong() ? LONG_MAX : cost(bytes.view()); }
    // The same of `sequence` with its parameters, worked out without its bytes.
    long cost(const Sequence& sequence, int first = 0, int second = 0) const {
        long bytes = long(sequence.parts[0].size() + sequence.parts[1].size() + sequence.parts[2].size());
        if (sequence.parameters >= 1) bytes += decimalLength(first);
        if (sequence.parameters >= 2) bytes += decimalLength(second);
        return bytes + (lineFeedReturns ? sequence.lineFeeds : 0);
    }
};

// Keeps the cheapest of the candidates offered; the first of equals. A
// candidate comes with its bytes made, or as a number and its cost, to be
// made by the caller only if it is chosen.
class Cheapest {
public:
    static constexpr int Made = -1;

    explicit Cheapest(const Line& line) : line_(line) {}
    void offer(const Move& move) {
        if (!cheaper(line_.cost(move.bytes))) return;
        made_ = move;
        chosen_ = Made;
    }
    void offer(int candidate, long cost) {
        if (cheaper(cost)) chosen_ = candidate;
    }
    // The candidate's number, or Made for the one in made().
    int chosen() const { return chosen_; }
    const Move& made() const { return made_; }

private:
    bool cheaper(long cost) {
        if (offered_ && cost >= cost_) return false;
        cost_ = cost;
        offered_ = true;
        return true;
    }

    const Line& line_;
    Move made_;
    int chosen_ = Made;
    long cost_ = 0;
    bool offered_ = false;
};

// --- renditions and cells, on a Move or a Stroke

template <class Bytes>
void defaultRendition(Bytes& bytes, Pen& pen) {
    if (pen.attribute == DefaultAttribute) return;
    put(bytes, Sgr0);
    pen.attribute = DefaultAttribute;
}

// Attribute 7 is the default rendition; any other gets its colours set
// explicitly, so that it looks the same whatever the terminal's defaults are.
template <class Bytes>
void setAttribute(Bytes& bytes, Pen& pen, uint16_t attribute) {
    attribute &= 0xFF;
    const int now = pen.attribute;
    if (attribute == now) return;
    if (attribute == DefaultAttribute) {
        defaultRendition(bytes, pen);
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
    pen.attribute = attribute;
}

// Writes cells `from` to `to` of a row at the pen, which follows them.
template <class Bytes>
void drawCells(Bytes& bytes, Pen& pen, const Cell* cells, int from, int to) {
    for (int x = from; x < to; ++x) {
        setAttribute(bytes, pen, cells[x].attribute);
        // Printable ASCII is its own glyph, and most of what a frame writes.
        const uint8_t ch = cells[x].ch;
        if (ch >= 0x20 && ch < 0x7F)
            bytes.push_back(char(ch));
        else
            bytes.append(glyphUtf8(ch));
    }
    pen.col = to;
}

// --- cursor moves: each returns the cheapest of its candidates. `cells` is
// what the row the cursor goes to shows once the frame is done, for writing
// cells again where that is the cheapest way forward.

Pen at(Pen pen, int row, int col) {
    pen.row = row;
    pen.col = col;
    pen.colKnown = true;
    return pen;
}

// Forward along the row from a known column.
Move forward(const Line& line, const Pen& pen, int col, const Cell* cells) {
    const int n = col - pen.col;
    const long jump = n == 1 ? line.cost(Cuf1) : line.cost(Cuf, n);
    if (n <= LongestJump) {
        Move again{{}, pen};
        drawCells(again.bytes, again.pen, cells, pen.col, col);
        if (line.cost(again.bytes) < jump) return again;
    }
    return n == 1 ? sent(Cuf1, at(pen, pen.row, col)) : sent(Cuf, at(pen, pen.row, col), n);
}

// To `col` on the pen's row.
Move horizontal(const Line& line, const Pen& pen, int col, const Cell* cells) {
    if (pen.colKnown && pen.col == col) return {{}, pen};
    const Pen there = at(pen, pen.row, col);
    enum { Back, BackJump, Absolute };
    Cheapest best(line);
    const Move home = sent(Cr, at(pen, pen.row, 0));
    best.offer(col > 0 ? home + forward(line, home.pen, col, cells) : home);
    if (pen.colKnown && col > pen.col) best.offer(forward(line, pen, col, cells));
    const int back = pen.col - col;
    if (pen.colKnown && col < pen.col) {
        if (back <= LongestJump) best.offer(Back, back * line.cost(Bs));
        best.offer(BackJump, line.cost(Cub, back));
    }
    best.offer(Absolute, line.cost(Cha, col + 1));
    switch (best.chosen()) {
        case Back:
            return sentRepeated(Bs, back, there);
        case BackJump:
            return sent(Cub, there, back);
        case Absolute:
            return sent(Cha, there, col + 1);
        default:
            return best.made();
    }
}

// Up or down in the same column, which must be known.
Move vertical(const Line& line, const Pen& pen, int row) {
    if (pen.row == row) return {{}, pen};
    const Pen there = at(pen, row, pen.col);
    const int down = row - pen.row;
    const int rows = std::abs(down);
    const Sequence& step = down > 0 ? Lf : Ri;
    const Sequence& jump = down > 0 ? Cud : Cuu;
    enum { Steps, Jump, Absolute };
    Cheapest best(line);
    // LF keeps the column only where the tty adds no CR.
    if ((down < 0 || !line.lineFeedReturns) && rows <= LongestJump) best.offer(Steps, rows * line.cost(step));
    best.offer(Jump, line.cost(jump, rows));
    best.offer(Absolute, line.cost(Vpa, row + 1));
    switch (best.chosen()) {
        case Steps:
            return sentRepeated(step, rows, there);
        case Jump:
            return sent(jump, there, rows);
        default:
            return sent(Vpa, there, row + 1);
    }
}

// To (row, col): CUP straight there, new lines and along the row, or up or
// down and then along; from an unknown column, CR or CHA first.
Move moveTo(const Line& line, const Pen& pen, int row, int col, const Cell* cells) {
    if (pen.row == row && pen.colKnown && pen.col == col) return {{}, pen};
    enum { Absolute };
    const bool topLeft = row == 0 && col == 0;
    Cheapest best(line);
    best.offer(Absolute, topLeft ? line.cost(Home) : line.cost(Cup, row + 1, col + 1));
    if (row > pen.row && row - pen.row <= LongestJump) {
        // New lines: CR LF, or LF alone where the tty adds the CR; then along the row.
        Move lines{{}, at(pen, row, 0)};
        if (!line.lineFeedReturns) put(lines.bytes, Cr);
        putRepeated(lines.bytes, Lf, row - pen.row);
        best.offer(lines + horizontal(line, lines.pen, col, cells));
    }
    if (pen.colKnown) {
        const Move upOrDown = vertical(line, pen, row);
        best.offer(upOrDown + horizontal(line, upOrDown.pen, col, cells));
    } else {
        // The column is made known first: CR, or CHA to the column itself.
        const Move home = sent(Cr, at(pen, pen.row, 0));
        const Move upOrDown = home + vertical(line, home.pen, row);
        best.offer(upOrDown + horizontal(line, upOrDown.pen, col, cells));
        const Move column = sent(Cha, at(pen, pen.row, col), col + 1);
        best.offer(column + vertical(line, column.pen, row));
    }
    if (best.chosen() == Absolute)
        return topLeft ? sent(Home, at(pen, row, col)) : sent(Cup, at(pen, row, col), row + 1, col + 1);
    return best.made();
}

// The moves of one frame, each worked out once: the ways of drawing a row
// ask for the same moves again and again. Within a frame the row a move goes
// to says what that row shows, so the cells are no part of what is looked up.
class FrameMoves {
public:
    explicit FrameMoves(const Line& onLine) : line(onLine) {}

    Move to(const Pen& pen, int row, int col, const Cell* cells) {
        const Key key{pen.row, pen.col, row, col, pen.attribute, pen.colKnown};
        Entry& entry = entries_[key.slot()];
        if (!entry.used || !(entry.key == key)) entry = {true, key, moveTo(line, pen, row, col, cells)};
        return entry.move;
    }

    const Line& line;

private:
    struct Key {
        int penRow, penCol, row, col;
        uint16_t attribute;
        bool colKnown;

        bool operator==(const Key&) const = default;
        size_t slot() const {
            const unsigned mixed = unsigned(penRow) * 31U + unsigned(penCol) * 7U + unsigned(row) * 131U +
                                   unsigned(col) * 17U + unsigned(attribute) * 3U + (colKnown ? 1U : 0U);
            return mixed % Slots;
        }
    };
    struct Entry {
        bool used = false;
        Key key{};
        Move move;
    };
    static constexpr size_t Slots = 64;
    std::array<Entry, Slots> entries_{};
};

// --- rows

struct Run {
    int from;
    int to;
};

// One way to bring a row up to date: an optional shift of its cells (delete
// or insert), the runs of cells written after it, and an optional erase from
// a column to the end of the line or of the screen. The runs of all the
// ways of a row are kept one after the other in one list, so that trying a
// way allocates nothing.
struct RowWork {
    enum class Shift : uint8_t { None, Delete, Insert };
    enum class Erase : uint8_t { None, Line, Below };
    Shift shift = Shift::None;
    int shiftFrom = 0;  // a delete sent anywhere from shiftFrom to shiftAt leaves the same row
    int shiftAt = 0;
    int shiftBy = 0;
    Erase erase = Erase::None;
    int eraseAt = 0;
    size_t runsFrom = 0;  // its runs in the row's list of runs
    size_t runsTo = 0;
};

// A row as it should be (`want`) and as the terminal shows it (`have`), each
// nothing but default blanks from the end of its content on: the cells past
// both ends are never looked at.
struct RowPair {
    const Cell* want;
    const Cell* have;
    int width;
    int wantEnd;
    int haveEnd;

    const Cell& shown(int x) const { return x < haveEnd ? have[x] : BlankCell; }
    // What the row shows at x once the work's shift is done.
    const Cell& afterShift(const RowWork& work, int x) const {
        if (work.shift == RowWork::Shift::None || x < work.shiftAt) return shown(x);
        if (work.shift == RowWork::Shift::Delete) return shown(x + work.shiftBy);
        return x < work.shiftAt + work.shiftBy ? BlankCell : shown(x - work.shiftBy);
    }
    bool changed(const RowWork& work, int x) const { return !same(want[x], afterShift(work, x)); }
    // Past this column the work leaves nothing to change.
    int extent(const RowWork& work) const {
        int shownEnd = work.shift == RowWork::Shift::Insert ? haveEnd + work.shiftBy : haveEnd;
        return std::min(std::max(wantEnd, shownEnd), width);
    }
};

// The runs of changed cells before `limit`; the cursor's way from one run
// to the next decides whether the cells between are written again.
void planRuns(RowWork& work, const RowPair& row, int limit, std::vector<Run>& runs) {
    work.runsFrom = runs.size();
    limit = std::min(limit, row.extent(work));
    for (int x = 0; x < limit;) {
        if (!row.changed(work, x)) {
            ++x;
            continue;
        }
        int end = x + 1;
        while (end < limit && row.changed(work, end)) ++end;
        runs.push_back({x, end});
        x = end;
    }
    work.runsTo = runs.size();
}

// The first changed cell at or after `from`, or -1.
int firstChange(const RowWork& work, const RowPair& row, int from) {
    for (int x = from; x < row.extent(work); ++x)
        if (row.changed(work, x)) return x;
    return -1;
}

// Adds `work` as it is and, where the row's blank end holds changes, with an
// erase to the end of the line instead of writing them.
void addWithErase(std::vector<RowWork>& plans, std::vector<Run>& runs, RowWork work, const RowPair& row) {
    work.erase = RowWork::Erase::None;
    planRuns(work, row, row.width, runs);
    plans.push_back(work);
    int at = firstChange(work, row, row.wantEnd);
    if (at < 0) return;
    work.erase = RowWork::Erase::Line;
    work.eraseAt = at;
    planRuns(work, row, at, runs);
    plans.push_back(work);
}

// The ways to bring a changed row up to date: changed runs, with and without
// an erase of the tail, and after a delete or insert of a few cells where the
// row's content moved from the first change on.
void changedRowPlans(std::vector<RowWork>& plans, std::vector<Run>& runs, const RowPair& row) {
    const Cell* want = row.want;
    int first = 0;
    while (same(want[first], row.shown(first))) ++first;
    addWithErase(plans, runs, RowWork{}, row);
    // The content moved left by k: what the row wants at `first` stands k cells
    // further right (two cells must agree, so that a lone blank is no reason).
    auto agrees = [&](auto moved, auto stays, int k) {
        return same(moved(first + k), stays(first)) &&
               (first + k + 1 >= row.width || same(moved(first + k + 1), stays(first + 1)));
    };
    auto wanted = [&](int x) -> const Cell& { return want[x]; };
    auto shown = [&](int x) -> const Cell& { return row.shown(x); };
    const int limit = std::min(MaxShift, row.width - 1 - first);
    for (int k = 1, found = 0; k <= limit && found < MaxShiftCandidates; ++k) {
        if (!agrees(shown, wanted, k)) continue;
        RowWork work;
        work.shift = RowWork::Shift::Delete;
        work.shiftAt = first;
        work.shiftBy = k;
        // Deleting anywhere in a stretch that repeats itself k cells on gives the same row.
        work.shiftFrom = first;
        while (work.shiftFrom > 0 && same(shown(work.shiftFrom - 1), shown(work.shiftFrom - 1 + k))) --work.shiftFrom;
        addWithErase(plans, runs, work, row);
        ++found;
    }
    // The content moved right by k: what the row shows at `first` is wanted k
    // cells on. Where it shows nothing from `first` on, blanks inserted there
    // change nothing and only add their bytes to the plain runs: never cheaper.
    if (row.haveEnd <= first) return;
    for (int k = 1, found = 0; k <= limit && found < MaxShiftCandidates; ++k) {
        if (!agrees(wanted, shown, k)) continue;
        RowWork work;
        work.shift = RowWork::Shift::Insert;
        work.shiftFrom = work.shiftAt = first;
        work.shiftBy = k;
        addWithErase(plans, runs, work, row);
        ++found;
    }
}

// The row written up to its first change in the blank end, then an erase to
// the end of the screen there; none where the row is full to the last column.
bool eraseBelowPlan(RowWork& work, const RowPair& row, bool equal, std::vector<Run>& runs) {
    int at = equal ? -1 : firstChange(work, row, row.wantEnd);
    if (at < 0) at = row.wantEnd;
    if (at >= row.width) return false;
    work.erase = RowWork::Erase::Below;
    work.eraseAt = at;
    if (!equal) planRuns(work, row, at, runs);
    return true;
}

// The column where a delete that may go anywhere from shiftFrom to shiftAt
// is cheapest to reach, counting the way on to the next step of the row.
int deleteColumn(FrameMoves& moves, const Pen& pen, int y, const RowWork& work, const std::vector<Run>& runs,
                 const Cell* want) {
    int next = work.erase != RowWork::Erase::None ? work.eraseAt : -1;
    if (work.runsTo > work.runsFrom) next = runs[work.runsFrom].from;
    int candidates[3] = {work.shiftFrom, work.shiftAt, work.shiftAt};
    if (pen.row == y && pen.colKnown) candidates[2] = std::clamp(pen.col, work.shiftFrom, work.shiftAt);
    int best = work.shiftAt;
    long bestCost = LONG_MAX;
    for (int column : candidates) {
        Move there = moves.to(pen, y, column, want);
        if (next >= 0) append(there, moves.to(there.pen, y, next, want));
        if (moves.line.cost(there.bytes) < bestCost) {
            best = column;
            bestCost = moves.line.cost(there.bytes);
        }
    }
    return best;
}

// Appends the bytes of `work` for row y.
void drawRow(FrameMoves& moves, Stroke& stroke, int y, const RowWork& work, const std::vector<Run>& runs,
             const Cell* want, int width) {
    if (work.shift != RowWork::Shift::None) {
        int column =
            work.shift == RowWork::Shift::Delete ? deleteColumn(moves, stroke.pen, y, work, runs, want) : work.shiftAt;
        append(stroke, moves.to(stroke.pen, y, column, want));
        // The blanks coming in take the current background on some terminals.
        defaultRendition(stroke.bytes, stroke.pen);
        if (work.shift == RowWork::Shift::Insert)
            put(stroke.bytes, Ich, work.shiftBy);
        else if (work.shiftBy == 1)
            put(stroke.bytes, Dch1);
        else
            put(stroke.bytes, Dch, work.shiftBy);
    }
    for (size_t r = work.runsFrom; r < work.runsTo; ++r) {
        const Run& run = runs[r];
        append(stroke, moves.to(stroke.pen, y, run.from, want));
        drawCells(stroke.bytes, stroke.pen, want, run.from, run.to);
        if (run.to == width) {
            stroke.pen.col = width - 1;
            stroke.pen.colKnown = false;
        }
    }
    if (work.erase != RowWork::Erase::None) {
        append(stroke, moves.to(stroke.pen, y, work.eraseAt, want));
        // Erased cells take the current background on some terminals.
        defaultRendition(stroke.bytes, stroke.pen);
        put(stroke.bytes, work.erase == RowWork::Erase::Line ? El : Ed);
    }
}

// --- frames

// A frame is planned over the rows of the changed span with two running
// states: rows drawn over what the terminal shows (Shown), and rows drawn
// after an erase to the end of the screen (Erased), where every row starts
// blank. Each keeps its cheapest way so far; the cheaper at the end is sent.
enum State { Shown, Erased };

// The cheapest way found to a state: what it cost and where it left the pen.
struct Path {
    bool reached = false;
    long cost = 0;
    Pen pen;
};

// How a row was drawn on the cheapest way to a state: its bytes are `size`
// bytes from `at` of the frame's drafts.
struct RowStep {
    int from = Shown;  // the state the row was entered in
    size_t at = 0;
    size_t size = 0;
};

// Appends the bytes that bring the rows `first` on of the terminal from
// `view` to `target` (`wantEnds` says where each of them ends), then the
// cursor to (cursorRow, cursorCol), starting from the frame's pen.
void planFrame(const Line& line, const Grid& target, const TerminalView& view, const std::vector<int>& wantEnds,
               int first, Stroke& frame, bool mayEraseBelow, int cursorRow, int cursorCol) {
    const int width = target.width;
    const size_t rows = wantEnds.size();
    std::vector<std::array<RowStep, 2>> steps(rows);
    // Every way a row was drawn, one after the other: a way that costs more
    // than the one kept is cut off again at once.
    std::string drafts;
    FrameMoves moves(line);
    // The ways to draw the row at hand and their runs, kept for their room.
    std::vector<RowWork> plans;
    std::vector<Run> runs;
    Path paths[2];
    paths[Shown] = {true, 0, frame.pen};
    for (size_t i = 0; i < rows; ++i) {
        const int y = first + int(i);
        const Cell* want = &target.cells[size_t(y) * size_t(width)];
        const RowPair row{want, &view.shown.cells[size_t(y) * size_t(width)], width, wantEnds[i],
                          contentBound(view.shown, y)};
        // Past the farther of the two ends both rows are blank.
        bool equal = true;
        for (int x = 0; x < std::max(row.wantEnd, row.haveEnd) && equal; ++x) equal = same(want[x], row.shown(x));
        plans.clear();
        runs.clear();
        if (!equal) changedRowPlans(plans, runs, row);
        std::optional<RowWork> below, fromBlank;
        if (mayEraseBelow) {
            RowWork work;
            if (eraseBelowPlan(work, row, equal, runs)) below = work;
        }
        if (paths[Erased].reached) {
            // After the erase the row shows nothing.
            RowPair blank = row;
            blank.haveEnd = 0;
            fromBlank.emplace();
            planRuns(*fromBlank, blank, row.wantEnd, runs);
        }

        Path next[2];
        auto consider = [&](int from, int to, const RowWork* work) {
            if (!paths[from].reached) return;
            const size_t at = drafts.size();
            Stroke stroke{drafts, paths[from].pen};
            if (work != nullptr) drawRow(moves, stroke, y, *work, runs, want, width);
            const long cost = paths[from].cost + line.cost(std::string_view(drafts).substr(at));
            if (next[to].reached && cost >= next[to].cost) {
                drafts.resize(at);
                return;
            }
            next[to] = {true, cost, stroke.pen};
            steps[i][size_t(to)] = {from, at, drafts.size() - at};
        };
        if (equal) consider(Shown, Shown, nullptr);
        for (const RowWork& work : plans) consider(Shown, Shown, &work);
        if (below) consider(Shown, Erased, &*below);
        if (fromBlank) consider(Erased, Erased, &*fromBlank);
        paths[Shown] = next[Shown];
        paths[Erased] = next[Erased];
    }

    // The cursor's place ends the frame; the state that reaches it cheaper wins.
    const Cell* cursorCells = &target.cells[size_t(cursorRow) * size_t(width)];
    int state = Shown;
    Move end;
    long best = LONG_MAX;
    for (int s : {Shown, Erased}) {
        if (!paths[s].reached) continue;
        Move cursor = moves.to(paths[s].pen, cursorRow, cursorCol, cursorCells);
        const long cost = paths[s].cost + line.cost(cursor.bytes);
        if (cost >= best) continue;
        best = cost;
        state = s;
        end = cursor;
    }
    std::vector<const RowStep*> chosen(rows);
    for (size_t i = rows; i-- > 0;) {
        chosen[i] = &steps[i][size_t(state)];
        state = chosen[i]->from;
    }
    for (const RowStep* step : chosen) frame.bytes.append(drafts, step->at, step->size);
    append(frame, end);
}

// After a frame has set the content ends of rows `first` to `last`: the
// last used row is below them as before, or among them, or above them.
void updateLastUsedRow(TerminalView& view, int first, int last) {
    const std::vector<int>& ends = view.shown.contentEnds;
    if (view.lastUsedRow > last) return;
    int y = last;
    while (y >= first && ends[size_t(y)] == 0) --y;
    if (y < first) {
        y = std::min(view.lastUsedRow, first - 1);
        while (y >= 0 && ends[size_t(y)] == 0) --y;
    }
    view.lastUsedRow = y;
}

}  // namespace

std::span<const EscapeSequence> escapeSequences() { return everySequence; }

void renderFrame(const Grid& target, TerminalView& view, std::string& out) {
    const int width = target.width;
    const int height = target.height;
    const Line line{view.lineFeedReturns};
    Stroke frame{out, {view.shown.cursor.y, view.shown.cursor.x, true, view.attribute}};
    // A view of another size says nothing of what the terminal shows now.
    const bool known = view.valid && view.shown.width == width && view.shown.height == height;
    int first = std::max(target.changedFirst, 0);
    int last = std::min(target.changedLast, height - 1);
    if (!known) {
        // Nothing known: the default rendition and a blank screen to draw on.
        frame.pen = {0, 0, true, UnknownRendition};
        defaultRendition(frame.bytes, frame.pen);
        put(frame.bytes, Home);
        put(frame.bytes, Ed);
        resizeGrid(view.shown, width, height);
        view.shown.contentEnds.assign(size_t(height), 0);
        view.lastUsedRow = -1;
        first = 0;
        last = height - 1;
    }

    if (width > 0 && height > 0) {
        // Where the target's rows of the span end: before the bound the grid
        // keeps for each.
        std::vector<int> wantEnds;
        for (int y = first; y <= last; ++y) {
            const Cell* row = &target.cells[size_t(y) * size_t(width)];
            int end = std::min(contentBound(target, y), width);
            while (end > 0 && isBlank(row[end - 1])) --end;
            wantEnds.push_back(end);
        }
        // An erase to the end of the screen must not wipe rows below the span.
        const bool mayEraseBelow = view.lastUsedRow <= last;
        const int cursorRow = std::clamp<int>(target.cursor.y, 0, height - 1);
        const int cursorCol = std::clamp<int>(target.cursor.x, 0, width - 1);
        planFrame(line, target, view, wantEnds, first, frame, mayEraseBelow, cursorRow, cursorCol);
        // The terminal shows the span as the target has it now.
        for (int y = first; y <= last; ++y) {
            const size_t i = size_t(y - first);
            const auto row = target.cells.begin() + ptrdiff_t(y) * width;
            std::copy(row, row + std::max(wantEnds[i], contentBound(view.shown, y)),
                      view.shown.cells.begin() + ptrdiff_t(y) * width);
            view.shown.contentEnds[size_t(y)] = wantEnds[i];
        }
        updateLastUsedRow(view, first, last);
        view.shown.cursor = {int16_t(cursorCol), int16_t(cursorRow)};
    }
    if (!known || view.shown.cursorVisible != target.cursorVisible)
        put(frame.bytes, target.cursorVisible ? ShowCursor : HideCursor);
    view.shown.cursorVisible = target.cursorVisible;
    view.attribute = frame.pen.attribute;
    view.valid = true;
}

void renderRelease(const TerminalView& view, std::string& out) {
    Stroke release{out, {0, 0, true, UnknownRendition}};
    defaultRendition(release.bytes, release.pen);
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

bool shownBy(const cells::GridScreen& screen, const TerminalView& view) {
    return view.valid && screen.shownBy(view.shown);
}

void renderFrame(cells::GridScreen& screen, TerminalView& view, std::string& out) {
    if (shownBy(screen, view)) return;
    renderFrame(screen.nextFrame(), view, out);
    screen.frameShown();
}

}  // namespace quellivax::platform::vt
