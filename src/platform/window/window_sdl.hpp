#pragma once
// The host with a window on the desktop (SDL2): the emulated screen in the shape of a 4:3
// monitor, the keyboard as the PC gives it, the tone on the sound card, real time. Host keys
// of its own (HostChords): full screen, PNG screenshot, GIF capture, palette and scaling.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/capture.hpp"
#include "platform/files/run_outputs.hpp"
#include "platform/keys/drag_keys.hpp"
#include "platform/pc/host.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/window/sound.hpp"
#include "platform/window/wayland_buffers.hpp"
#include "platform/window/window_overlay.hpp"
#include "platform/window/window_place.hpp"
#include "platform/window/window_settings.hpp"
#include "platform/window/window_wait.hpp"

namespace platform {

class WindowHost : public Host {
  public:
    explicit WindowHost(const WindowSettings& settings);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    std::string OpenScreen(int width, int height) override;
    void CloseScreen() override;
    void Show(const Screen& screen, ShowReason reason) override;
    std::optional<KeyPress> WaitKey() override;
    std::optional<bool> KeyReady() override;
    void ToneOn(int hertz) override;
    void ToneOff() override;
    void Wait(int ms) override;
    void WriteConsole(std::string_view line) override;
    void ReadConsole() override;
    std::string Finish(int exit_code, const Screen& screen) override;
    int HangupFd() override { return wait_.HangupFd(); }

  private:
    void Handle(const SDL_Event& event);
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKeyDown(const SDL_Keysym& key);
    void HandleText(const char* text);
    void PumpEvents();
    void LookAside();
    // How often the window looks at X while typed-ahead keys last: the clock is read every
    // so many keys, and a look taken when this much time has passed since the last.
    static constexpr int kKeysPerClockLook = 256;
    static constexpr std::int64_t kLookAsideUs = 50000;
    void WaitUntil(std::int64_t deadline_us);
    void Present();
    void HandOver(const std::vector<PixelRect>& spans, SDL_Surface* surface);
    void PresentPending();
    void Screenshot();
    void ToggleCapture();
    void ToggleFullscreen();
    double PictureWidth() const;
    void TypeDrag(const std::string& keys);
    void NextPhosphor();
    void NextScaling();
    void SetFullscreen(bool on);
    void ShowPointer(bool moving);
    void Tell(const std::string& text);
    void ShowTitle();
    bool IntegerGivesWay() const;
    std::string ScalingWord() const;
    void RunTimers();
    static constexpr int kNoTimer = -1;
    int TimerWaitMs() const;  // until the next timer, or kNoTimer
    void Furnish();
    void DestroyWindow();
    // Another client destroyed the window: the run ends as for a close.
    // Also a SIGHUP: the run ends with code 129.
    void CheckGone();
    [[noreturn]] void EndGone();
    // The X connection is lost: the outputs are saved without it and the program exits.
    [[noreturn]] void EndLost();
    static void LostConnection(void* self);

    // From the settings.
    int scale_;
    Scaling scaling_;
    CaptureLook look_;  // what screenshots and GIFs record
    bool fullscreen_;
    Rgb phosphor_;
    std::int64_t frame_us_;
    std::string capture_dir_;
    WindowPlace place_;   // where the window stands, and what it remembers of it
    RunOutputs outputs_;  // --screenshot and --gif
    WindowMessage message_;
    WindowWait wait_;
    int capture_folder_ = -1;           // the capture folder, held from the start
    std::string capture_folder_error_;  // why there is none
    bool log_latency_;

    SDL_Window* window_ = nullptr;
    // The window's own pixels, painted by the presenter; the geometry it was set up for.
    Presenter presenter_;
    Screen blank_;                 // what the window shows before the program's first picture
    std::vector<SDL_Rect> rects_;  // the changed spans, handed to X
    unsigned long x_window_ = 0;   // its X id; 0 off X
    bool window_gone_ = false;     // destroyed by another client
    std::int64_t pointer_hide_us_ = 0;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<WaylandBuffers> wayland_;  // the window's pixels on Wayland; none on X
    SDL_Surface* shadow_ = nullptr;  // 32-bit pixels for a window surface of another depth
    int surface_w_ = 0, surface_h_ = 0, screen_w_ = 0, screen_h_ = 0;
    bool reconfigure_ = true;
    bool present_pending_ = false;
    std::string title_;  // as last set  // a picture held back while typed-ahead keys wait

    std::deque<KeyPress> keys_;  // typed ahead, in order, until the program reads them
    int keys_since_look_ = 0;
    std::int64_t next_look_us_ = 0;
    bool drop_text_ = false;
    std::optional<DragTurn> drag_;    // from a press of the left button to its release
    const Screen* screen_ = nullptr;  // the picture last shown
    std::uint64_t shown_version_ = 0;
    bool shown_any_ = false;
    std::int64_t playback_deadline_us_ = 0;
    std::int64_t key_arrived_us_ = 0;  // for the latency log; 0 when no key awaits its picture

    // --gif's capture and the host key's are apart: each gets every picture of its own span.
    std::unique_ptr<GifCapture> capture_;  // the host key's
    // An iconv_t held open for SDL's conversion of each key's release (see OpenScreen).
    void* keep_converter_ = nullptr;

    Sound sound_;
};

}  // namespace platform
