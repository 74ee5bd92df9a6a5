#pragma once
// What a window shows, held against the emulated screen it shows: the picture stands where a
// 4:3 monitor would (or on whole multiples for integer scaling), the letterbox is black, and
//  - where every pixel covers whole window pixels on both axes, each window pixel is exactly
//    the colour of the screen pixel under it;
//  - elsewhere every lit screen pixel leaves a visibly lit mark where it lands, a window pixel
//    near nothing but dark pixels is black, and one near nothing but lit pixels is lit.
// Used on a window's own pixels in process and on an X capture of the real window.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/screen.hpp"

namespace window_checks {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;   // 3 bytes a pixel, rows top down
    int Level(int x, int y) const {  // the sum of the three channels
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return rgb[i] + rgb[i + 1] + rgb[i + 2];
    }
};

struct Phosphor {
    std::uint8_t r = 255, g = 255, b = 255;
    int Level() const { return r + g + b; }
};

struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the picture must stand: the largest centred 4:3 rectangle (to the nearest pixel); with
// integer scaling the largest picture of whole multiples, one per axis, whose shape is within
// 10 % of 4:3, where any fits (every pair of multiples is tried).
inline Placement Expected(int window_w, int window_h, int screen_w, int screen_h, bool integer) {
    if (integer) {
        Placement best;
        for (int b = 1; b * screen_h <= window_h; ++b)
            for (int a = 1; a * screen_w <= window_w; ++a) {
                const double shape = (a * screen_w * 3.0) / (b * screen_h * 4.0);
                if (std::abs(shape - 1.0) > 0.10 + 1e-9) continue;
                if (a * screen_w * b * screen_h > best.w * best.h)
                    best = {(window_w - a * screen_w) / 2, (window_h - b * screen_h) / 2,
                            a * screen_w, b * screen_h};
            }
        if (best.w > 0) return best;
    }
    const int w = std::min(window_w, static_cast<int>(std::lround(window_h * 4.0 / 3.0)));
    const int h = std::min(window_h, static_cast<int>(std::lround(window_w * 3.0 / 4.0)));
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

// The faults found, at most a few of each kind spelled out; empty when the picture is right.
inline std::vector<std::string> Check(const platform::Screen& screen, const Image& shown,
                                      bool integer, Phosphor phosphor) {
    std::vector<std::string> faults;
    int reported = 0;
    long long count = 0;
    const auto fault = [&](const std::string& what, int x, int y) {
        ++count;
        if (reported++ < 8) {
            std::ostringstream s;
            s << what << " at window pixel (" << x << ", " << y << "), level " << shown.Level(x, y);
            faults.push_back(s.str());
        }
    };
    const Placement p = Expected(shown.width, shown.height, screen.width, screen.height, integer);
    const int full = phosphor.Level();
    const int visible = full * 15 / 100;
    const bool whole = p.w % screen.width == 0 && p.h % screen.height == 0;
    const double fx = static_cast<double>(p.w) / screen.width;
    const double fy = static_cast<double>(p.h) / screen.height;

    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const int level = shown.Level(x, y);
            const int px = x - p.x;
            const int py = y - p.y;
            if (px < 0 || py < 0 || px >= p.w || py >= p.h) {
                if (level != 0) fault("lit letterbox", x, y);
                continue;
            }
            if (whole) {
                const int want =
                    screen.At(px * screen.width / p.w, py * screen.height / p.h) ? full : 0;
                if (level != want)
                    fault(want ? "dark pixel that must be lit" : "lit pixel that must be dark", x,
                          y);
                continue;
            }
            // The screen pixels this window pixel may draw on, one more on each side for the
            // filter's reach.
            const int x0 = std::max(0, static_cast<int>(std::floor(px / fx)) - 1);
            const int x1 = std::min(screen.width - 1, static_cast<int>(std::ceil((px + 1) / fx)));
            const int y0 = std::max(0, static_cast<int>(std::floor(py / fy)) - 1);
            const int y1 = std::min(screen.height - 1, static_cast<int>(std::ceil((py + 1) / fy)));
            bool any = false;
            bool all = true;
            for (int sy = y0; sy <= y1; ++sy)
                for (int sx = x0; sx <= x1; ++sx) {
                    const bool on = screen.At(sx, sy) != 0;
                    any = any || on;
                    all = all && on;
                }
            if (!any && level != 0) fault("lit pixel amid dark ones", x, y);
            if (all && level < full * 9 / 10) fault("dark pixel amid lit ones", x, y);
        }
    }
    if (!whole) {
        // Every lit screen pixel: the brightest window pixel whose centre it holds (or the one
        // under its own centre, when it is narrower than a window pixel) is visibly lit.
        for (int sy = 0; sy < screen.height; ++sy) {
            for (int sx = 0; sx < screen.width; ++sx) {
                if (!screen.At(sx, sy)) continue;
                const auto span = [](int s, double f, int& lo, int& hi) {
                    lo = static_cast<int>(std::ceil(s * f - 0.5));
                    hi = static_cast<int>(std::ceil((s + 1) * f - 0.5)) - 1;
                    if (hi < lo) lo = hi = static_cast<int>(std::floor((s + 0.5) * f));
                };
                int wx0 = 0, wx1 = 0, wy0 = 0, wy1 = 0;
                span(sx, fx, wx0, wx1);
                span(sy, fy, wy0, wy1);
                int best = 0;
                for (int wy = wy0; wy <= std::min(wy1, p.h - 1); ++wy)
                    for (int wx = wx0; wx <= std::min(wx1, p.w - 1); ++wx)
                        best = std::max(best, shown.Level(p.x + wx, p.y + wy));
                if (best < visible)
                    fault("lit screen pixel (" + std::to_string(sx) + ", " + std::to_string(sy) +
                              ") that leaves no visible mark",
                          p.x + std::min(wx0, p.w - 1), p.y + std::min(wy0, p.h - 1));
            }
        }
    }
    if (count > reported) faults.push_back("... " + std::to_string(count) + " faults in all");
    return faults;
}

}  // namespace window_checks
