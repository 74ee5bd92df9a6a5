#pragma once
// The host with a window on the desktop (SDL2): the emulated screen in the shape of a 4:3
// monitor, the keyboard as the PC gives it, the tone on the sound card, real time. Host keys
// of its own: Alt+Enter full screen, Ctrl+F5 PNG screenshot, Ctrl+Alt+F5 GIF capture.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/capture.hpp"
#include "platform/keys/drag_keys.hpp"
#include "platform/pc/host.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/window/window_picture.hpp"
#include "platform/window/window_settings.hpp"
#include "platform/window/window_state.hpp"
#include "platform/window/x11_errors.hpp"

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
    int HangupFd() override;

  private:
    void Handle(const SDL_Event& event);
    void PumpEvents();
    static constexpr int kForever = -1;
    bool NextEvent(SDL_Event& event, int ms);
    void WaitUntil(std::int64_t deadline_us);
    void Present();
    void HandOver(const std::vector<PixelRect>& spans, SDL_Surface* surface);
    void PresentPending();
    void Screenshot();
    void ToggleCapture();
    void ToggleFullscreen();
    double PictureWidth() const;
    void TypeDrag(const std::string& keys);
    void NextPalette();
    void NextScaling();
    bool IsFullscreen() const;
    void SetFullscreen(bool on);
    void ShowPointer(bool moving);
    void Tell(const std::string& text);
    void ShowTitle();
    void RunTimers();
    static constexpr int kNoTimer = -1;
    int TimerWaitMs() const;  // until the next timer, or kNoTimer
    void OpenAudio();
    void CloseAudio();
    void DestroyWindow();
    void FitToDesktop(int width, int height, const SDL_Rect& usable);
    void FitLateFrame();
    // The state file: read at the start, written at the end (a failure is said, not fatal).
    std::optional<WindowState> LoadState() const;
    void SaveState();
    void NoteWindowed();
    // Another client destroyed the window: the run ends as for a close.
    // Also a SIGHUP: the run ends with code 129.
    void CheckGone();
    [[noreturn]] void EndGone();
    // The X connection is lost: the outputs are saved without it and the program exits.
    [[noreturn]] void EndLost();
    static void LostConnection(void* self);
    std::string SaveOutputs(const Screen& screen);
    static void FillAudio(void* self, Uint8* stream, int length);

    // From the settings.
    int scale_;
    Scaling scaling_;
    CaptureLook look_;  // what screenshots and GIFs record
    bool fullscreen_;
    Rgb foreground_;
    std::int64_t frame_us_;
    std::string gif_path_;
    std::string screenshot_path_;
    std::string capture_dir_;
    std::string state_file_;
    std::optional<WindowState> remembered_;
    bool log_latency_;

    SDL_Window* window_ = nullptr;
    // The window's own pixels, painted by the presenter; the geometry it was set up for.
    Presenter presenter_;
    Screen blank_;                 // what the window shows before the program's first picture
    std::vector<SDL_Rect> rects_;  // the changed spans, handed to X
    PixelRect message_box_;        // where the message was drawn over the picture
    unsigned long x_window_ = 0;   // its X id; 0 off X
    bool window_gone_ = false;     // destroyed by another client
    bool has_window_manager_ = true;
    // What the window was fitted to, and whether its frame was known then.
    int fit_w_ = 0, fit_h_ = 0;
    SDL_Rect fit_usable_{0, 0, 0, 0};
    bool frame_fitted_ = false;
    int told_scale_ = -1;            // the lowered --scale a line has named
    bool own_fullscreen_ = false;    // full screen by hand, without a window manager
    SDL_Rect windowed_{0, 0, 0, 0};  // the last place and size out of full screen
    std::int64_t pointer_hide_us_ = 0;
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* shadow_ = nullptr;  // 32-bit pixels for a window surface of another depth
    int surface_w_ = 0, surface_h_ = 0, screen_w_ = 0, screen_h_ = 0;
    bool reconfigure_ = true;
    bool present_pending_ = false;  // a picture held back while typed-ahead keys wait

    std::deque<KeyPress> keys_;  // typed ahead, in order, until the program reads them
    bool drop_text_ = false;
    std::optional<DragTurn> drag_;    // from a press of the left button to its release
    const Screen* screen_ = nullptr;  // the picture last shown
    std::uint64_t shown_version_ = 0;
    bool shown_any_ = false;
    std::int64_t playback_deadline_us_ = 0;
    std::int64_t key_arrived_us_ = 0;  // for the latency log; 0 when no key awaits its picture

    // --gif's capture and the host key's are apart: each gets every picture of its own span.
    std::unique_ptr<GifCapture> gif_;
    std::unique_ptr<GifCapture> capture_;  // the host key's
    std::string status_;  // what the last host key did, on the picture until status_until_us_
    std::int64_t status_until_us_ = 0;

    // SIGHUP: the handler writes to hangup_pipe_[1]; a thread waits on [0] and wakes the
    // event wait.
    int hangup_pipe_[2] = {-1, -1};
    std::thread hangup_watch_;
    std::atomic<bool> hung_up_{false};
    int x_fd_ = -1;                 // the X connection, whose events we wait for ourselves
    bool x_drained_ = false;        // X's queues read empty, and nothing said to X since
    X11Queue x_queue_;              // Xlib's queue of that connection
    std::atomic<int> wake_fd_{-1};  // written when a hang-up is to end that wait
    // An iconv_t held open for SDL's conversion of each key's release (see OpenScreen).
    void* keep_converter_ = nullptr;

    SDL_AudioDeviceID audio_ = 0;
    std::int64_t audio_close_us_ = 0;
    bool audio_failed_ = false;
    std::atomic<int> hertz_{0};
    int sample_rate_ = 48000;
    double phase_ = 0;  // touched by the audio thread only while the device runs
};

}  // namespace platform
