// Fields read from standard input when it is not a console: separators,
// quotes, line ends, blanks, the length cut and the end of the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::input {
namespace {

using testing::MemoryConsole;

class RedirectedInputTest : public ::testing::Test {
protected:
    RedirectedInputTest() { console.inputConsole = false; }

    MemoryConsole console{20, 5};
    testing::TestEnvironment environment{console};
};

// Each call of inputLine gives the next field; at the end of the stream
// every further call gives the empty text.
TEST_F(RedirectedInputTest, FieldsOfTheStream) {
    struct Case {
        std::string input;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"3,4\r\n", {"3", "4"}},
        {"s\n3\nq\n", {"s", "3", "q"}},
        {"\"a,b\",c\n", {"a,b", "c"}},
        {"x\r\ny\rz\n", {"x", "y", "z"}},
        {"a\r", {"a"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"  \t a b \t,c", {"a b \t", "c"}},
        {"\"ab\"  ,c", {"ab", "c"}},
        {"\"ab\"xy\n", {"ab", "xy"}},
        {"\"ab\" \r\nz", {"ab", "z"}},
        {"\"ab\"\rz", {"ab", "z"}},
        {"a\"b\",c", {"a\"b\"", "c"}},
        {"\"ab\ncd", {"ab", "cd"}},
        {"\"a\"\"b\"", {"a", "b"}},
        {",,", {"", ""}},
        {"\n\n", {"", ""}},
        {"", {}},
        {std::string("\0\xff\x80,\xfe", 5), {std::string("\0\xff\x80", 3), "\xfe"}},
        {"\"\"", {""}},
        {"2.5", {"2.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input [" + c.input + "]");
        MemoryConsole fresh(20, 5);
        fresh.inputConsole = false;
        fresh.stdinBytes = c.input;
        testing::TestEnvironment scoped(fresh);
        for (const std::string& field : c.fields) EXPECT_EQ(inputLine(), field);
        EXPECT_EQ(fresh.stdinRead, c.input.size());
        EXPECT_EQ(inputLine(), "");
        EXPECT_EQ(inputLine(), "");
        // Nothing is shown: no prompt, no echo.
        EXPECT_EQ(fresh.stdoutBytes, "");
        EXPECT_EQ(fresh.screen(), "");
    }
}

// A field is cut after 4096 bytes; the rest of it is dropped, and the next
// call starts at the next field.
TEST_F(RedirectedInputTest, AnOverlongField) {
    std::string longField;
    for (int i = 0; i < 10000; ++i) longField += char('a' + i % 26);
    const std::string head = longField.substr(0, 5000), tail = longField.substr(5000);
    struct Case {
        const char* what;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"ended by a comma", longField + ",next\n"},
        {"ended by a line end", longField + "\r\nnext"},
        {"quoted, with commas in it", "\"" + head + "," + tail + "\",next"},
        {"exactly 4096 bytes", longField.substr(0, MaxFieldLength) + "\nnext"},
        {"4097 bytes", longField.substr(0, MaxFieldLength + 1) + "\nnext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::resetAllState();
        console.stdinBytes = c.input;
        console.stdinRead = 0;
        EXPECT_EQ(inputLine(), longField.substr(0, MaxFieldLength));
        EXPECT_EQ(inputLine(), "next");
        EXPECT_EQ(inputLine(), "");
    }
}

// The choice between console and stream is made at every call, and a byte
// the stream put back waits in it for the next stream call.
TEST_F(RedirectedInputTest, ConsoleAndStreamAskedAnewEachCall) {
    console.stdinBytes = "a\rb";
    output::clearScreen();
    EXPECT_EQ(inputLine(), "a");
    EXPECT_EQ(console.stdinRead, 3u);
    console.inputConsole = true;
    console.typeWhenIdle("typed\r");
    EXPECT_EQ(inputLine(), "typed");
    EXPECT_EQ(console.screen('_'), "? typed\n_\n");
    console.inputConsole = false;
    EXPECT_EQ(inputLine(), "b");
    EXPECT_EQ(inputLine(), "");
}

}  // namespace
}  // namespace quellivax::console::input
