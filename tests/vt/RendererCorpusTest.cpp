// The renderer's corpus (RendererCorpus.h) on the tests' own VT emulator:
// every frame brings the emulated terminal to the grid, and costs no more
// bytes than the renderer recorded in RendererCorpusBytes.h sent for it.
//
// To record the figures again (only ever for a renderer that sends fewer):
//   QUELLIVAX_RECORD_CORPUS=tests/vt/RendererCorpusBytes.h build/tests/vt_tests --gtest_filter='RendererCorpus.*'
// then tools/format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RendererCorpus.h"
#include "RendererCorpusBytes.h"
#include "platform/cells/Cp437.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

// Replays the corpus on the emulator and holds each frame's byte count to the recorded one. The
// adapter class turns the emulator's state into assertion results for replayCorpus, which drives
// it and hands back the byte counts by part. The test then either compares those counts with the
// compiled-in table or, when an environment variable names a path, writes them out as a new table.
// The adapter has no emulator until reset has run, so reset must come before the other calls.
class OwnEmulator final : public CorpusTerminal {
public:
    void reset(int width, int height, bool lineFeedReturns, bool leftOver) override {
        // A fresh emulator for each reset, so no cells, rendition or faults carry over from the
        // stream before.
        vt_ = std::make_unique<VtEmulator>(width, height, lineFeedReturns);
        // The explicit CR puts the second line at column 0 in both LF modes.
        if (leftOver) vt_->feed("left over\r\nfrom before");
    }
    void feed(std::string_view bytes) override { vt_->feed(bytes); }
    ::testing::AssertionResult shows(const Grid& grid) override {
        const VtEmulator& vt = *vt_;
        if (!vt.faults().empty()) return ::testing::AssertionFailure() << "fault: " << vt.faults().front();
        // Checked before the loop, which uses the grid's coordinates to index the emulator.
        if (vt.width() != grid.width || vt.height() != grid.height)
            return ::testing::AssertionFailure() << "the terminal is " << vt.width() << "x" << vt.height();
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x) {
                const Cell& cell = cellAt(grid, x, y);
                // The cell's byte is mapped to its glyph first, and only the low attribute byte
                // counts: 0x4107 must show as 0x07.
                if (vt.glyph(x, y) != cp437Glyph(cell.ch) || vt.attribute(x, y) != (cell.attribute & 0xFF))
                    return ::testing::AssertionFailure() << "cell " << x << "," << y << " shows U+" << std::hex
                                                         << uint32_t(vt.glyph(x, y)) << " for byte " << int(cell.ch);
            }
        if (vt.cursorX() != grid.cursor.x || vt.cursorY() != grid.cursor.y || vt.cursorVisible() != grid.cursorVisible)
            return ::testing::AssertionFailure() << "cursor at " << vt.cursorX() << "," << vt.cursorY();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult releasedAt(int row) override {
        VtEmulator& vt = *vt_;
        if (!vt.cursorVisible() || vt.cursorX() != 0 || vt.cursorY() != row)
            return ::testing::AssertionFailure()
                   << "cursor at " << vt.cursorX() << "," << vt.cursorY() << (vt.cursorVisible() ? "" : ", hidden");
        // The rendition in force shows only in text written with it, so one character is printed.
        // It lands at column 0 of the row because the cursor was checked first, and it alters the
        // screen, so the grid can't be compared after this.
        vt.feed("$");
        if (vt.attribute(0, row) != DefaultAttribute)
            return ::testing::AssertionFailure() << "text after the release in attribute " << vt.attribute(0, row);
        return ::testing::AssertionSuccess();
    }

private:
    std::unique_ptr<VtEmulator> vt_;
};

// Adds in 64 bits: 5000 frames of 1,000,000 bytes already exceed what 32 bits hold.
uint64_t sum(const std::vector<uint32_t>& values) {
    uint64_t total = 0;
    for (uint32_t v : values) total += v;
    return total;
}

