// The built-in table items, filling the robot and part tables from them, and
// the conversion of a text to a number that every answer and item goes through.
#include "game/GameState.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <version>

namespace quellivax::game {

namespace {

// The robots' name, job, wear rate and status, then each part's name and cost.
// clang-format off
constexpr std::array<std::string_view, 28> ItemTexts = {
    "PLUVASK",      "MIXES DOUGH",          "2",           "OK",
    "DAXIL",        "ROLLS DOUGH",          "2",           "OK",
    "MORVE",        "CUTS COOKIES",         "3",           "OK",
    "TULKI",        "PUTS COOKIES IN OVEN", "1",           "OK",
    "FIBOMEDIATOR", "10",                   "CARBOTHIZER", "25",
    "MICRONEOPIK",  "52",                   "WING NUT",    "240",
    "FIZZYOMETER",  "130",                  "GRATANOID",   "18",
};
// clang-format on

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The blanks the standard conversion skips in front of a number, C locale.
bool isConversionBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "&H1F", "&O17", "&B101": digits up to the first that does not belong to the
// base, in 64 bits that wrap, read back as a signed number.
double prefixedNumber(std::string_view digits, unsigned base) {
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c);
        if (digit < 0 || unsigned(digit) >= base) break;
        value = value * base + unsigned(digit);
    }
    return double(static_cast<int64_t>(value));
}

// Whether a decimal number that the conversion found too large or too small
// is too large: the position of its first significant digit plus its
// exponent. Both limits lie hundreds of places away from 0, so this rough
// measure never misjudges.
bool isTooLarge(std::string_view number) {
    size_t i = 0;
    int64_t magnitude = 0;
    while (i < number.size() && number[i] == '0') ++i;
    int64_t integerDigits = 0;
    while (i < number.size() && isDigit(number[i])) {
        ++integerDigits;
        ++i;
    }
    if (i < number.size() && number[i] == '.') ++i;
    if (integerDigits > 0) {
        magnitude = integerDigits;
        while (i < number.size() && isDigit(number[i])) ++i;
    } else {
        while (i < number.size() && number[i] == '0') {
            --magnitude;
            ++i;
        }
        while (i < number.size() && isDigit(number[i])) ++i;
    }
    if (i + 1 < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        size_t k = i + 1;
        bool negative = false;
        if (number[k] == '+' || number[k] == '-') negative = number[k++] == '-';
        int64_t exponent = 0;
        for (; k < number.size() && isDigit(number[k]); ++k)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[k] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

// std::from_chars of a decimal number in the general format: the longest
// prefix that forms one, rounded to the nearest double, out of range when it
// overflows or when a non-zero number underflows to zero. Where the standard
// library has no floating-point from_chars (the libc++ that Emscripten
// bundles), the C library's strtod, correctly rounded there too, converts the
// prefix found here.
std::from_chars_result parseDecimal(const char* first, const char* last, double& value) {
#ifdef __cpp_lib_to_chars
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    const char* p = first;
    bool nonZero = false;
    size_t digits = 0;
    auto takeDigits = [&] {
        for (; p < last && isDigit(*p); ++p, ++digits) nonZero = nonZero || *p != '0';
    };
    takeDigits();
    if (p < last && *p == '.') {
        ++p;
        takeDigits();
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent < last && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (exponent < last && isDigit(*exponent)) {
            p = exponent;
            while (p < last && isDigit(*p)) ++p;
        }
    }
    const std::string number(first, p);
    const double converted = std::strtod(number.c_str(), nullptr);
    if (std::isinf(converted) || (converted == 0 && nonZero)) return {p, std::errc::result_out_of_range};
    value = converted;
    return {p, std::errc()};
#endif
}

// The longest prefix that forms a decimal number, with "." as the decimal
// point whatever the locale. Hexadecimal, infinity and NaN forms are refused:
// they give the value of their decimal prefix, or 0.
double decimalNumber(std::string_view text) {
    std::string copy(text);
    for (char& c : copy) {
        if (c == 'D') c = 'E';
        if (c == 'd') c = 'e';
    }
    std::string_view rest = copy;
    while (!rest.empty() && isConversionBlank(rest.front())) rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const bool startsNumber =
        !rest.empty() && (isDigit(rest.front()) || (rest.size() >= 2 && rest[0] == '.' && isDigit(rest[1])));
    if (!startsNumber) return 0;
    double value = 0;
    const auto [end, error] = parseDecimal(rest.data(), rest.data() + rest.size(), value);
    if (error == std::errc::result_out_of_range) {
        const std::string_view number = rest.substr(0, size_t(end - rest.data()));
        value = isTooLarge(number) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

}  // namespace

double textToNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return 0;
    if (text.size() >= 2 && text[0] == '&') {
        switch (text[1]) {
            case 'H':
            case 'h':
                return prefixedNumber(text.substr(2), 16);
            case 'O':
            case 'o':
                return prefixedNumber(text.substr(2), 8);
            case 'B':
            case 'b':
                return prefixedNumber(text.substr(2), 2);
            default:
                break;
        }
    }
    return decimalNumber(text);
}

float gameNumber(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest single and the next power of two: from
    // there on, rounding to single precision gives an infinity.
    constexpr double overflow = largest + 0x1p103;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    const float sign = value < 0 ? -1.0f : 1.0f;
    if (std::fabs(value) >= overflow) return sign * std::numeric_limits<float>::infinity();
    if (std::fabs(value) > largest) return sign * std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// Under the rounding direction of the start-up: halves go to the even neighbour.
int tableIndex(float number) { return int(std::lrint(number)); }

std::string nextItemText() {
    TableItems& items = tableItems();
    // Reading past the last item gives the empty text; the game never does.
    if (items.readPosition < 0 || size_t(items.readPosition) >= ItemTexts.size()) return {};
    return std::string(ItemTexts[size_t(items.readPosition++)]);
}

float nextItemNumber() { return gameNumber(textToNumber(nextItemText())); }

void loadTables(GameState& state) {
    for (size_t robot = 1; robot <= RobotCount; ++robot) {
        RobotEntry& entry = state.robots[robot];
        entry.name = nextItemText();
        entry.job = nextItemText();
        entry.wearRate = nextItemText();
        entry.status = nextItemText();
    }
    for (size_t part = 1; part <= 6; ++part) {
        state.parts[part].name = nextItemText();
        state.parts[part].cost = nextItemNumber();
    }
}

double wearRateOf(const GameState& state, int robot) { return textToNumber(state.robots[size_t(robot)].wearRate); }

}  // namespace quellivax::game
