// Holds the process's one active platform.
#include "platform/Platform.h"

#include <cstdlib>

namespace quellivax::platform {

namespace {
Platform* active = nullptr;
}

Platform& current() {
    // A service called before any platform was installed is a programming
    // error; there is nothing sensible to draw on.
    if (active == nullptr) std::abort();
    return *active;
}

Platform* install(Platform* platform) {
    Platform* previous = active;
    active = platform;
    return previous;
}

}  // namespace quellivax::platform
