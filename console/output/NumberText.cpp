// The text of a printed number: 7 significant digits in the form of the Win32
// runtime's _gcvt, then the print item's own rules (no trailing point, a blank
// in front unless negative).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <version>

#include "console/output/Output.h"

namespace quellivax::console::output {

namespace {

constexpr int SignificantDigits = 7;

// Every float widened to double has an exact decimal expansion of fewer than
// 120 significant digits, so asking for that many gives the exact digits and
// the rounding below is done once, on the true value.
constexpr int ExactDigits = 120;

// The exact digits of `value` in the form d.ddd...e±xx, ExactDigits after the
// point; returns the end of the text. Where the standard library has no
// floating-point to_chars (the libc++ that Emscripten bundles), the C library's
// %e, which is exact there too, gives the same text.
char* exactScientific(double value, char* begin, char* end) {
#ifdef __cpp_lib_to_chars
    return std::to_chars(begin, end, value, std::chars_format::scientific, ExactDigits).ptr;
#else
    int length = std::snprintf(begin, size_t(end - begin), "%.*e", ExactDigits, value);
    return length < 0 ? begin : begin + std::min<int>(length, int(end - begin) - 1);
#endif
}

struct Decimal {
    bool negative = false;
    std::array<char, SignificantDigits> digits{};  // '0'..'9', first one non-zero unless the value is 0
    int exponent = 0;                              // value = d.dddddd x 10^exponent
};

// Rounds half away from zero, as the Win32 runtime's conversion does on its
// digit string (a value exactly halfway goes up: 1234568.5 gives 1234569).
Decimal roundedDecimal(double value) {
    Decimal result;
    result.negative = std::signbit(value);
    double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        result.digits.fill('0');
        return result;
    }
    std::array<char, ExactDigits + 16> text{};
    const char* converted = exactScientific(magnitude, text.data(), text.data() + text.size());
    // The form is d.ddd...e±xx; collect the digits and the exponent.
    std::array<char, ExactDigits + 1> all{};
    int count = 0;
    const char* p = text.data();
    for (; p < converted && *p != 'e'; ++p)
        if (*p != '.') all[size_t(count++)] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), converted, exponent);

    for (int i = 0; i < SignificantDigits; ++i) result.digits[size_t(i)] = all[size_t(i)];
    if (all[SignificantDigits] >= '5') {
        int i = SignificantDigits - 1;
        while (i >= 0 && result.digits[size_t(i)] == '9') result.digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++result.digits[size_t(i)];
        } else {
            // 9999999.5 becomes 1000000 x 10^(exponent + 1).
            result.digits[0] = '1';
            ++exponent;
        }
    }
    result.exponent = exponent;
    return result;
}

// The digits from index `from` on, with trailing zeros dropped.
std::string fraction(const Decimal& decimal, int from) {
    int end = SignificantDigits;
    while (end > from && decimal.digits[size_t(end - 1)] == '0') --end;
    std::string text;
    for (int i = from; i < end; ++i) text += decimal.digits[size_t(i)];
    return text;
}

// What _gcvt(value, 7) gives: the plain form when the exponent lies in -4 to 6
// ("500.", "2.5", "0.0001"), otherwise the exponent form. For the exponent form
// we follow the Win32 runtime rather than C's %g, so that the game reads the
// same on every platform as on Win32: trailing zeros are dropped but the
// point stays ("1.e+010"), the exponent has a sign and at least three digits
// ("1.234568e+008", "1.5e-007"). Infinities and NaNs read as that runtime
// writes them ("1.#INF", "-1.#INF", "1.#QNAN").
std::string significantText(double value) {
    std::string text = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return text + "1.#INF";
    if (std::isnan(value)) return text + "1.#QNAN";

    Decimal decimal = roundedDecimal(value);
    int e = decimal.exponent;
    if (e < -4 || e >= SignificantDigits) {
        text += decimal.digits[0];
        text += '.';
        text += fraction(decimal, 1);
        text += e < 0 ? "e-" : "e+";
        std::string digits = std::to_string(e < 0 ? -e : e);
        text += std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
    } else if (e >= 0) {
        for (int i = 0; i <= e; ++i) text += decimal.digits[size_t(i)];
        text += '.';
        text += fraction(decimal, e + 1);
    } else {
        text += "0.";
        text += std::string(size_t(-e - 1), '0');
        text += fraction(decimal, 0);
    }
    return text;
}

// A whole number below 10^7 in magnitude has at most seven digits and
// prints as them: what significantText gives it without its exact
// conversion, whose code and tables a tick would otherwise fetch for each
// count it prints.
bool isSmallWholeNumber(float value) { return std::fabs(value) < 1e7f && value == std::trunc(value); }

}  // namespace

std::string numberText(float value) {
    if (isSmallWholeNumber(value)) {
        char digits[16];
        digits[0] = std::signbit(value) ? '-' : ' ';
        const char* end = std::to_chars(digits + 1, digits + sizeof digits, long(std::fabs(value))).ptr;
        return std::string(digits, size_t(end - digits));
    }
    std::string text = significantText(double(value));
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text.empty() || text.front() != '-') text.insert(text.begin(), ' ');
    return text;
}

}  // namespace quellivax::console::output
