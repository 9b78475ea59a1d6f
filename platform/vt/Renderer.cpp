// The renderer: for each frame the cheapest stream its sequences can express,
// found by trying every way to move the cursor and to change each row on a
// byte counter, then sending the cheapest.
#include "platform/vt/Renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "platform/vt/Cp437.h"

namespace quellivax::platform::vt {

namespace {

// Every escape sequence the renderer sends, %d a decimal parameter. Each is
// one that the terminfo entries of xterm, screen, tmux, rxvt-unicode and the
// Linux console all give (the vt tests ask tput). Not in all five, so never
// sent: ESC [ 2 J, ESC [ A, ESC [ B, ESC [ D, ESC [ G, ESC [ @ (ICH1), ECH,
// CUP without its column, ESC [ 0 m and bright backgrounds.
constexpr EscapeSequence sequenceTable[] = {
    {"CUP", "\x1b[%d;%dH", "cursor to row ; column, counted from 1"},
    {"HOME", "\x1b[H", "cursor to the top-left cell"},
    {"CR", "\r", "cursor to column 0"},
    {"LF", "\n", "cursor down a row (and to column 0 where the tty adds CR); never on the bottom row, it would scroll"},
    {"BS", "\b", "cursor back a column"},
    {"RI", "\x1bM", "cursor up a row; never on the top row, it would scroll"},
    {"CUF1", "\x1b[C", "cursor forward a column"},
    {"CUF", "\x1b[%dC", "cursor forward n columns"},
    {"CUB", "\x1b[%dD", "cursor back n columns"},
    {"CUU", "\x1b[%dA", "cursor up n rows"},
    {"CUD", "\x1b[%dB", "cursor down n rows"},
    {"CHA", "\x1b[%dG", "cursor to column n, counted from 1"},
    {"VPA", "\x1b[%dd", "cursor to row n, counted from 1"},
    {"EL", "\x1b[K", "erase to the end of the line"},
    {"ED", "\x1b[J", "erase to the end of the screen"},
    {"DCH1", "\x1b[P", "delete the cell at the cursor: the rest of the row moves left, a blank comes in at the end"},
    {"DCH", "\x1b[%dP", "delete n cells"},
    {"ICH", "\x1b[%d@", "insert n blanks at the cursor: the rest of the row moves right, n cells fall off the end"},
    {"SGR0", "\x1b[m", "default rendition"},
    {"BOLD", "\x1b[1m", "bright foreground"},
    {"BLINK", "\x1b[5m", "the attribute's bit 7: blink, shown as a bright background on the Linux console"},
    {"SETAF", "\x1b[3%dm", "foreground colour 0..7"},
    {"SETAB", "\x1b[4%dm", "background colour 0..7"},
    {"CNORM", "\x1b[?25h", "show the cursor (DECTCEM)"},
    {"CIVIS", "\x1b[?25l", "hide the cursor (DECTCEM)"},
};
// The table's rows by name, in its order.
enum class Seq {
    Cup,
    Home,
    Cr,
    Lf,
    Bs,
    Ri,
    Cuf1,
    Cuf,
    Cub,
    Cuu,
    Cud,
    Cha,
    Vpa,
    El,
    Ed,
    Dch1,
    Dch,
    Ich,
    Sgr0,
    Bold,
    Blink,
    Foreground,
    Background,
    ShowCursor,
    HideCursor
};
// Each name's row, keyed by name: a table out of the enum's order fails to compile.
constexpr const char* mnemonicOf(Seq seq) {
    switch (seq) {
        case Seq::Cup:
            return "CUP";
        case Seq::Home:
            return "HOME";
        case Seq::Cr:
            return "CR";
        case Seq::Lf:
            return "LF";
        case Seq::Bs:
            return "BS";
        case Seq::Ri:
            return "RI";
        case Seq::Cuf1:
            return "CUF1";
        case Seq::Cuf:
            return "CUF";
        case Seq::Cub:
            return "CUB";
        case Seq::Cuu:
            return "CUU";
        case Seq::Cud:
            return "CUD";
        case Seq::Cha:
            return "CHA";
        case Seq::Vpa:
            return "VPA";
        case Seq::El:
            return "EL";
        case Seq::Ed:
            return "ED";
        case Seq::Dch1:
            return "DCH1";
        case Seq::Dch:
            return "DCH";
        case Seq::Ich:
            return "ICH";
        case Seq::Sgr0:
            return "SGR0";
        case Seq::Bold:
            return "BOLD";
        case Seq::Blink:
            return "BLINK";
        case Seq::Foreground:
            return "SETAF";
        case Seq::Background:
            return "SETAB";
        case Seq::ShowCursor:
            return "CNORM";
        case Seq::HideCursor:
            return "CIVIS";
    }
    return "";
}
constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr bool tableInEnumOrder() {
    for (size_t i = 0; i < std::size(sequenceTable); ++i)
        if (!sameText(sequenceTable[i].mnemonic, mnemonicOf(Seq(i)))) return false;
    return true;
}
static_assert(std::size(sequenceTable) == size_t(Seq::HideCursor) + 1);
static_assert(tableInEnumOrder());

// Deletes and inserts of more cells than this are not looked for: the game's
// rows shift by one cell, an editor's by a few.
constexpr int MaxShift = 8;
// Shift amounts tried per direction.
constexpr int MaxShiftCandidates = 3;
// Rewriting more unchanged cells than this never beats a jump (at most seven
// bytes on any terminal narrower than 10000 columns).
constexpr int MaxRewrite = 7;

constexpr Cell BlankCell{' ', DefaultAttribute};
// The rendition of a terminal that nothing is known of.
constexpr uint16_t UnknownRendition = 0xFFFF;

int digits(int n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// How a cell looks: bytes 0 and 32 both show as a blank and every other byte
// has a glyph of its own, so cells compare without the glyph table.
uint16_t looks(const Cell& cell) {
    return uint16_t(((cell.attribute & 0xFF) << 8) | (cell.ch == 0 ? uint8_t(' ') : cell.ch));
}
bool same(const Cell& a, const Cell& b) { return looks(a) == looks(b); }
bool isBlank(const Cell& cell) { return looks(cell) == looks(BlankCell); }

int glyphBytes(uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) return 1;
    char32_t glyph = cp437Glyph(byte);
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
}

// The columns up to which a row holds something other than default blanks.
int contentEnd(const Cell* row, int width) {
    int end = width;
    while (end > 0 && isBlank(row[end - 1])) --end;
    return end;
}

// Where a frame's bytes go: appended to `out`, or only counted when `out` is
// null, to weigh one way against another. Counts the bytes that reach the
// terminal, so an LF that the tty turns into CR LF counts two.
struct Sink {
    std::string* out = nullptr;
    long bytes = 0;
    bool lineFeedReturns = false;
    uint16_t attribute = DefaultAttribute;  // the rendition the terminal is in
};

Sink counter(const Sink& sink) {
    Sink trial = sink;
    trial.out = nullptr;
    trial.bytes = 0;
    return trial;
}

void put(Sink& sink, Seq seq, int first = 0, int second = 0) {
    const int parameters[2] = {first, second};
    size_t next = 0;
    for (const char* c = sequenceTable[size_t(seq)].bytes; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            int value = next < std::size(parameters) ? parameters[next++] : 0;
            sink.bytes += digits(value);
            if (sink.out != nullptr) {
                char text[12];
                auto end = std::to_chars(text, text + sizeof text, value).ptr;
                sink.out->append(text, end);
            }
            ++c;
            continue;
        }
        sink.bytes += (*c == '\n' && sink.lineFeedReturns) ? 2 : 1;
        if (sink.out != nullptr) *sink.out += *c;
    }
}

void defaultRendition(Sink& sink) {
    if (sink.attribute == DefaultAttribute) return;
    put(sink, Seq::Sgr0);
    sink.attribute = DefaultAttribute;
}

// Attribute 7 is the default rendition; any other gets its colours set
// explicitly, so that it looks the same whatever the terminal's defaults are.
void setAttribute(Sink& sink, uint16_t attribute) {
    attribute &= 0xFF;
    if (attribute == sink.attribute) return;
    if (attribute == DefaultAttribute) {
        defaultRendition(sink);
        return;
    }
    // Console colour bits are blue 1, green 2, red 4; ANSI counts red 1, green 2, blue 4.
    auto ansi = [](int bits) { return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2); };
    const int now = sink.attribute;
    // Nothing in all five terminals turns bold or blink off alone: start again from the default.
    bool reset =
        now == UnknownRendition ||
        (now != DefaultAttribute && (((now & 0x08) && !(attribute & 0x08)) || ((now & 0x80) && !(attribute & 0x80))));
    if (reset) put(sink, Seq::Sgr0);
    bool fromDefault = reset || now == DefaultAttribute;
    if (fromDefault || (now & 0x07) != (attribute & 0x07)) put(sink, Seq::Foreground, ansi(attribute & 0x07));
    if (fromDefault || (now & 0x70) != (attribute & 0x70)) put(sink, Seq::Background, ansi((attribute >> 4) & 0x07));
    if ((attribute & 0x08) && (fromDefault || !(now & 0x08))) put(sink, Seq::Bold);
    if ((attribute & 0x80) && (fromDefault || !(now & 0x80))) put(sink, Seq::Blink);
    sink.attribute = attribute;
}

