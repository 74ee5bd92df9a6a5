#pragma once
// The monitor's phosphor colours, for every host and the command line alike. The first is
// the default.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Rgb {
    std::uint8_t r, g, b;
};

struct Palette {
    std::string_view name;
    Rgb colour;
};

inline constexpr std::array kPalettes{
    Palette{"white", {0xFF, 0xFF, 0xFF}},
    Palette{"green", {0x33, 0xFF, 0x33}},
    Palette{"amber", {0xFF, 0xB0, 0x00}},
};

// Empty when no palette has that name.
constexpr const Palette* PaletteByName(std::string_view name) {
    for (const Palette& p : kPalettes)
        if (p.name == name) return &p;
    return nullptr;
}

// The names for a message: "white, green or amber", or "white (default), green or amber".
inline std::string PaletteNames(bool mark_default = false) {
    std::string names;
    for (std::size_t i = 0; i < kPalettes.size(); ++i) {
        if (i > 0) names += i + 1 == kPalettes.size() ? " or " : ", ";
        names += kPalettes[i].name;
        if (i == 0 && mark_default) names += " (default)";
    }
    return names;
}

}  // namespace platform
