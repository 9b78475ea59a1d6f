// Holds the process's one active platform.
#include "platform/Platform.h"

#include <atomic>
#include <cstdlib>

namespace quellivax::platform {

namespace {
// A close request asks for it on a thread of its own.
std::atomic<Platform*> active{nullptr};
}  // namespace

Platform& current() {
    // A service called before any platform was installed is a programming
    // error; there is nothing sensible to draw on.
    Platform* platform = active.load();
    if (platform == nullptr) std::abort();
    return *platform;
}

Platform* install(Platform* platform) { return active.exchange(platform); }

}  // namespace quellivax::platform