void writeCell(Sink& sink, const Cell& cell) {
    setAttribute(sink, cell.attribute);
    sink.bytes += glyphBytes(cell.ch);
    if (sink.out != nullptr) appendGlyphUtf8(*sink.out, cell.ch);
}

// The cursor as the renderer knows it. Writing the last column leaves it on
// that row (all five terminals have am and xenl) but in a column they do not
// agree on, so only an absolute column (CR, CHA, CUP) may follow.
struct Pen {
    int row = 0;
    int col = 0;
    bool colKnown = true;
};

// Tries each of `ways` (0 to count - 1; a way answers false where it does not
// apply) on a byte counter and sends the cheapest; the first of equals wins.
template <typename Way>
void cheapest(Sink& sink, Pen& pen, int count, const Way& way) {
    int best = -1;
    long bestBytes = LONG_MAX;
    for (int i = 0; i < count; ++i) {
        Sink trial = counter(sink);
        Pen moved = pen;
        if (way(i, trial, moved) && trial.bytes < bestBytes) {
            best = i;
            bestBytes = trial.bytes;
        }
    }
    if (best >= 0) way(best, sink, pen);
}

// Forward along the row from a known column: a jump, or the cells between
// written again (`cells` is what the row shows there; null where unknown).
void forward(Sink& sink, Pen& pen, int col, const Cell* cells) {
    const int n = col - pen.col;
    cheapest(sink, pen, 2, [&](int way, Sink& s, Pen& p) {
        if (way == 0) {
            if (n == 1)
                put(s, Seq::Cuf1);
            else
                put(s, Seq::Cuf, n);
        } else {
            if (cells == nullptr || n > MaxRewrite) return false;
            for (int x = p.col; x < col; ++x) writeCell(s, cells[x]);
        }
        p.col = col;
        return true;
    });
}

