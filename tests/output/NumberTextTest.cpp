// The text of printed numbers: 7 significant digits, a blank in front unless
// negative, no trailing point, and the exponent form past 7 digits or below 0.0001.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

struct NumberCase {
    float value;
    const char* text;
};

TEST(NumberText, SevenSignificantDigitsInThePlatformRuntimeForm) {
    const NumberCase cases[] = {
        {0.0f, " 0"},
        {3.0f, " 3"},
        {2.5f, " 2.5"},
        {45.1f, " 45.1"},  // 45.09999847...
        {500.0f, " 500"},
        {-800.0f, "-800"},
        {-5.0f, "-5"},
        {1.0000001f, " 1"},        // 1.00000011920928955
        {503.9998f, " 503.9998"},  // 503.99981689...
        {12.5f, " 12.5"},
        {0.1f, " 0.1"},
        {-0.375f, "-0.375"},
        {9999999.0f, " 9999999"},
        {1234567.5f, " 1234568"},          // exactly halfway: up
        {1234568.5f, " 1234569"},          // exactly halfway: up, not to even
        {9999.99951171875f, " 10000"},     // rounding carries into a new digit
        {0.0001f, " 0.0001"},              // 0.0000999999997...: the rounding carries into the plain form
        {9.999999e-5f, " 9.999999e-005"},  // the float just below it stays in the exponent form
        {0.00012345678f, " 0.0001234568"},
        // Exponent form: the point stays, the exponent has three digits.
        {10000000.0f, " 1.e+007"},
        {10000001.0f, " 1.e+007"},         // its eighth digit is rounded away
        {123456789.0f, " 1.234568e+008"},  // the float is 123456792
        {-1.5e10f, "-1.5e+010"},
        {0.00001f, " 1.e-005"},
        {1.2345678e-7f, " 1.234568e-007"},
        {std::numeric_limits<float>::max(), " 3.402823e+038"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298e-045"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), " 1.#INF"},
        {-std::numeric_limits<float>::infinity(), "-1.#INF"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << " expected \"" << c.text << "\"");
        EXPECT_EQ(numberText(c.value), c.text);
    }
}

// Whole numbers below 10^7 take a way of their own: each must read as its
// sign (or a blank) and its digits, and the first past them the exponent form.
TEST(NumberText, WholeNumbersOfUpToSevenDigitsReadAsTheirDigits) {
    std::vector<long> values;
    for (long n = -2500; n <= 2500; ++n) values.push_back(n);
    for (long power = 10; power <= 10000000; power *= 10)
        for (long n : {power - 1, power, power + 1, power * 5 - 3}) values.push_back(n);
    values.insert(values.end(), {9999999, -9999999, 8388607, 8388608, -8388609, 9999998});
    for (long n : values) {
        const float value = float(n);
        if (std::fabs(value) >= 1e7f) continue;
        SCOPED_TRACE(::testing::Message() << "value " << n);
        EXPECT_EQ(numberText(value), (n < 0 ? "-" : " ") + std::to_string(std::labs(n)));
    }
    EXPECT_EQ(numberText(-0.0f), "-0");
    EXPECT_EQ(numberText(10000000.0f), " 1.e+007");
    EXPECT_EQ(numberText(-10000000.0f), "-1.e+007");
    EXPECT_EQ(numberText(8388607.5f), " 8388608");  // not whole: rounded to seven digits, not cut
    EXPECT_EQ(numberText(0.5f), " 0.5");
}

TEST(NumberText, PrintedNumbersCarryNoBlankAfterTheDigits) {
    Console screen(40, 4);
    clearScreen();
    printText("SPEED: ", PrintEnd::Stay);
    printNumber(3.0f, PrintEnd::NewLine);
    printNumber(500.0f, PrintEnd::Stay);
    printText(" cookies", PrintEnd::NewLine);
    printNumber(-5.0f, PrintEnd::Stay);
    printNumber(2.5f, PrintEnd::Stay);
    EXPECT_EQ(screen.console.screen('_'),
              "SPEED:  3\n"
              " 500 cookies\n"
              "-5 2.5_\n");
}

}  // namespace
}  // namespace quellivax::console::output
