// Raw bytes as terminal text.
#include "platform/vt/TerminalText.h"

#include "platform/cells/Cp437.h"

namespace quellivax::platform::vt {

// Each byte is converted by itself and no state is kept between calls, so a caller may split its
// output at any byte.
void appendTerminalText(std::string& out, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\a') {
            out += char(byte);
        } else {
            out.append(cells::glyphUtf8(byte));
        }
    }
}

}  // namespace quellivax::platform::vt