void horizontal(Sink& sink, Pen& pen, int col, const Cell* cells) {
    if (pen.colKnown && pen.col == col) return;
    cheapest(sink, pen, 5, [&](int way, Sink& s, Pen& p) {
        switch (way) {
            case 0:  // CR, then forward
                put(s, Seq::Cr);
                p.col = 0;
                p.colKnown = true;
                if (col > 0) forward(s, p, col, cells);
                return true;
            case 1:
                if (!p.colKnown || col <= p.col) return false;
                forward(s, p, col, cells);
                return true;
            case 2:  // a few BS are cheaper than CUB
                if (!p.colKnown || col >= p.col || p.col - col > 3) return false;
                for (int i = col; i < p.col; ++i) put(s, Seq::Bs);
                break;
            case 3:
                if (!p.colKnown || col >= p.col) return false;
                put(s, Seq::Cub, p.col - col);
                break;
            default:
                put(s, Seq::Cha, col + 1);
                break;
        }
        p.col = col;
        p.colKnown = true;
        return true;
    });
}

// Up or down in the same column, which must be known.
void vertical(Sink& sink, Pen& pen, int row) {
    if (pen.row == row) return;
    const int down = row - pen.row;
    cheapest(sink, pen, 5, [&](int way, Sink& s, Pen& p) {
        switch (way) {
            case 0:  // LF keeps the column only where the tty leaves it alone
                if (down < 0 || s.lineFeedReturns || down > 3 + digits(down)) return false;
                for (int i = 0; i < down; ++i) put(s, Seq::Lf);
                break;
            case 1:
                if (down < 0) return false;
                put(s, Seq::Cud, down);
                break;
            case 2:  // RI is ESC M: two bytes a row
                if (down > 0 || -2 * down > 3 + digits(-down)) return false;
                for (int i = 0; i < -down; ++i) put(s, Seq::Ri);
                break;
            case 3:
                if (down > 0) return false;
                put(s, Seq::Cuu, -down);
                break;
            default:
                put(s, Seq::Vpa, row + 1);
                break;
        }
        p.row = row;
        return true;
    });
}

