// Standard output that is not a console: the bytes go out unchanged, partial
// writes are continued, a failed write ends silently, zones count 80 columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

void printTheSampleItems() {
    clearScreen();
    printText("SPEED", PrintEnd::NextZone);
    printNumber(3.0f, PrintEnd::NewLine);
    printText(std::string("a\a\tb\b\0\xff", 7), PrintEnd::Stay);
    printEnd(PrintEnd::NewLine);
    printText("", PrintEnd::Stay);
    printText("", PrintEnd::NewLine);
    printText(std::string(56, '-'), PrintEnd::NextZone);
    printText("x", PrintEnd::Stay);
    writeRaw("raw");
    settlePendingLineFeed();
    clearScreen();
    printEnd(PrintEnd::NextZone);
}

const std::string sampleBytes = "SPEED" + std::string(9, ' ') + " 3\r\n" + std::string("a\a\tb\b\0\xff", 7) + "\r\n" +
                                "\r\n" + std::string(56, '-') + "\r\n" + "xraw" + std::string(14, ' ');

TEST(Redirected, BytesGoOutUnchangedWhateverTheWriteSize) {
    struct Case {
        size_t chunk;
    };
    const Case cases[] = {{SIZE_MAX}, {3}, {1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "writes take at most " << c.chunk << " bytes");
        Console screen(20, 4);
        screen.console.outputIsConsole = false;
        screen.console.maxWriteChunk = c.chunk;
        printTheSampleItems();
        EXPECT_EQ(screen.console.stdoutBytes, sampleBytes);
        EXPECT_TRUE(screen.console.beeps().empty());
        EXPECT_TRUE(screen.console.blockWrites().empty());
    }
}

TEST(Redirected, AFailedWriteEndsThatWriteSilently) {
    struct Case {
        size_t chunk;
        int failAfter;
        const char* bytes;
    };
    const Case cases[] = {
        {4, 2, "abcdefgh"},  // the third write fails: the rest of the text is dropped
        {4, 0, ""},
        {0, -1, ""},  // a write that takes nothing counts as failed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "chunk " << c.chunk << " fail after " << c.failAfter);
        Console screen;
        screen.console.outputIsConsole = false;
        screen.console.maxWriteChunk = c.chunk;
        screen.console.failWritesAfter = c.failAfter;
        printText("abcdefghijkl", PrintEnd::NewLine);
        EXPECT_EQ(screen.console.stdoutBytes, c.bytes);
    }
}

}  // namespace
}  // namespace quellivax::console::output
