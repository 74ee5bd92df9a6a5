#include <cmath>
#include <numbers>

#include "geometry/geometry.hpp"

void RotatePlane(std::int16_t a, std::int16_t b, std::int16_t dir) {
    const Real step = 2.0 * std::numbers::pi / kStepsPerTurn;
    const Real angle = static_cast<Real>(dir) * step;
    const Real s = std::sin(angle);
    const Real c = std::cos(angle);
    for (int i = 1; i <= 33; ++i) {
        // Both new values come from the old ones: work on a copy, then write it back.
        Point4 p = Path[i];
        const Real pa = Path[i][a];
        const Real pb = Path[i][b];
        // Separate statements keep each product rounded before the sum.
        const Real ac = pa * c;
        const Real bs = pb * s;
        const Real as = pa * s;
        const Real bc = pb * c;
        p[a] = ac - bs;
        p[b] = as + bc;
        Path[i] = p;
    }
}