// Moves the cursor to (row, col); `cells` is what that row shows, for writing
// cells again where that is the cheapest way forward.
void moveTo(Sink& sink, Pen& pen, int row, int col, const Cell* cells) {
    if (pen.row == row && pen.colKnown && pen.col == col) return;
    cheapest(sink, pen, 5, [&](int way, Sink& s, Pen& p) {
        switch (way) {
            case 0:
                if (row == 0 && col == 0)
                    put(s, Seq::Home);
                else
                    put(s, Seq::Cup, row + 1, col + 1);
                p = {row, col, true};
                return true;
            case 1:  // CR LF runs (LF alone where the tty adds the CR), then along the row;
                     // never longer than a CUP
                if (row <= p.row || row - p.row > 4 + digits(row + 1) + digits(col + 1)) return false;
                if (!s.lineFeedReturns) put(s, Seq::Cr);
                for (int y = p.row; y < row; ++y) put(s, Seq::Lf);
                p = {row, 0, true};
                horizontal(s, p, col, cells);
                return true;
            case 2:
                if (!p.colKnown) return false;
                vertical(s, p, row);
                horizontal(s, p, col, cells);
                return true;
            case 3:  // an unknown column first made known
                if (p.colKnown) return false;
                put(s, Seq::Cr);
                p.col = 0;
                p.colKnown = true;
                vertical(s, p, row);
                horizontal(s, p, col, cells);
                return true;
            default:
                if (p.colKnown) return false;
                put(s, Seq::Cha, col + 1);
                p.col = col;
                p.colKnown = true;
                vertical(s, p, row);
                return true;
        }
    });
}

struct Run {
    int from;
    int to;
};

// One way to bring a row up to date: an optional shift of its cells (delete
// or insert), the runs of cells written after it, and an optional erase from
// a column to the end of the line or of the screen.
struct RowWork {
    enum class Shift : uint8_t { None, Delete, Insert };
    enum class Erase : uint8_t { None, Line, Below };
    Shift shift = Shift::None;
    int shiftFrom = 0;  // a delete sent anywhere from shiftFrom to shiftAt leaves the same row
    int shiftAt = 0;
    int shiftBy = 0;
    Erase erase = Erase::None;
    int eraseAt = 0;
    std::vector<Run> runs;
};

// The cell the row shows at x once the shift is done.
const Cell& afterShift(const Cell* have, const RowWork& work, int x, int width) {
    if (work.shift == RowWork::Shift::None || x < work.shiftAt) return have[x];
    if (work.shift == RowWork::Shift::Delete) return x + work.shiftBy < width ? have[x + work.shiftBy] : BlankCell;
    return x < work.shiftAt + work.shiftBy ? BlankCell : have[x - work.shiftBy];
}

