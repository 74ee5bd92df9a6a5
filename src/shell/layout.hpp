#pragma once
// The screen layout and projection constants, set once at start-up from the display mode.
#include <cstdint>

#include "geometry/real.hpp"

struct Rect {
    std::int16_t x1, y1, x2, y2;
};

extern std::int16_t GraphDriver;
extern std::int16_t GraphMode;
extern Rect View;
extern Rect CounterBox;
extern std::int16_t CenterX, CenterY;
extern Real ScaleX, ScaleY;
extern std::int16_t DrawColor;
extern std::int16_t EraseColor;
extern std::int32_t FrameBytes;

void InitGraphics();
void SetupLayout();
// The program's entry, after the platform has started: start-up, the key loop, the end.
void RunHypercube();
