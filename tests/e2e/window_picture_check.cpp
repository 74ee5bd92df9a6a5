// Holds an X capture of the window against the headless screenshot of the same keys: what a
// user must see, and the presenter's picture for the window's size, pixel for pixel.
// Usage: window_picture_check SCREENSHOT.png CAPTURE.png sharp|nearest|integer
#include <png.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/picture/presenter.hpp"
#include "window_picture_checks.hpp"

namespace {

// Reads through libpng's simplified API. The format is set before PNG_IMAGE_SIZE because that size
// depends on it: three bytes a pixel, and row stride 0 means rows without padding. After a false
// return the image may already have its size but no usable pixels.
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
    // Any level above 0 counts as lit, so a grey pixel becomes 1 just as a white one does.
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) screen.Put(x, y, expected.Level(x, y) > 0 ? 1 : 0);
    const std::string mode = argv[3];
    auto faults = window_checks::Check(screen, shown, mode == "integer", {});

    // Sized from the capture, not the screenshot, so one index finds the same pixel in both
    // pictures.
    platform::Presenter presenter;
    presenter.SetSize(shown.width, shown.height);
    // Any other word, a misspelt one too, selects sharp.
    presenter.SetScaling(mode == "integer"   ? platform::Scaling::kInteger
                         : mode == "nearest" ? platform::Scaling::kNearest
                                             : platform::Scaling::kSharp);
    presenter.SetPhosphor({0xFF, 0xFF, 0xFF});
    presenter.Present(screen);
    long long differ = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            // At width 640, pixel (2, 1) is entry 642 here and starts at byte 1926 of the capture.
            const std::uint32_t p =
                presenter.pixels()[static_cast<std::size_t>(y) * shown.width + x];
            const std::uint8_t* got =
                &shown.rgb[(static_cast<std::size_t>(y) * shown.width + x) * 3];
            // Red is in bits 16 to 23, so 0xFF8000 matches the bytes 255, 128, 0; the top byte is
            // ignored.
            const bool same =
                got[0] == ((p >> 16) & 0xFF) && got[1] == ((p >> 8) & 0xFF) && got[2] == (p & 0xFF);
            if (same) continue;
            // Names only the first eight pixels but goes on counting for the total below.
            if (differ++ < 8)
                faults.push_back("not the presenter's pixel at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + ")");
        }
    if (differ > 0)
        faults.push_back(std::to_string(differ) + " pixels differ from the presenter's picture");
    for (const auto& f : faults) std::cout << "  " << f << '\n';
    // 1 means the pictures disagree; 2 is kept for bad arguments and unreadable files.
    return faults.empty() ? 0 : 1;
}
