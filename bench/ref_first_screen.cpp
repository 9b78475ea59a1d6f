// The game's first screen printed with iostreams by a program linked to
// libstdc++: the floor for the game's time to its first full frame.
#include <iostream>

#include "screens.h"

int main() {
    // ED  ESC [ 2 J  erase the screen;  CUP  ESC [ H  cursor home
    std::cout << "\033[H\033[2J";
    for (const char* row : FirstScreen) std::cout << row << '\n';
    std::cout << "? " << std::flush;
    // Stays at the prompt like the game, until the benchmark ends it.
    std::cin.get();
}
