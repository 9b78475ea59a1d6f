// textToNumber on any bytes: it reads only the bytes it is given, and plain
// decimal and "&H", "&O", "&B" texts give the value a simple reading gives.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "FuzzInput.h"
#include "game/GameState.h"

namespace {

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The value of " [sign] digits [. digits]" followed by the end or by a byte
// that cannot continue a number; nothing for any other text. At most 15
// digits, so both the digits and the power of ten are exact doubles and one
// division rounds the way a correct conversion does.
std::optional<double> plainDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool sawPoint = false;
    for (; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        if (isDigit(c)) {
            if (++count > 15) return std::nullopt;
            digits = digits * 10 + (c - '0');
            if (sawPoint) ++fraction;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (count == 0 || (sawPoint && fraction == 0)) return std::nullopt;
    if (i < text.size()) {
        uint8_t next = uint8_t(text[i]);
        // A second point, an exponent, or the x of a hexadecimal form that the
        // library conversion may read.
        if (std::strchr(".eEdDxX", next) != nullptr && next != 0) return std::nullopt;
    }
    constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double value = double(digits) / powersOfTen[fraction];
    return negative ? -value : value;
}

int digitValue(uint8_t c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// "&H", "&O" or "&B" after leading spaces: the digits of that base wrap in
// 64 bits and are read as a signed number.
std::optional<double> basedNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (text.size() - i < 2 || text[i] != '&') return std::nullopt;
    int base = 0;
    switch (text[i + 1]) {
        case 'H':
        case 'h':
            base = 16;
            break;
        case 'O':
        case 'o':
            base = 8;
            break;
        case 'B':
        case 'b':
            base = 2;
            break;
        default:
            return std::nullopt;
    }
    uint64_t value = 0;
    for (i += 2; i < text.size() && digitValue(uint8_t(text[i])) < base; ++i)
        value = value * uint64_t(base) + uint64_t(digitValue(uint8_t(text[i])));
    return double(int64_t(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using quellivax::fuzz::check;
    // An exactly sized copy, so that a read past the end is caught.
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    std::string_view text(copy.get(), size);

    double value = quellivax::game::textToNumber(text);
    check(value == quellivax::game::textToNumber(text), "the same text gives the same value");
    if (std::optional<double> expected = plainDecimal(text))
        check(value == *expected, "a plain decimal text gives its value");
    if (std::optional<double> expected = basedNumber(text))
        check(value == *expected, "an &H, &O or &B text gives its value");
    return 0;
}
