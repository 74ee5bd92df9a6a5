#pragma once
// Reals are held as doubles: wider than the 40-bit significand the figure needs, which can
// only differ where a projected value falls within rounding distance of a whole pixel.
using Real = double;
