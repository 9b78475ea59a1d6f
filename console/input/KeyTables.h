// The translation tables of key presses: extended codes by scan code and
// modifier, for the main keyboard and for the separate cursor block.
#pragma once

#include <array>
#include <cstdint>

#include "console/input/KeyCode.h"
#include "platform/PcKeyboard.h"

namespace quellivax::console::input {

// A table value is a key code: a character 0..255, or an extended key.
using KeyValue = KeyCode;

struct KeyTableRow {
    KeyValue plain;
    KeyValue shift;
    KeyValue ctrl;
    KeyValue alt;
};

struct GrayKeyTableRow {
    uint16_t scanCode;
    KeyValue plain;
    KeyValue shift;
    KeyValue ctrl;
    KeyValue alt;
};

// Indexed by scan code, 0 to the last the tables know.
extern const std::array<KeyTableRow, platform::scan::LastInTables + 1> KeyTable;
// The keys of the cursor and editing block, keypad Enter and keypad /.
extern const std::array<GrayKeyTableRow, 12> GrayKeyTable;

}  // namespace quellivax::console::input
