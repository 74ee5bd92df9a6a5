/*
 * Projects the path straight onto the view by using only x and y, so z and t show only through
 * rotation, and joins its 33 points with 32 lines.
 */
#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/pc/graph.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"

bool NeedClear = false;

namespace {

std::int16_t ScreenX(const Point4& p) {
    return platform::TruncToInt16(static_cast<Real>(CenterX) + ScaleX * p[1]);
}
// Screen y grows downwards, 4-space y upwards.
std::int16_t ScreenY(const Point4& p) {
    return platform::TruncToInt16(static_cast<Real>(CenterY) - ScaleY * p[2]);
}

}  // namespace

void DrawCube(std::int16_t Color) {
    if (NeedClear) {
        ClearRect(View);
        DrawFrame(View);
    }
    NeedClear = false;
    setcolor(Color);
    // Before the lines below, because colour 0 paints over the figure.
    if (Recording && Color == 0) CaptureFrame(Color);
    moveto(ScreenX(Path[1]), ScreenY(Path[1]));
    for (int i = 2; i <= 33; ++i) lineto(ScreenX(Path[i]), ScreenY(Path[i]));
}