void shiftRow(Cell* row, const RowWork& work, int width) {
    const int at = work.shiftAt;
    const int by = std::min(work.shiftBy, width - at);
    if (work.shift == RowWork::Shift::Delete) {
        std::move(row + at + by, row + width, row + at);
        std::fill(row + width - by, row + width, BlankCell);
    } else {
        std::move_backward(row + at, row + width - by, row + width);
        std::fill(row + at, row + at + by, BlankCell);
    }
}

// The runs of changed cells before `limit`. An unchanged gap between two
// changes is written again when that costs no more than jumping it.
void planRuns(RowWork& work, const Cell* want, const Cell* have, int width, int limit) {
    work.runs.clear();
    auto changed = [&](int x) { return !same(want[x], afterShift(have, work, x, width)); };
    int x = 0;
    while (x < limit) {
        if (!changed(x)) {
            ++x;
            continue;
        }
        int end = x + 1;
        while (true) {
            while (end < limit && changed(end)) ++end;
            int next = end;
            int rewrite = 0;
            while (next < limit && !changed(next) && rewrite <= MaxRewrite) {
                rewrite += glyphBytes(want[next].ch);
                // A change of colours in the gap costs an SGR or more.
                if ((want[next].attribute & 0xFF) != (want[next - 1].attribute & 0xFF)) rewrite += 4;
                ++next;
            }
            int gap = next - end;
            int jump = std::min(gap == 1 ? 3 : 3 + digits(gap), 3 + digits(next + 1));
            if (next < limit && changed(next) && rewrite <= jump) {
                end = next;
                continue;
            }
            break;
        }
        work.runs.push_back({x, end});
        x = end;
    }
}

// The first changed cell at or after `from`, or -1.
int firstChange(const Cell* want, const Cell* have, const RowWork& work, int width, int from) {
    for (int x = from; x < width; ++x)
        if (!same(want[x], afterShift(have, work, x, width))) return x;
    return -1;
}

// Adds `work` as it is and, where the row's blank end holds changes, with an
// erase to the end of the line instead of writing them.
void addWithErase(std::vector<RowWork>& plans, RowWork work, const Cell* want, const Cell* have, int width, int tail) {
    work.erase = RowWork::Erase::None;
    planRuns(work, want, have, width, width);
    plans.push_back(work);
    int at = firstChange(want, have, work, width, tail);
    if (at < 0) return;
    work.erase = RowWork::Erase::Line;
    work.eraseAt = at;
    planRuns(work, want, have, width, at);
    plans.push_back(std::move(work));
}

// The ways to bring a changed row from `have` to `want`: changed runs, with
// and without an erase of the tail, and after a delete or insert of a few
// cells where the row's content moved from the first change on.
void changedRowPlans(std::vector<RowWork>& plans, const Cell* want, const Cell* have, int width, int tail) {
    int first = 0;
    while (first < width && same(want[first], have[first])) ++first;
    addWithErase(plans, RowWork{}, want, have, width, tail);
    // The content moved left by k: what the row wants at `first` stands k cells
    // further right (two cells must agree, so that a lone blank is no reason).
    auto agrees = [&](const Cell* moved, const Cell* stays, int k) {
        return same(moved[first + k], stays[first]) &&
               (first + k + 1 >= width || same(moved[first + k + 1], stays[first + 1]));
    };
    const int limit = std::min(MaxShift, width - 1 - first);
    for (int k = 1, found = 0; k <= limit && found < MaxShiftCandidates; ++k) {
        if (!agrees(have, want, k)) continue;
        RowWork work;
        work.shift = RowWork::Shift::Delete;
        work.shiftAt = first;
        work.shiftBy = k;
        // Deleting anywhere in a stretch that repeats itself k cells on gives the same row.
        work.shiftFrom = first;
        while (work.shiftFrom > 0 && same(have[work.shiftFrom - 1], have[work.shiftFrom - 1 + k])) --work.shiftFrom;
        addWithErase(plans, std::move(work), want, have, width, tail);
        ++found;
    }
    // The content moved right by k: what the row shows at `first` is wanted k cells on.
    for (int k = 1, found = 0; k <= limit && found < MaxShiftCandidates; ++k) {
        if (!agrees(want, have, k)) continue;
        RowWork work;
        work.shift = RowWork::Shift::Insert;
        work.shiftFrom = work.shiftAt = first;
        work.shiftBy = k;
        addWithErase(plans, std::move(work), want, have, width, tail);
        ++found;
    }
}

