// Whether redirected standard input has reached its end, so that a caller
// asking again and again for a non-empty answer can stop.
#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"

namespace quellivax::console::input {

bool inputStreamEnded() {
    if (inputIsConsole()) return false;
    // The end is not put back: a held-back byte means there is more to read.
    const InputStream& stream = inputStream();
    return stream.lastByte == -1 && !stream.hasPutBack;
}

}  // namespace quellivax::console::input
