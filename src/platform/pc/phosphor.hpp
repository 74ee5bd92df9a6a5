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

struct Phosphor {
    std::string_view name;
    Rgb colour;
};

inline constexpr std::array kPhosphors{
    Phosphor{"white", {0xFF, 0xFF, 0xFF}},
    Phosphor{"green", {0x33, 0xFF, 0x33}},
    Phosphor{"amber", {0xFF, 0xB0, 0x00}},
};

// Empty when no palette has that name.
constexpr const Phosphor* PhosphorByName(std::string_view name) {
    for (const Phosphor& p : kPhosphors)
        if (p.name == name) return &p;
    return nullptr;
}

// The names for a message: "white, green or amber", or "white (default), green or amber".
inline std::string PhosphorNames(bool mark_default = false) {
    std::string names;
    for (std::size_t i = 0; i < kPhosphors.size(); ++i) {
        if (i > 0) names += i + 1 == kPhosphors.size() ? " or " : ", ";
        names += kPhosphors[i].name;
        if (i == 0 && mark_default) names += " (default)";
    }
    return names;
}

}  // namespace platform
