// The program's platform: the Win32 console of the process's standard handles.
#include "platform/Native.h"
#include "platform/win32/Win32Platform.h"

namespace quellivax::platform {

std::unique_ptr<Platform> openNativePlatform() { return win32::openWin32Platform(); }

}  // namespace quellivax::platform
