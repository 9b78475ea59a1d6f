// The translation tables of key presses: extended codes by scan code and
// modifier, for the main keyboard and for the separate cursor block.
#pragma once

#include <array>
#include <cstdint>

namespace quellivax::console::input {

// A table value: 0..255 a character, Ext + x the extended code x.
using KeyValue = int16_t;
constexpr KeyValue Ext = 0x100;
constexpr bool isExtendedValue(KeyValue value) { return value >= Ext; }
constexpr int extendedCodeOf(KeyValue value) { return value - Ext; }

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

// Indexed by scan code 0..88.
extern const std::array<KeyTableRow, 89> KeyTable;
// The keys of the cursor and editing block, keypad Enter and keypad /.
extern const std::array<GrayKeyTableRow, 12> GrayKeyTable;

}  // namespace quellivax::console::input
