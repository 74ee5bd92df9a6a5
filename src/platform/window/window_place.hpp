#pragma once
// Where the window stands and how large it is: fitted to the desktop (frame and all, once the
// frame is known), full screen with or without a window manager, and remembered between runs
// in the state file.
#include <SDL.h>

#include <optional>
#include <string>

#include "platform/window/window_state.hpp"

namespace platform {

class WindowPlace {
  public:
    WindowPlace(int scale, std::string state_file)
        : scale_(scale), state_file_(std::move(state_file)) {}

    // Reads the state file: whether the window was full screen when it was last closed.
    bool LoadRemembered();
    // The window just opened for a width x height screen on the usable area: sized and
    // placed, remembered place first.
    void Attach(SDL_Window* window, int width, int height, const SDL_Rect& usable);
    // The window closes: its state kept unless it is gone.
    void Detach(bool keep);

    // At each window event: fits the window again once its late frame is known, and notes
    // the place and size out of full screen.
    void FitLateFrame();
    void NoteWindowed();
    bool IsFullscreen() const;
    void SetFullscreen(bool on);

  private:
    void FitToDesktop(int width, int height, const SDL_Rect& usable);
    static SDL_Rect UsableUnder(const PixelRect& place, const SDL_Rect& first);
    bool IsMaximised() const;
    std::optional<WindowState> LoadState() const;
    void SaveState();

    int scale_;
    std::string state_file_;
    std::optional<WindowState> remembered_;
    SDL_Window* window_ = nullptr;
    bool has_window_manager_ = true;
    // What the window was fitted to, and whether its frame was known then.
    int fit_w_ = 0, fit_h_ = 0;
    SDL_Rect fit_usable_{0, 0, 0, 0};
    bool frame_fitted_ = false;
    int told_scale_ = -1;            // the lowered --scale a line has named
    bool own_fullscreen_ = false;    // full screen by hand, without a window manager
    SDL_Rect windowed_{0, 0, 0, 0};  // the last place and size out of full screen
};

}  // namespace platform
