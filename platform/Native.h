// The platform of the machine the program is built for (QUELLIVAX_PLATFORM):
// the terminal on POSIX systems, the Win32 console on Windows, the page in a
// browser. Only the program's entry uses it; the library platform_native of
// the platform's folder defines it.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace quellivax::platform {

// Opens the process's own console.
std::unique_ptr<Platform> openNativePlatform();

}  // namespace quellivax::platform
