// The output layer's one state record.
#include "console/output/Output.h"

namespace quellivax::console::output {

namespace {
ConsoleScreen screenState;
}

ConsoleScreen& consoleScreen() { return screenState; }

}  // namespace quellivax::console::output