// The row written up to its first change in the blank end, then an erase to
// the end of the screen there; none where the row is full to the last column.
// `have` is `want` for a row that shows what it should.
bool eraseBelowPlan(RowWork& work, const Cell* want, const Cell* have, int width, int tail) {
    int at = have == want ? -1 : firstChange(want, have, work, width, tail);
    if (at < 0) at = tail;
    if (at >= width) return false;
    work.erase = RowWork::Erase::Below;
    work.eraseAt = at;
    if (have != want) planRuns(work, want, have, width, at);
    return true;
}

// The column where a delete that may go anywhere from shiftFrom to shiftAt
// is cheapest to reach, counting the way on to the next step of the row.
int deleteColumn(const Sink& sink, const Pen& pen, int y, const RowWork& work, const Cell* want) {
    int next = !work.runs.empty() ? work.runs.front().from : work.erase != RowWork::Erase::None ? work.eraseAt : -1;
    int candidates[3] = {work.shiftFrom, work.shiftAt, work.shiftAt};
    if (pen.row == y && pen.colKnown) candidates[2] = std::clamp(pen.col, work.shiftFrom, work.shiftAt);
    int best = work.shiftAt;
    long bestBytes = LONG_MAX;
    for (int at : candidates) {
        Sink trial = counter(sink);
        Pen moved = pen;
        moveTo(trial, moved, y, at, want);
        if (next >= 0) moveTo(trial, moved, y, next, want);
        if (trial.bytes < bestBytes) {
            best = at;
            bestBytes = trial.bytes;
        }
    }
    return best;
}

// Sends `work` for row y (or counts it when `shown` is null; otherwise
// `shown` is the row as the terminal shows it, and is kept up to date).
void performRow(Sink& sink, Pen& pen, int y, const RowWork& work, const Cell* want, Cell* shown, int width) {
    if (work.shift != RowWork::Shift::None) {
        int at = work.shift == RowWork::Shift::Delete ? deleteColumn(sink, pen, y, work, want) : work.shiftAt;
        moveTo(sink, pen, y, at, want);
        // The blanks coming in take the current background on some terminals.
        defaultRendition(sink);
        if (work.shift == RowWork::Shift::Insert)
            put(sink, Seq::Ich, work.shiftBy);
        else if (work.shiftBy == 1)
            put(sink, Seq::Dch1);
        else
            put(sink, Seq::Dch, work.shiftBy);
        if (shown != nullptr) shiftRow(shown, work, width);
    }
    for (const Run& run : work.runs) {
        moveTo(sink, pen, y, run.from, want);
        for (int x = run.from; x < run.to; ++x) writeCell(sink, want[x]);
        if (shown != nullptr) std::copy(want + run.from, want + run.to, shown + run.from);
        pen.col = run.to;
        if (run.to == width) {
            pen.col = width - 1;
            pen.colKnown = false;
        }
    }
    if (work.erase != RowWork::Erase::None) {
        moveTo(sink, pen, y, work.eraseAt, want);
        // Erased cells take the current background on some terminals.
        defaultRendition(sink);
        put(sink, work.erase == RowWork::Erase::Line ? Seq::El : Seq::Ed);
        if (shown != nullptr) std::fill(shown + work.eraseAt, shown + width, BlankCell);
    }
}

// A frame is planned over the rows of the changed span with two running
// states: rows drawn over what the terminal shows (Shown), and rows drawn
// after an erase to the end of the screen (Erased), where every row starts
// blank. Each keeps its cheapest way so far; the cheaper at the end is sent.
enum State { Shown, Erased };

