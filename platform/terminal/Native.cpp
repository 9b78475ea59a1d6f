// The program's platform: the terminal on the process's own descriptors, of
// the type TERM names.
#include <cstdlib>

#include "platform/Native.h"
#include "platform/terminal/TerminalPlatform.h"

namespace quellivax::platform {

std::unique_ptr<Platform> openNativePlatform() {
    terminal::TerminalOptions options;
    options.term = std::getenv("TERM");
    return terminal::openTerminalPlatform(options);
}

}  // namespace quellivax::platform
