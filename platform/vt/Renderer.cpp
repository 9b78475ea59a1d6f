// The renderer's frame planning: which rows of the changed span to bring up
// to date and how (runs of cells, erases, deletes and inserts), each way
// drawn as the bytes it sends and the cheapest kept; the bytes themselves
// are the output's (RendererOutput.cpp).
#include "platform/vt/Renderer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string_view>

#include "RendererOutput.h"

namespace quellivax::platform::vt {

using cells::contentBound;
using cells::DefaultAttribute;
using cells::Grid;
using cells::resizeGrid;
using output::Line;
using output::Pen;
using output::Stroke;

namespace {

// Deletes and inserts of more cells than this are not looked for: the game's
// rows shift by one cell, an editor's by a few; and no more than this many
// amounts are tried each way.
constexpr int MaxShift = 8;
constexpr int MaxShiftCandidates = 3;
constexpr Cell BlankCell{' ', DefaultAttribute};

// How a cell looks: bytes 0 and 32 both show as a blank and every other byte
// has a glyph of its own, so cells compare without the glyph table.
uint16_t looks(const Cell& cell) {
    return uint16_t(((cell.attribute & 0xFF) << 8) | (cell.ch == 0 ? uint8_t(' ') : cell.ch));
}
bool same(const Cell& a, const Cell& b) { return looks(a) == looks(b); }
bool isBlank(const Cell& cell) { return looks(cell) == looks(BlankCell); }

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
// is cheapest to reach, counting the way on to the next step of the row:
// each way is priced as its bytes, written at the end of the stroke and cut
// off again.
int deleteColumn(const Line& line, Stroke& stroke, int y, const RowWork& work, const std::vector<Run>& runs,
                 const Cell* want) {
    const Pen& pen = stroke.pen;
    int next = work.erase != RowWork::Erase::None ? work.eraseAt : -1;
    if (work.runsTo > work.runsFrom) next = runs[work.runsFrom].from;
    int candidates[3] = {work.shiftFrom, work.shiftAt, work.shiftAt};
    if (pen.row == y && pen.colKnown) candidates[2] = std::clamp(pen.col, work.shiftFrom, work.shiftAt);
    int best = work.shiftAt;
    long bestCost = LONG_MAX;
    const size_t at = stroke.bytes.size();
    for (int column : candidates) {
        Stroke there = stroke;
        output::moveTo(line, there, y, column, want);
        if (next >= 0) output::moveTo(line, there, y, next, want);
        const long cost = line.cost(std::string_view(stroke.bytes).substr(at));
        stroke.bytes.resize(at);
        if (cost < bestCost) {
            best = column;
            bestCost = cost;
        }
    }
    return best;
}

// Appends the bytes of `work` for row y.
void drawRow(const Line& line, Stroke& stroke, int y, const RowWork& work, const std::vector<Run>& runs,
             const Cell* want, int width) {
    if (work.shift != RowWork::Shift::None) {
        int column =
            work.shift == RowWork::Shift::Delete ? deleteColumn(line, stroke, y, work, runs, want) : work.shiftAt;
        output::moveTo(line, stroke, y, column, want);
        if (work.shift == RowWork::Shift::Insert)
            output::insertBlanks(stroke, work.shiftBy);
        else
            output::deleteCells(stroke, work.shiftBy);
    }
    for (size_t r = work.runsFrom; r < work.runsTo; ++r) {
        const Run& run = runs[r];
        output::moveTo(line, stroke, y, run.from, want);
        output::drawCells(stroke, want, run.from, run.to);
        if (run.to == width) {
            stroke.pen.col = width - 1;
            stroke.pen.colKnown = false;
        }
    }
    if (work.erase != RowWork::Erase::None) {
        output::moveTo(line, stroke, y, work.eraseAt, want);
        if (work.erase == RowWork::Erase::Line)
            output::eraseLine(stroke);
        else
            output::eraseBelow(stroke);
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
            if (work != nullptr) drawRow(line, stroke, y, *work, runs, want, width);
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

    // The cursor's place ends the frame; the state that reaches it cheaper
    // wins. Its move is drafted after the rows.
    const Cell* cursorCells = &target.cells[size_t(cursorRow) * size_t(width)];
    int state = Shown;
    RowStep end;
    long best = LONG_MAX;
    for (int s : {Shown, Erased}) {
        if (!paths[s].reached) continue;
        const size_t at = drafts.size();
        Stroke cursor{drafts, paths[s].pen};
        output::moveTo(line, cursor, cursorRow, cursorCol, cursorCells);
        const long cost = paths[s].cost + line.cost(std::string_view(drafts).substr(at));
        if (cost >= best) continue;
        best = cost;
        state = s;
        end = {s, at, drafts.size() - at};
        frame.pen = cursor.pen;
    }
    std::vector<const RowStep*> chosen(rows);
    for (size_t i = rows; i-- > 0;) {
        chosen[i] = &steps[i][size_t(state)];
        state = chosen[i]->from;
    }
    for (const RowStep* step : chosen) frame.bytes.append(drafts, step->at, step->size);
    frame.bytes.append(drafts, end.at, end.size);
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
        output::eraseAll(frame);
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
        output::cursorVisible(frame.bytes, target.cursorVisible);
    view.shown.cursorVisible = target.cursorVisible;
    view.attribute = frame.pen.attribute;
    view.valid = true;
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
