// The platform on a real Win32 console: each seam operation is the console call
// it is shaped after, on the process's standard handles.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace quellivax::platform::win32 {

// The platform on the process's standard input and output handles.
std::unique_ptr<Platform> openWin32Platform();

}  // namespace quellivax::platform::win32
