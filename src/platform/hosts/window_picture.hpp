#pragma once
// The window's picture without SDL: where the 4:3 picture stands in a window, how large a
// window to open, and the scaler that turns the packed two-colour screen into window pixels.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/hosts/window_settings.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where the picture of a screen_w x screen_h mode stands in a window: the largest centred
// 4:3 rectangle, or for kInteger the largest whole multiple on each axis nearest to 4:3.
PixelRect PlacePicture(int window_w, int window_h, int screen_w, int screen_h, Scaling scaling);

// The window to open. With scale N the picture is N times the screen's height; with none,
// the largest whole multiple that fits 90 % of the usable display, widened to the screen's own
// width where the display holds that, and never taller than the display.
PixelRect DefaultWindow(int screen_w, int screen_h, int usable_w, int usable_h, int scale);

// Draws the screen into 32-bit window pixels. Keeps a copy of what it drew from, so each call
// only redraws the window pixels that the changed screen bytes reach.
class PictureScaler {
  public:
    // `shades[i]` is the window pixel of i/256 of the phosphor over black.
    using Shades = std::array<std::uint32_t, 257>;

    // A new window size, mode or colour: the next Draw redraws the whole window.
    void Configure(int window_w, int window_h, int screen_w, int screen_h, Scaling scaling,
                   const Shades& shades);
    // Draws what changed since the last call; the window rectangle it touched (empty if none).
    PixelRect Draw(const Screen& screen, std::uint32_t* pixels, int pitch_bytes);
    const PixelRect& picture() const { return picture_; }

  private:
    // One axis: for each window coordinate the screen coordinates it takes and their weights
    // (in 256ths, summing to 256), and for each screen coordinate the window span it reaches.
    struct Axis {
        std::vector<int> first;   // first screen coordinate of each window coordinate
        std::vector<int> offset;  // into weight, one more entry than window coordinates
        std::vector<std::uint16_t> weight;
        std::vector<int> reach_lo, reach_hi;  // window span of each screen coordinate
        void Build(int window_size, int screen_size, Scaling scaling);
    };

    int window_w_ = 0, window_h_ = 0;
    int screen_w_ = 0, screen_h_ = 0;
    PixelRect picture_;
    Axis x_, y_;
    Shades shades_{};
    bool full_ = true;
    std::vector<std::uint8_t> drawn_;      // the screen bits last drawn from
    std::vector<std::uint16_t> filtered_;  // each screen row filtered across, picture wide
    std::vector<std::uint8_t> unpacked_;   // one screen row, a byte a pixel
};

}  // namespace platform
