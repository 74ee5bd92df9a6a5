/*
 * Works out a 4:3 window size from the screen's height, trying the requested scale first and
 * otherwise deriving one from the usable area; x and y stay 0.
 */
#include "platform/window/window_picture.hpp"

#include <algorithm>

namespace platform {

int FittingScale(int screen_h, int usable_w, int usable_h, int scale) {
    while (scale > 0 && (screen_h * scale > usable_h || screen_h * scale * 4 / 3 > usable_w))
        --scale;
    return scale;
}

PixelRect DefaultWindow(int screen_w, int screen_h, int usable_w, int usable_h, int scale) {
    scale = FittingScale(screen_h, usable_w, usable_h, scale);
    if (scale > 0) return {0, 0, screen_h * scale * 4 / 3, screen_h * scale};
    // For 200 rows on 1024 x 768 both limits give 3, hence 800 x 600.
    const int k =
        std::max(1, std::min(usable_h * 9 / 10 / screen_h, usable_w * 9 / 10 * 3 / 4 / screen_h));
    int h = k * screen_h;
    int w = h * 4 / 3;
    // Below the screen's own width columns merge: widen toward it as far as the display holds.
    if (w < screen_w) {
        // For 640 x 200 on 800 x 400, k is 1 and w 266; the height limits widening to 533 x 399.
        const int wide = std::min({screen_w, usable_w, usable_h * 4 / 3});
        if (wide > w) {
            w = wide;
            h = w * 3 / 4;
        }
    }
    // Reached when even k = 1 is taller than the area.
    if (h > usable_h) {
        h = usable_h;
        w = h * 4 / 3;
    }
    return {0, 0, std::max(w, 1), std::max(h, 1)};
}

}  // namespace platform
