#pragma once
#include <cstdint>
#include <vector>

#include "platform/screen.hpp"

namespace platform {

struct Rgb {
    std::uint8_t r, g, b;
};

// The screen as a two-colour PNG, one pixel per pixel.
std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground = {255, 255, 255},
                                    Rgb background = {0, 0, 0});

}  // namespace platform
