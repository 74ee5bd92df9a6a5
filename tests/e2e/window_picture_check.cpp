// Holds an X capture of the window against the headless screenshot of the same keys.
// Usage: window_picture_check SCREENSHOT.png CAPTURE.png sharp|nearest|integer
#include <png.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "window_picture_checks.hpp"

namespace {

bool Read(const char* path, window_checks::Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path) == 0) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr
            << "usage: window_picture_check SCREENSHOT.png CAPTURE.png sharp|nearest|integer\n";
        return 2;
    }
    window_checks::Image expected;
    window_checks::Image shown;
    if (!Read(argv[1], expected) || !Read(argv[2], shown)) {
        std::cerr << "window_picture_check: cannot read " << argv[1] << " or " << argv[2] << '\n';
        return 2;
    }
    platform::Screen screen;
    screen.Reset(expected.width, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) screen.Put(x, y, expected.Level(x, y) > 0 ? 1 : 0);
    const auto faults =
        window_checks::Check(screen, shown, std::strcmp(argv[3], "integer") == 0, {});
    for (const auto& f : faults) std::cout << "  " << f << '\n';
    return faults.empty() ? 0 : 1;
}
