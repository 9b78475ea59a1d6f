// The renderer's corpus and more seeded random frames replayed on libvterm,
// the emulator neovim embeds: an oracle no one here wrote, so that a
// misreading of a sequence that the renderer and the tests' own emulator
// share cannot pass. Each frame must leave libvterm showing the grid cell
// for cell: the glyph, the rendition as libvterm reports it (colours as
// indexes or the defaults, bold, blink), the cursor and its visibility.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if QUELLIVAX_HAVE_LIBVTERM
#include <vterm.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "RendererCorpus.h"
#include "platform/cells/Cp437.h"
#endif

namespace quellivax::platform::vt {
namespace {

#if QUELLIVAX_HAVE_LIBVTERM

using namespace cells;

class Libvterm final : public CorpusTerminal {
public:
    ~Libvterm() override { release(); }

    void reset(int width, int height, bool lineFeedReturns, bool leftOver) override {
        release();
        lineFeedReturns_ = lineFeedReturns;
        width_ = width;
        height_ = height;
        vt_ = vterm_new(height, width);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = &Libvterm::onTermProp;
            c.damage = &Libvterm::onDamage;
            return c;
        }();
        damaged_.assign(size_t(height), true);
        before_.clear();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
        cursorVisible_ = true;
        if (leftOver) feed("left over\r\nfrom before");
    }

    void feed(std::string_view bytes) override {
        std::string onTheLine;
        for (char c : bytes) {
            // The tty's ONLCR is no part of the terminal: it is done here, as the tty does it.
            if (c == '\n' && lineFeedReturns_) onTheLine += '\r';
            onTheLine += c;
            // libvterm (0.1.4) keeps a pending wrap across a CR that leaves the
            // cursor where it was, as on a screen one column wide; xterm, the
            // other terminals and DEC STD 070 reset it at every CR. There a
            // CHA 1 follows each CR, which libvterm does reset it for.
            if (c == '\r' && width_ == 1) onTheLine += "\x1b[G";
        }
        vterm_input_write(vt_, onTheLine.data(), onTheLine.size());
    }

    ::testing::AssertionResult shows(const Grid& grid) override {
        if (grid.width != width_ || grid.height != height_)
            return ::testing::AssertionFailure() << "the terminal is " << width_ << "x" << height_;
        // A cell that showed the grid after the last frame and does not now
        // changed on one side: in a row libvterm reports damaged, or in one
        // the grid changed. Only those rows are compared again.
        const bool whole = before_.size() != grid.cells.size();
        for (int y = 0; y < grid.height; ++y) {
            const size_t row = size_t(y) * size_t(grid.width);
            bool compare = whole || damaged_[size_t(y)];
            for (int x = 0; x < grid.width && !compare; ++x)
                compare = grid.cells[row + size_t(x)].ch != before_[row + size_t(x)].ch ||
                          grid.cells[row + size_t(x)].attribute != before_[row + size_t(x)].attribute;
            if (!compare) continue;
            for (int x = 0; x < grid.width; ++x) {
                const Cell& cell = cellAt(grid, x, y);
                VTermScreenCell shown{};
                vterm_screen_get_cell(screen_, VTermPos{y, x}, &shown);
                const char32_t glyph = shown.chars[0] == 0 ? U' ' : char32_t(shown.chars[0]);
                const std::string wrong = differences(cell.attribute & 0xFF, shown);
                if (glyph != cp437Glyph(cell.ch) || shown.width != 1 || shown.chars[1] != 0 || !wrong.empty())
                    return ::testing::AssertionFailure()
                           << "cell " << x << "," << y << " shows U+" << std::hex << uint32_t(glyph) << std::dec
                           << " (width " << int(shown.width) << ") for byte " << int(cell.ch) << " in attribute "
                           << (cell.attribute & 0xFF) << wrong;
            }
        }
        before_ = grid.cells;
        damaged_.assign(size_t(height_), false);
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        if (cursor.col != grid.cursor.x || cursor.row != grid.cursor.y || cursorVisible_ != grid.cursorVisible)
            return ::testing::AssertionFailure()
                   << "cursor at " << cursor.col << "," << cursor.row << (cursorVisible_ ? ", shown" : ", hidden")
                   << ", not at " << grid.cursor.x << "," << grid.cursor.y;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult releasedAt(int row) override {
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        if (!cursorVisible_ || cursor.col != 0 || cursor.row != row)
            return ::testing::AssertionFailure()
                   << "cursor at " << cursor.col << "," << cursor.row << (cursorVisible_ ? "" : ", hidden");
        feed("$");
        VTermScreenCell shown{};
        vterm_screen_get_cell(screen_, VTermPos{row, 0}, &shown);
        const std::string wrong = differences(DefaultAttribute, shown);
        if (!wrong.empty()) return ::testing::AssertionFailure() << "text after the release" << wrong;
        return ::testing::AssertionSuccess();
    }

private:
    // What of the rendition libvterm reports differs from a console
    // attribute's: attribute 7 is the terminal's default colours; any other
    // is its colours set by index (ANSI counts red 1, green 2, blue 4),
    // bright foreground as bold and bit 7 as blink.
    static std::string differences(int attribute, const VTermScreenCell& shown) {
        std::string wrong;
        auto ansi = [](int bits) { return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2); };
        auto colour = [&wrong](const char* which, const VTermColor& got, bool isDefault, int index) {
            const bool gotDefault = which[0] == 'f' ? VTERM_COLOR_IS_DEFAULT_FG(&got) : VTERM_COLOR_IS_DEFAULT_BG(&got);
            if (isDefault) {
                if (!gotDefault) wrong += std::string(", ") + which + " not the default";
            } else if (gotDefault || !VTERM_COLOR_IS_INDEXED(&got) || got.indexed.idx != index) {
                wrong += std::string(", ") + which + " not colour " + std::to_string(index);
            }
        };
        const bool isDefault = attribute == DefaultAttribute;
        colour("foreground", shown.fg, isDefault, ansi(attribute & 7));
        colour("background", shown.bg, isDefault, ansi((attribute >> 4) & 7));
        if (bool(shown.attrs.bold) != ((attribute & 0x08) != 0)) wrong += ", bold wrong";
        if (bool(shown.attrs.blink) != ((attribute & 0x80) != 0)) wrong += ", blink wrong";
        if (shown.attrs.underline || shown.attrs.italic || shown.attrs.reverse || shown.attrs.strike)
            wrong += ", a rendition the renderer never sets";
        return wrong;
    }

