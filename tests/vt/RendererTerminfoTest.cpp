// The renderer's escape sequences against the terminfo entries of the five
// terminals we drive: every sequence it lists is one that each entry sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/vt/Renderer.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

const char* const terminals[] = {"xterm-256color", "screen-256color", "tmux-256color", "rxvt-unicode-256color",
                                 "linux"};

// What `tput -T<terminal> <capability and parameters>` prints, or nothing when
// the entry lacks the capability (tput fails then). A boolean capability
// prints nothing and succeeds when it is set.
std::optional<std::string> tput(const std::string& terminal, const std::string& capability) {
    std::string command = "tput -T" + terminal + " " + capability + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string bytes;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return bytes;
}

// One instance of a listed sequence and the capabilities (with their
// parameters, counted from 0 as terminfo counts) that may send it.
struct Instance {
    const char* mnemonic;
    std::string bytes;
    std::vector<std::string> capabilities;
};

std::vector<Instance> instances() {
    std::vector<Instance> list = {
        {"CUP", "\x1b[1;1H", {"cup 0 0"}},
        {"CUP", "\x1b[25;80H", {"cup 24 79"}},
        {"CUP", "\x1b[1024;1024H", {"cup 1023 1023"}},
        {"HOME", "\x1b[H", {"home"}},
        {"CR", "\r", {"cr"}},
        {"LF", "\n", {"cud1", "ind"}},
        {"BS", "\b", {"cub1"}},
        {"RI", "\x1bM", {"ri"}},
        {"CUF1", "\x1b[C", {"cuf1"}},
        {"CUF", "\x1b[2C", {"cuf 2"}},
        {"CUF", "\x1b[1000C", {"cuf 1000"}},
        {"CUB", "\x1b[4D", {"cub 4"}},
        {"CUU", "\x1b[2A", {"cuu 2"}},
        {"CUU", "\x1b[24A", {"cuu 24"}},
        {"CUD", "\x1b[2B", {"cud 2"}},
        {"CUD", "\x1b[24B", {"cud 24"}},
        {"CHA", "\x1b[1G", {"hpa 0"}},
        {"CHA", "\x1b[80G", {"hpa 79"}},
        {"VPA", "\x1b[1d", {"vpa 0"}},
        {"VPA", "\x1b[25d", {"vpa 24"}},
        {"EL", "\x1b[K", {"el"}},
        {"ED", "\x1b[J", {"ed"}},
        {"DCH1", "\x1b[P", {"dch1"}},
        {"DCH", "\x1b[2P", {"dch 2"}},
        {"ICH", "\x1b[1@", {"ich 1"}},
        {"ICH", "\x1b[8@", {"ich 8"}},
        {"SGR0", "\x1b[m", {"sgr0"}},
        {"BOLD", "\x1b[1m", {"bold"}},
        {"BLINK", "\x1b[5m", {"blink"}},
        {"CNORM", "\x1b[?25h", {"cnorm"}},
        {"CIVIS", "\x1b[?25l", {"civis"}},
    };
    // rxvt-unicode's setaf and setab take the 256-colour form; its setf and
    // setb send ESC [ 3n m and ESC [ 4n m with the colours counted the
    // console's way (blue 1, red 4).
    for (int ansi = 0; ansi < 8; ++ansi) {
        std::string console = std::to_string(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
        std::string n = std::to_string(ansi);
        list.push_back({"SETAF", "\x1b[3" + n + "m", {"setaf " + n, "setf " + console}});
        list.push_back({"SETAB", "\x1b[4" + n + "m", {"setab " + n, "setb " + console}});
    }
    return list;
}

// "Has it": a capability sends the sequence as one of the control sequences
// it is made of. The Linux console's civis and cnorm add a cursor shape
// (ESC [ ? 1 c), xterm's cnorm a cursor blink (ESC [ ? 12 l) and sgr0 a
// character set (ESC ( B): the DECTCEM and SGR parts are what showing,
// hiding and the default rendition are on every one of the five, and the
// renderer leaves shape, blink and character set as the user has them.
bool sends(const std::string& expansion, const std::string& sequence) {
    for (const std::string& part : controlSequences(expansion))
        if (part == sequence) return true;
    return false;
}

TEST(RendererTerminfo, EveryListedSequenceIsCheckedAndEveryInstanceIsListed) {
    const std::vector<Instance> list = instances();
    for (const EscapeSequence& sequence : escapeSequences()) {
        SCOPED_TRACE(sequence.mnemonic);
        int checked = 0;
        for (const Instance& instance : list) {
            if (std::string(instance.mnemonic) != sequence.mnemonic) continue;
            EXPECT_TRUE(matchesForm(instance.bytes, sequence.bytes))
                << spelledOut(instance.bytes) << " is not " << spelledOut(sequence.bytes);
            ++checked;
        }
        EXPECT_GT(checked, 0) << "listed but not checked against terminfo";
    }
    for (const Instance& instance : list) {
        bool listed = false;
        for (const EscapeSequence& sequence : escapeSequences())
            listed = listed || std::string(instance.mnemonic) == sequence.mnemonic;
        EXPECT_TRUE(listed) << instance.mnemonic << " is checked but not in the renderer's list";
    }
}

TEST(RendererTerminfo, EveryTerminalSendsEveryListedSequence) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "a program under Node cannot run tput; the native build reads the entries";
#endif
    for (const char* terminal : terminals) {
        SCOPED_TRACE(terminal);
        if (!tput(terminal, "cr")) {
            ADD_FAILURE() << "no terminfo entry for " << terminal << " (tput and ncurses-term needed)";
            continue;
        }
        // The renderer writes the last column and trusts the cursor to stay on
        // that row until the next character: automatic margins with the
        // deferred wrap.
        EXPECT_TRUE(tput(terminal, "am")) << "no am";
        EXPECT_TRUE(tput(terminal, "xenl")) << "no xenl";
        for (const Instance& instance : instances()) {
            std::string gave;
            bool found = false;
            for (const std::string& capability : instance.capabilities) {
                std::optional<std::string> expansion = tput(terminal, capability);
                gave += " " + capability + "=" + (expansion ? spelledOut(*expansion) : "(none)");
                found = found || (expansion && sends(*expansion, instance.bytes));
            }
            EXPECT_TRUE(found) << instance.mnemonic << " " << spelledOut(instance.bytes) << " is not sent by" << gave;
        }
    }
}

}  // namespace
}  // namespace quellivax::platform::vt
