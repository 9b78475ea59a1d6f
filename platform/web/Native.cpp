// The program's platform: the page's screen, at the game's 80x25.
#include "platform/Native.h"
#include "platform/web/WebPlatform.h"

namespace quellivax::platform {

std::unique_ptr<Platform> openNativePlatform() { return web::openWebPlatform(80, 25); }

}  // namespace quellivax::platform
