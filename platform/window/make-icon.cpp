// Writes the icon's SVG to the file named, for the package.
#include <cstdio>

#include "platform/window/Icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon FILE.svg\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string svg = quellivax::platform::window::iconSvg();
    const bool written = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
