// The steps the game loop and the repair share: the answer that is not
// empty, the counting pause and the final screen.
#include "Steps.h"

#include <string>

#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "runtime/Runtime.h"

namespace quellivax::game {

using console::input::inputLine;
using console::output::clearScreen;
using console::output::PrintEnd;
using console::output::printNumber;
using console::output::printText;

std::string nonEmptyAnswer(GameState& state) {
    std::string answer = inputLine();
    while (answer.empty()) {
        if (console::input::inputStreamEnded()) endGame(state);
        answer = inputLine();
    }
    return answer;
}

void countPause(int steps) {
    // Volatile, so that the compiler keeps the empty loop.
    volatile float counter = 1;
    while (counter <= float(steps)) counter = counter + 1;
}

void endGame(GameState& state) {
    clearScreen();
    printText("GAME OVER !", PrintEnd::NewLine);
    printText("Your factory made", PrintEnd::Stay);
    printNumber(state.cookies, PrintEnd::Stay);
    printText(" cookies", PrintEnd::NewLine);
    printText("in", PrintEnd::Stay);
    printNumber(state.minutes, PrintEnd::Stay);
    printText(" minutes", PrintEnd::NewLine);
    if (state.cookies > 499) printText("You did it!", PrintEnd::NewLine);
    if (state.minutes > 59) printText("you failed!", PrintEnd::NewLine);
    // Whatever is typed, an empty line too, ends the game.
    inputLine();
    runtime::endProgram(0);
}

}  // namespace quellivax::game