struct Step {
    bool reached = false;
    Sink sink;
    Pen pen;
};

struct Choice {
    int from = -1;  // the state the row was entered in
    int plan = -1;  // index into the row's plans; -1 for a row left as it is
};

// What a frame does: for each row of the span, its plan and the one chosen
// (-1: the row is left as it is), and where its content ends.
struct FramePlan {
    std::vector<std::vector<RowWork>> plans;
    std::vector<int> chosen;
    std::vector<int> tails;
};

FramePlan planFrame(const Grid& target, const TerminalView& view, const Sink& sink, const Pen& pen, int first, int last,
                    bool mayEraseBelow, int cursorRow, int cursorCol) {
    const int width = target.width;
    const size_t rows = size_t(std::max(last - first + 1, 0));
    const std::vector<Cell> blankRow(size_t(width), BlankCell);
    FramePlan frame{std::vector<std::vector<RowWork>>(rows), std::vector<int>(rows, -1), std::vector<int>(rows)};
    std::vector<std::array<Choice, 2>> choices(rows);
    const long giveUp = 2 * (4 + digits(target.height) + digits(width)) + 3 + 16;
    Step steps[2];
    steps[Shown] = {true, counter(sink), pen};
    for (size_t i = 0; i < rows; ++i) {
        const int y = first + int(i);
        const Cell* want = &target.cells[size_t(y) * size_t(width)];
        const Cell* have = &view.shown.cells[size_t(y) * size_t(width)];
        const int tail = contentEnd(want, width);
        frame.tails[i] = tail;
        std::vector<RowWork>& plans = frame.plans[i];
        const bool equal = std::equal(want, want + width, have, same);
        if (!equal) changedRowPlans(plans, want, have, width, tail);
        const int shownPlans = int(plans.size());
        int belowPlan = -1, blankPlan = -1;
        if (mayEraseBelow) {
            RowWork below;
            if (eraseBelowPlan(below, want, equal ? want : have, width, tail)) {
                belowPlan = int(plans.size());
                plans.push_back(std::move(below));
            }
        }
        if (steps[Erased].reached) {
            RowWork fromBlank;
            if (tail > 0) planRuns(fromBlank, want, blankRow.data(), width, tail);
            blankPlan = int(plans.size());
            plans.push_back(std::move(fromBlank));
        }

        Step next[2];
        auto consider = [&](int from, int to, int plan) {
            if (!steps[from].reached) return;
            Step step = steps[from];
            if (plan >= 0) performRow(step.sink, step.pen, y, plans[size_t(plan)], want, nullptr, width);
            if (!next[to].reached || step.sink.bytes < next[to].sink.bytes) {
                next[to] = step;
                choices[i][size_t(to)] = {from, plan};
            }
        };
        if (equal) consider(Shown, Shown, -1);
        for (int plan = 0; plan < shownPlans; ++plan) consider(Shown, Shown, plan);
        if (belowPlan >= 0) consider(Shown, Erased, belowPlan);
        if (blankPlan >= 0) consider(Erased, Erased, blankPlan);
        // An erased state dearer than the shown one by more than a way into
        // it from there (two jumps, the erase, a rendition) is given up: a
        // later erase from the shown state will do, and it spares a plan
        // from blank for every row after.
        if (next[Erased].reached && next[Erased].sink.bytes > next[Shown].sink.bytes + giveUp)
            next[Erased].reached = false;
        steps[Shown] = next[Shown];
        steps[Erased] = next[Erased];
    }

    // The cursor's place ends the frame; the state that reaches it cheaper wins.
    const Cell* cursorCells = &target.cells[size_t(cursorRow) * size_t(width)];
    int state = Shown;
    long best = LONG_MAX;
    for (int s : {Shown, Erased}) {
        if (!steps[s].reached) continue;
        Step step = steps[s];
        moveTo(step.sink, step.pen, cursorRow, cursorCol, cursorCells);
        if (step.sink.bytes < best) {
            best = step.sink.bytes;
            state = s;
        }
    }
    for (size_t i = rows; i-- > 0;) {
        frame.chosen[i] = choices[i][size_t(state)].plan;
        state = choices[i][size_t(state)].from;
    }
    return frame;
}

}  // namespace

