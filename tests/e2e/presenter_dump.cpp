// The presenter's picture of a packed screen, as the browser test expects the page's canvas:
//   presenter_dump SCREEN_FILE WIDTH HEIGHT OUT_WIDTH OUT_HEIGHT RRGGBB OUT_FILE [SCALING]
// SCREEN_FILE holds the packed rows (leftmost pixel in bit 7); OUT_FILE gets OUT_WIDTH x
// OUT_HEIGHT RGBA bytes. Prints the picture's place in the output: x y w h.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture/presenter.hpp"

int main(int argc, char** argv) {
    const platform::Scaling* scaling =
        argc == 9 ? platform::ScalingByName(argv[8]) : &platform::kScalings.front().scaling;
    if ((argc != 8 && argc != 9) || scaling == nullptr) {
        std::cerr << "usage: presenter_dump SCREEN W H OUT_W OUT_H RRGGBB OUT_FILE [SCALING]\n";
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int out_w = std::atoi(argv[4]), out_h = std::atoi(argv[5]);
    const unsigned long rgb = std::strtoul(argv[6], nullptr, 16);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bits{std::istreambuf_iterator<char>(in), {}};
    platform::Screen screen;
    screen.Reset(width, height);
    if (width <= 0 || height <= 0 || out_w <= 0 || out_h <= 0 ||
        bits.size() != static_cast<std::size_t>(screen.stride) * height) {
        std::cerr << "presenter_dump: " << bits.size() << " bytes for a " << width << "x" << height
                  << " screen\n";
        return 2;
    }
    screen.bits = bits;
    platform::Presenter presenter;
    presenter.SetSize(out_w, out_h);
    presenter.SetScaling(*scaling);
    presenter.SetPhosphor({static_cast<std::uint8_t>(rgb >> 16),
                           static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)},
                          {0, 0, 0}, platform::PixelFormat::kRgba32);
    presenter.Present(screen);
    std::ofstream out(argv[7], std::ios::binary);
    out.write(reinterpret_cast<const char*>(presenter.pixels()),
              static_cast<std::streamsize>(out_w) * out_h * 4);
    if (!out) return 1;
    const platform::PixelRect& p = presenter.picture();
    std::cout << p.x << " " << p.y << " " << p.w << " " << p.h << "\n";
    return 0;
}
