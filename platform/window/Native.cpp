// The program's platform: a window of its own, or one line saying why there
// is none and status 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Native.h"
#include "platform/window/WindowPlatform.h"

namespace quellivax::platform {

std::unique_ptr<Platform> openNativePlatform() {
    std::string error;
    std::unique_ptr<Platform> window = window::openWindowPlatform(error);
    if (!window) {
        std::fprintf(stderr, "quellivax-window: %s\n", error.c_str());
        std::exit(1);
    }
    return window;
}

}  // namespace quellivax::platform
