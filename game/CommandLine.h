// The two words the program answers on its command line, --help and --version;
// the game itself takes no options and ignores every other argument.
#pragma once

#include <optional>
#include <string>

namespace quellivax::game {

// The text to print instead of playing when an argument before any "--" is
// --help or --version (the first of them decides), else nothing: the game is
// played.
std::optional<std::string> commandLineAnswer(int argc, const char* const* argv);

}  // namespace quellivax::game
