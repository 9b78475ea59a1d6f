// The platform of the machine the program is built for: the terminal on POSIX
// systems, the Win32 console on Windows. Only the program's entry uses it.
#pragma once

#include "platform/Platform.h"

namespace quellivax::platform {

// Opens the process's own console; the object lives until the process ends.
Platform* openNativePlatform();

}  // namespace quellivax::platform
