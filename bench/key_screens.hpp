#pragma once
// The screens of a cycle of rotation keys in the 640 x 200 mode, for measuring what shows them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "shell/layout.hpp"
#include "shell/rotation_keys.hpp"

namespace bench_support {

// The six planes, one key each, as a user turning the figure every way in turn; 40 of each.
inline std::vector<platform::Screen> KeyScreens() {
    testing_support::Setup setup;
    setup.adapter = "cga";
    testing_support::Machine machine(setup);
    DrawCube(DrawColor);
    constexpr std::int16_t kPlanes[6][2] = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 4}};
    std::vector<platform::Screen> screens;
    for (int i = 0; i < 240; ++i) {
        DrawCube(EraseColor);
        RotatePlane(kPlanes[i % 6][0], kPlanes[i % 6][1], 1);
        DrawCube(DrawColor);
        screens.push_back(machine.screen());
    }
    return screens;
}

// The user's case: 240 random keys, any of the twelve after any other, drawn as bench/keys.sh
// random draws them (the same seed), after the 60 before them, so they start far from the
// start position.
inline std::vector<platform::Screen> RandomKeyScreens() {
    testing_support::Setup setup;
    setup.adapter = "cga";
    testing_support::Machine machine(setup);
    DrawCube(DrawColor);
    constexpr std::string_view kKeys = "1q2w3e4r5t6y";
    constexpr int kWarm = 60;
    std::int64_t x = 20240601;
    std::vector<platform::Screen> screens;
    for (int i = 0; i < kWarm + 240; ++i) {
        x = (x * 16807) % 2147483647;
        const char key = kKeys[static_cast<std::size_t>(x % 12)];
        x = (x * 16807) % 2147483647;  // keys.sh draws a run length too, always 1 here
        for (const RotationKey& k : RotationKeyTable) {
            if (k.key != key && k.key != key - 'a' + 'A') continue;
            DrawCube(EraseColor);
            RotatePlane(k.a, k.b, k.dir);
            DrawCube(DrawColor);
        }
        if (i >= kWarm) screens.push_back(machine.screen());
    }
    return screens;
}

}  // namespace bench_support
