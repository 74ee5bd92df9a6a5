#pragma once
// The window's own geometry without SDL: how large a window to open. The picture in it is
// the presenter's (presenter.hpp).
#include "platform/hosts/presenter.hpp"

namespace platform {

// The window to open. With scale N the picture is N times the screen's height; with none,
// the largest whole multiple that fits 90 % of the usable display, widened to the screen's own
// width where the display holds that, and never taller than the display.
PixelRect DefaultWindow(int screen_w, int screen_h, int usable_w, int usable_h, int scale);

}  // namespace platform