std::span<const EscapeSequence> escapeSequences() { return sequenceTable; }

void renderFrame(const Grid& target, TerminalView& view, std::string& out) {
    const int width = target.width;
    const int height = target.height;
    Sink sink{&out, 0, view.lineFeedReturns, view.attribute};
    Pen pen{view.shown.cursor.y, view.shown.cursor.x, true};
    // A view of another size says nothing of what the terminal shows now.
    const bool known = view.valid && view.shown.width == width && view.shown.height == height;
    int first = std::max(target.changedFirst, 0);
    int last = std::min(target.changedLast, height - 1);
    if (!known) {
        // Nothing known: the default rendition and a blank screen to draw on.
        sink.attribute = UnknownRendition;
        defaultRendition(sink);
        put(sink, Seq::Home);
        put(sink, Seq::Ed);
        resizeGrid(view.shown, width, height);
        view.blankRows.assign(size_t(height), 1);
        pen = {0, 0, true};
        first = 0;
        last = height - 1;
    }
    if (view.blankRows.size() != size_t(height)) view.blankRows.assign(size_t(height), 0);

    if (width > 0 && height > 0) {
        // An erase to the end of the screen must not wipe rows outside the span.
        bool mayEraseBelow = true;
        for (int y = std::max(last + 1, 0); y < height && mayEraseBelow; ++y)
            mayEraseBelow = view.blankRows[size_t(y)] != 0;
        const int cursorRow = std::clamp<int>(target.cursor.y, 0, height - 1);
        const int cursorCol = std::clamp<int>(target.cursor.x, 0, width - 1);
        FramePlan frame = planFrame(target, view, sink, pen, first, last, mayEraseBelow, cursorRow, cursorCol);
        for (size_t i = 0; i < frame.chosen.size(); ++i) {
            const int y = first + int(i);
            if (frame.chosen[i] >= 0) {
                const RowWork& work = frame.plans[i][size_t(frame.chosen[i])];
                Cell* shown = &view.shown.cells[size_t(y) * size_t(width)];
                performRow(sink, pen, y, work, &target.cells[size_t(y) * size_t(width)], shown, width);
                // Rows below the span are blank already.
                if (work.erase == RowWork::Erase::Below)
                    std::fill(shown + width, view.shown.cells.data() + size_t(last + 1) * size_t(width), BlankCell);
            }
            view.blankRows[size_t(y)] = frame.tails[i] == 0;
        }
        moveTo(sink, pen, cursorRow, cursorCol, &target.cells[size_t(cursorRow) * size_t(width)]);
        view.shown.cursor = {int16_t(cursorCol), int16_t(cursorRow)};
    }
    if (!known || view.shown.cursorVisible != target.cursorVisible)
        put(sink, target.cursorVisible ? Seq::ShowCursor : Seq::HideCursor);
    view.shown.cursorVisible = target.cursorVisible;
    view.attribute = sink.attribute;
    view.valid = true;
}

void renderGoodbye(const Grid& shown, std::string& out) {
    Sink sink{&out, 0, false, UnknownRendition};
    defaultRendition(sink);
    put(sink, Seq::ShowCursor);
    int lastUsed = shown.height - 1;
    while (lastUsed >= 0 && std::all_of(shown.cells.begin() + lastUsed * shown.width,
                                        shown.cells.begin() + (lastUsed + 1) * shown.width, isBlank))
        --lastUsed;
    if (lastUsed + 1 < shown.height) {
        put(sink, Seq::Cup, lastUsed + 2, 1);
    } else {
        // The last row is in use: a new line scrolls the screen up by one.
        put(sink, Seq::Cup, shown.height, 1);
        put(sink, Seq::Cr);
        put(sink, Seq::Lf);
    }
}

}  // namespace quellivax::platform::vt
