// The renderer's corpus: the game's own streams at 80x25 and 1000x1000 and
// seeded random frames at several sizes, each with and without the tty's CR
// before LF, replayed frame by frame on a terminal that must show the grid
// after each: the tests' own emulator, or one no one here wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cells/Grid.h"

namespace quellivax::platform::vt {

// A terminal the corpus is replayed on.
class CorpusTerminal {
public:
    virtual ~CorpusTerminal() = default;
    // A new terminal of the given size; with `leftOver` it shows some text
    // from before, as a terminal just resized may. `lineFeedReturns`: its tty
    // turns LF into CR LF.
    virtual void reset(int width, int height, bool lineFeedReturns, bool leftOver) = 0;
    // The bytes of a frame, as the renderer wrote them.
    virtual void feed(std::string_view bytes) = 0;
    // Whether it shows the grid, cell by cell (glyph and rendition), with its
    // cursor and the cursor's visibility; the first difference otherwise.
    virtual ::testing::AssertionResult shows(const cells::Grid& grid) = 0;
    // After the release bytes: whether it left the cursor shown at the start
    // of `row`, where text takes the default rendition.
    virtual ::testing::AssertionResult releasedAt(int row) = 0;
};

// One stream of the corpus.
struct CorpusPart {
    std::string name;
    std::vector<uint32_t> frameBytes;  // each frame's bytes on the line
    uint64_t bytes = 0;                // as the renderer wrote them
    int mismatches = 0;                // frames the terminal did not show; the stream stops at the first
};

// Every stream of the corpus, replayed on `terminal`; a frame the terminal
// does not show fails the test with the frame's bytes.
std::vector<CorpusPart> replayCorpus(CorpusTerminal& terminal);

// Seeded random frames straight through the renderer at one size, replayed on
// `terminal`.
CorpusPart replayRandomFrames(CorpusTerminal& terminal, int width, int height, unsigned seed, int steps,
                              bool lineFeedReturns, bool resizes);

}  // namespace quellivax::platform::vt
