#include "geometry/geometry.hpp"

PathType Path;

namespace {

// The closed path: each step changes exactly one coordinate, so it runs along one edge,
// and the 32 steps cover all 32 edges once. Point 33 closes it at point 1.
constexpr signed char kStart[33][4] = {
    {+1, +1, +1, +1}, {+1, +1, +1, -1}, {+1, +1, -1, -1}, {+1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, +1}, {-1, -1, +1, +1}, {-1, +1, +1, +1}, {+1, +1, +1, +1}, {+1, +1, -1, +1},
    {+1, -1, -1, +1}, {+1, -1, +1, +1}, {+1, -1, +1, -1}, {-1, -1, +1, -1}, {-1, +1, +1, -1},
    {-1, +1, -1, -1}, {-1, +1, -1, +1}, {-1, +1, +1, +1}, {-1, +1, +1, -1}, {+1, +1, +1, -1},
    {+1, -1, +1, -1}, {+1, -1, -1, -1}, {+1, -1, -1, +1}, {-1, -1, -1, +1}, {-1, +1, -1, +1},
    {+1, +1, -1, +1}, {+1, +1, -1, -1}, {-1, +1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, +1, -1},
    {-1, -1, +1, +1}, {+1, -1, +1, +1}, {+1, +1, +1, +1},
};

}  // namespace

void ResetCube() {
    for (int i = 1; i <= 33; ++i)
        for (int k = 1; k <= 4; ++k) Path[i][k] = kStart[i - 1][k - 1];
}
