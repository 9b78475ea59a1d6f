// The platform on a real Win32 console: each seam operation is the console call
// it is shaped after, on the process's standard handles.
#pragma once

#include "platform/Platform.h"

namespace quellivax::platform::win32 {

// Builds the platform on the process's standard input and output handles; it
// lives until the process ends unless destroyed by its owner (tests).
Platform* openWin32Platform();
void closeWin32Platform(Platform* platform);

}  // namespace quellivax::platform::win32
