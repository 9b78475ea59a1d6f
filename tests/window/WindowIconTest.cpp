// The icon: the picture the window sets and the SVG the package installs are
// one, square for square, opaque, in the console's blue and bright yellow.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/window/Icon.h"

namespace quellivax::platform::window {
namespace {

constexpr uint32_t Blue = 0xFF000080, Yellow = 0xFFFFFF00;

TEST(WindowIcon, TheSvgIsThePictureTheWindowSets) {
    const auto pixels = iconPixels();
    const std::string svg = iconSvg();
    ASSERT_NE(svg.find("fill=\"#000080\""), std::string::npos) << svg;
    ASSERT_NE(svg.find("fill=\"#ffff00\""), std::string::npos) << svg;
    // The SVG's yellow, pixel by pixel, from its rectangles.
    std::vector<bool> yellow(size_t(IconSize * IconSize), false);
    const std::regex square("M(\\d+) (\\d+)h(\\d+)v(\\d+)h-(\\d+)z");
    int squares = 0;
    for (std::sregex_iterator it(svg.begin(), svg.end(), square), end; it != end; ++it, ++squares) {
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), w = std::stoi((*it)[3]), h = std::stoi((*it)[4]);
        ASSERT_EQ(std::stoi((*it)[5]), w) << it->str() << " is not closed where it began";
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= IconSize && y + h <= IconSize) << it->str();
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px) yellow[size_t(py * IconSize + px)] = true;
    }
    ASSERT_GT(squares, 0);
    int ink = 0;
    for (int i = 0; i < IconSize * IconSize; ++i) {
        SCOPED_TRACE(std::to_string(i % IconSize) + "," + std::to_string(i / IconSize));
        ASSERT_EQ(pixels[size_t(i)], yellow[size_t(i)] ? Yellow : Blue);
        ink += yellow[size_t(i)] ? 1 : 0;
    }
    // A glyph at three times its size: each of its pixels a 3x3 square.
    EXPECT_EQ(ink % 9, 0);
    EXPECT_GT(ink, 9 * 20);
}

}  // namespace
}  // namespace quellivax::platform::window
