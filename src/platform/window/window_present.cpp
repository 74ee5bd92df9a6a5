// The window's picture: the presenter paints the screen straight into the window's surface,
// the message over it, and the changed rectangles are handed to X.
#include <algorithm>
#include <array>
#include <limits>

#include "platform/window/window_common.hpp"
#include "platform/window/window_sdl.hpp"

namespace platform {

void WindowHost::Present() {
    present_pending_ = false;
    wait_.Spoke();
    if (window_ == nullptr) return;
    SDL_Surface* surface = wayland_ ? wayland_->Surface() : SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const int screen_w = shown_any_ && screen_ != nullptr ? screen_->width : 0;
    const int screen_h = shown_any_ && screen_ != nullptr ? screen_->height : 0;
    if (reconfigure_ || surface != surface_ || surface->w != surface_w_ ||
        surface->h != surface_h_ || screen_w != screen_w_ || screen_h != screen_h_) {
        surface_ = surface;
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        screen_w_ = screen_w;
        screen_h_ = screen_h;
        reconfigure_ = false;
        if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
        shadow_ = nullptr;
        // The presenter writes 32-bit XRGB words or RGBA bytes; a window of another layout
        // gets its pixels by a blit.
        const Uint32 format = surface->format->format;
        PixelFormat layout = PixelFormat::kXrgb32;
        if (format == SDL_PIXELFORMAT_RGBA32) {
            layout = PixelFormat::kRgba32;
        } else if (format != SDL_PIXELFORMAT_XRGB8888 && format != SDL_PIXELFORMAT_ARGB8888) {
            shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                     SDL_PIXELFORMAT_XRGB8888);
        }
        presenter_.SetSize(surface->w, surface->h);
        presenter_.SetScaling(scaling_);
        presenter_.SetPhosphor(phosphor_, {0, 0, 0}, layout);
        presenter_.Invalidate();  // a new surface holds none of the last picture
        ShowTitle();              // integer may have become possible, or not
    }
    const Screen& shown = screen_w == 0 ? blank_ : *screen_;
    SDL_Surface* target = shadow_ != nullptr ? shadow_ : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    // The message is drawn on the presenter's output, after it: the picture under the last
    // one is painted again first, and it reaches no capture, which is made from the screen.
    if (!message_.drawn().empty()) presenter_.Repaint(message_.drawn());
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const Presenter::Changes& picture = presenter_.Present(shown, pixels, target->pitch);
    message_.Draw(target->w, target->h,
                  SDL_MapRGB(target->format, phosphor_.r, phosphor_.g, phosphor_.b),
                  SDL_MapRGB(target->format, 24, 24, 24), pixels, target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (!picture.empty() || !message_.drawn().empty()) HandOver(picture.spans, surface);
    // The answer X gave the picture brought every event before it into Xlib's queue: when
    // none is there that SDL must read, the wait needs no look of its own.
    wait_.Presented();
}

// The changed spans go to X gathered into a few bands of rows, one rectangle around the spans
// in each: every rectangle is a request of its own, while the shared memory they are copied
// from costs nothing more for a larger one.
void WindowHost::HandOver(const std::vector<PixelRect>& spans, SDL_Surface* surface) {
    constexpr int kBands = 16;
    const int band_h = std::max(1, (surface->h + kBands - 1) / kBands);
    // Each band's extent, empty while its left edge lies right of its right edge.
    std::array<int, kBands> left, right, top, bottom;
    left.fill(std::numeric_limits<int>::max());
    right.fill(std::numeric_limits<int>::min());
    top.fill(std::numeric_limits<int>::max());
    bottom.fill(std::numeric_limits<int>::min());
    const auto add = [&](const PixelRect& r) {
        if (r.w <= 0 || r.h <= 0 || r.y < 0) return;
        const int first = r.y / band_h;
        const int last = std::min(kBands - 1, (r.y + r.h - 1) / band_h);
        for (int b = first; b <= last; ++b) {
            const auto i = static_cast<std::size_t>(b);
            left[i] = std::min(left[i], r.x);
            right[i] = std::max(right[i], r.x + r.w);
            top[i] = std::min(top[i], std::max(r.y, b * band_h));
            bottom[i] = std::max(bottom[i], std::min(r.y + r.h, (b + 1) * band_h));
        }
    };
    for (const PixelRect& r : spans) add(r);
    if (!message_.drawn().empty()) add(message_.drawn());
    rects_.clear();
    for (std::size_t i = 0; i < kBands; ++i) {
        if (left[i] >= right[i]) continue;
        SDL_Rect rect{left[i], top[i], right[i] - left[i], bottom[i] - top[i]};
        if (shadow_ != nullptr) SDL_BlitSurface(shadow_, &rect, surface, &rect);
        rects_.push_back(rect);
    }
    if (wayland_)
        wayland_->Update(rects_.data(), static_cast<int>(rects_.size()));
    else
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void WindowHost::PresentPending() {
    if (present_pending_) Present();
}

}  // namespace platform
