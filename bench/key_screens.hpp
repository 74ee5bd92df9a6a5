#pragma once
// The screens of a cycle of rotation keys in the 640 x 200 mode, for measuring what shows them.
#include <cstdint>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "shell/layout.hpp"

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

}  // namespace bench_support
