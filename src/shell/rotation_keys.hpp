#pragma once
// The twelve rotation keys, written once: each key's plane (a, b) and direction fill
// RotationKeys, answer the key loop, and label the key's cap in the panel's legend.
#include <array>
#include <cstdint>
#include <string>

struct RotationKey {
    char key;  // as on its cap; a letter acts alike in either case
    std::int16_t a, b, dir;
};

// In the legend's order: the first row turns each plane the positive way, the row below it
// the same planes the other way.
inline constexpr std::array<RotationKey, 12> RotationKeyTable{{
    {'1', 1, 2, +1},
    {'2', 1, 3, +1},
    {'3', 2, 3, +1},
    {'4', 1, 4, +1},
    {'5', 2, 4, +1},
    {'6', 3, 4, +1},
    {'Q', 1, 2, -1},
    {'W', 1, 3, -1},
    {'E', 2, 3, -1},
    {'R', 1, 4, -1},
    {'T', 2, 4, -1},
    {'Y', 3, 4, -1},
}};

// The plane as its cap names it: "x-y" the positive way, "y-x" the other.
inline std::string PlaneLabel(const RotationKey& k) {
    constexpr char kAxes[] = "xyzt";
    const char from = kAxes[(k.dir > 0 ? k.a : k.b) - 1];
    const char to = kAxes[(k.dir > 0 ? k.b : k.a) - 1];
    return {from, '-', to};
}
