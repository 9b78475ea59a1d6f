// The usage and the version text, for a player who asks before playing.
#include "game/CommandLine.h"

#include <string_view>

namespace quellivax::game {

namespace {

// Looks through the arguments from left to right and gives the text for the first one it knows, so
// that main can print it and return before any console is opened; an empty optional means play.
constexpr std::string_view Usage = R"(Usage: quellivax [--help | --version]

Quellivax is a text-mode game: run a cookie factory staffed by four robots
and make more than 499 cookies before the hour is up.

  INPUT SPEED (1-5)                a speed from 1 to 5, then Enter
  ENTER S TO START OR Q TO QUIT.   s or q, then Enter
  while the factory works          s stops it at the end of the minute
  ENTER R TO REPLACE BROKEN PART   any answer, then Enter, pays for the part

Answers are edited with Left, Right, Home, End, Up, Down, Backspace, Delete,
Esc and Tab before Enter. Ctrl+C ends the game.

The game takes no options and ignores every other argument.
Its manual page tells more: man 6 quellivax
)";

}  // namespace

std::optional<std::string> commandLineAnswer(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] conventionally holds the program name, so a call without
    // arguments goes straight to the empty result.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // As with any program's options, none comes after "--".
        if (argument == "--") break;
        if (argument == "--help") return std::string(Usage);
        if (argument == "--version") {
            // Adjacent literals are joined at compile time, so QUELLIVAX_VERSION has to expand to
            // a string literal.
            return "quellivax " QUELLIVAX_VERSION "\nCopyright (c) 2026 The Quellivax authors; MIT licence.\n";
        }
    }
    return std::nullopt;
}

}  // namespace quellivax::game