    static int onDamage(VTermRect rect, void* user) {
        auto& damaged = static_cast<Libvterm*>(user)->damaged_;
        for (int y = std::max(rect.start_row, 0); y < std::min(rect.end_row, int(damaged.size())); ++y)
            damaged[size_t(y)] = true;
        return 1;
    }

    static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Libvterm*>(user)->cursorVisible_ = value->boolean != 0;
        return 1;
    }

    void release() {
        if (vt_ != nullptr) vterm_free(vt_);
        vt_ = nullptr;
    }

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool lineFeedReturns_ = false;
    bool cursorVisible_ = true;
    std::vector<bool> damaged_;  // rows libvterm changed since the last comparison
    std::vector<Cell> before_;   // the grid at the last comparison
};

struct Tally {
    size_t frames = 0;
    uint64_t bytes = 0;
    int mismatches = 0;

    void add(const CorpusPart& part) {
        frames += part.frameBytes.size();
        bytes += part.bytes;
        mismatches += part.mismatches;
    }
    void print(const char* what) const {
        std::printf("libvterm over %s: %zu frames, %llu bytes, %d mismatched\n", what, frames,
                    (unsigned long long)bytes, mismatches);
    }
};

TEST(LibvtermOracle, ShowsTheGridAfterEveryFrameOfTheCorpus) {
    Libvterm terminal;
    Tally tally;
    for (const CorpusPart& part : replayCorpus(terminal)) tally.add(part);
    tally.print("the renderer's corpus");
    EXPECT_EQ(tally.mismatches, 0);
}

// More of the random frames than the corpus holds, at the sizes where the
// renderer's choices differ most: the game's, a tiny one, a wide one, with
// resizes, each way of LF.
TEST(LibvtermOracle, ShowsTheGridAfterEverySeededRandomFrame) {
    const struct {
        int width, height;
        bool resizes;
    } sizes[] = {{80, 25, false}, {80, 25, true}, {3, 2, true}, {300, 12, false}, {40, 100, true}};
    Libvterm terminal;
    Tally tally;
    unsigned seed = 2001;
    for (bool lineFeedReturns : {false, true})
        for (const auto& s : sizes)
            tally.add(replayRandomFrames(terminal, s.width, s.height, seed++, 3000, lineFeedReturns, s.resizes));
    tally.print("seeded random frames");
    EXPECT_EQ(tally.mismatches, 0);
}

#else

// Without libvterm the oracle cannot run: a skip that says so, but in CI
// (which sets CI), where a missing oracle would pass unseen, a failure.
TEST(LibvtermOracle, ShowsTheGridAfterEveryFrameOfTheCorpus) {
#if QUELLIVAX_LIBVTERM_ELSEWHERE
    GTEST_SKIP() << "libvterm runs in the native build's tests only";
#else
    const char* ci = std::getenv("CI");
    const char* missing =
        "libvterm is not installed (Debian: apt-get install libvterm-dev; tools/ensure-deps test "
        "installs it), so the renderer is not replayed on it";
    if (ci != nullptr && ci[0] != '\0' && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0) FAIL() << missing;
    GTEST_SKIP() << missing;
#endif
}

#endif

}  // namespace
}  // namespace quellivax::platform::vt
