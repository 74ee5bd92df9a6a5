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
#include <vector>

#include "platform/gif.hpp"
#include "platform/host.hpp"
#include "platform/hosts/window_settings.hpp"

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

  private:
    void Handle(const SDL_Event& event);
    void PumpEvents();
    void WaitUntil(std::int64_t deadline_us);
    void Upload(const Screen& screen);
    void Present();
    void Screenshot();
    void ToggleCapture();
    void ToggleFullscreen();
    void DestroyWindow();
    static void FillAudio(void* self, Uint8* stream, int length);

    // From the settings.
    int scale_;
    bool fullscreen_;
    Rgb foreground_;
    std::int64_t frame_us_;
    std::string gif_path_;
    std::string screenshot_path_;
    bool log_latency_;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    std::vector<std::uint32_t> pixels_;

    std::deque<KeyPress> keys_;  // typed ahead, in order, until the program reads them
    bool drop_text_ = false;
    const Screen* screen_ = nullptr;  // the picture last shown
    std::uint64_t shown_version_ = 0;
    bool shown_any_ = false;
    std::int64_t playback_deadline_us_ = 0;
    std::int64_t key_arrived_us_ = 0;  // for the latency log; 0 when no key awaits its picture

    std::unique_ptr<GifCapture> capture_;
    std::string capture_path_;

    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    std::atomic<int> hertz_{0};
    int sample_rate_ = 48000;
    double phase_ = 0;  // touched by the audio thread only while the device runs
};

}  // namespace platform