// Returns void because ASSERT_NE leaves the function without a value. Opening with "w" empties an
// existing file, and the new figures count only once the tests are rebuilt with them.
void record(const std::vector<CorpusPart>& parts, const char* path) {
    FILE* file = std::fopen(path, "w");
    ASSERT_NE(file, nullptr) << path;
    std::fprintf(file,
                 "// The bytes the renderer sent for each frame of its corpus (RendererCorpusTest.cpp), part\n"
                 "// by part: no later renderer may send more for any frame.\n"
                 "#pragma once\n\n#include <cstdint>\n#include <map>\n#include <string>\n#include <vector>\n\n"
                 "namespace quellivax::platform::vt {\n\n"
                 "inline const std::map<std::string, std::vector<uint32_t>>& recordedFrameBytes() {\n"
                 "    static const std::map<std::string, std::vector<uint32_t>> bytes = {\n");
    for (const CorpusPart& part : parts) {
        // The name goes into a string literal unescaped, so it must hold no quote or backslash. A
        // part p with frames of 12 and 3 bytes becomes the entry {"p", {12, 3}}.
        std::fprintf(file, "        {\"%s\",\n         {", part.name.c_str());
        for (size_t i = 0; i < part.frameBytes.size(); ++i)
            std::fprintf(file, "%s%u", i == 0 ? "" : ", ", part.frameBytes[i]);
        std::fprintf(file, "}},\n");
    }
    std::fprintf(file, "    };\n    return bytes;\n}\n\n}  // namespace quellivax::platform::vt\n");
    std::fclose(file);
}

TEST(RendererCorpus, EveryFrameShowsTheGridInNoMoreBytesThanRecorded) {
    OwnEmulator terminal;
    // A stream stops at its first mismatch, so a part that failed here can also fail the frame
    // count below.
    const std::vector<CorpusPart> parts = replayCorpus(terminal);
    if (const char* path = std::getenv("QUELLIVAX_RECORD_CORPUS")) {
        record(parts, path);
        // Leaves the test, so the new counts are not compared with the old table still compiled
        // in.
        GTEST_SKIP() << "recorded in " << path;
    }
    const auto& recorded = recordedFrameBytes();
    uint64_t before = 0, after = 0;
    std::printf("%-48s %7s %10s %10s\n", "part of the corpus", "frames", "recorded", "now");
    for (const CorpusPart& part : parts) {
        SCOPED_TRACE(part.name);
        auto found = recorded.find(part.name);
        if (found == recorded.end()) {
            // Not fatal: the remaining parts are still compared.
            ADD_FAILURE() << "no recorded figures for this part";
            continue;
        }
        const std::vector<uint32_t>& then = found->second;
        // Another number of frames means the stream itself changed (the game,
        // the generator or the moments a frame is sent), not the renderer.
        ASSERT_EQ(part.frameBytes.size(), then.size()) << "the frames are not those recorded";
        // Counts frames over their record, and only the first three in a part are reported.
        // Savings elsewhere don't offset one: 12 bytes against a recorded 10 fails even if the
        // next frame saves 50.
        int dearer = 0;
        for (size_t i = 0; i < then.size(); ++i)
            if (part.frameBytes[i] > then[i] && ++dearer <= 3)
                ADD_FAILURE() << "frame " << i << ": " << part.frameBytes[i] << " bytes, recorded " << then[i];
        std::printf("%-48s %7zu %10llu %10llu\n", part.name.c_str(), then.size(), (unsigned long long)sum(then),
                    (unsigned long long)sum(part.frameBytes));
        // The totals are only printed; no check rests on them.
        before += sum(then);
        after += sum(part.frameBytes);
    }
    std::printf("%-48s %7s %10llu %10llu\n", "total", "", (unsigned long long)before, (unsigned long long)after);
}

}  // namespace
}  // namespace quellivax::platform::vt
