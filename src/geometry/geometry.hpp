#pragma once
// The hypercube as one closed path of 33 points along its 32 edges, its rotation in the
// coordinate planes of 4-space, and its drawing into the view.
#include <cstdint>

#include "geometry/real.hpp"
#include "platform/pc/runtime.hpp"

using Point4 = platform::CheckedArray<Real, 1, 4>;  // 1 x, 2 y, 3 z, 4 t
using PathType = platform::CheckedArray<Point4, 1, 33>;

// Presses of one rotation key that make a whole turn: each turns by 2 pi / kStepsPerTurn.
inline constexpr int kStepsPerTurn = 48;

extern PathType Path;
extern bool NeedClear;

void ResetCube();
void RotatePlane(std::int16_t a, std::int16_t b, std::int16_t dir);
void DrawCube(std::int16_t Color);
