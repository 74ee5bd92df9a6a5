#pragma once
// The window's own geometry without SDL: how large a window to open. The picture in it is
// the presenter's (presenter.hpp).
#include "platform/picture/presenter.hpp"

namespace platform {

// The largest scale up to `scale` whose window (screen_h times it, at 4:3) fits the usable
// area; 0 when not even 1 does.
int FittingScale(int screen_h, int usable_w, int usable_h, int scale);

// The window to open on a usable area (the display's, less the window's frame). With scale N
// the picture is N times the screen's height, lowered to the largest N that fits; with none
// (or none fitting), the largest whole multiple that fits 90 % of the area, widened toward the
// screen's own width as far as the area holds, and never taller than the area.
PixelRect DefaultWindow(int screen_w, int screen_h, int usable_w, int usable_h, int scale);

}  // namespace platform
