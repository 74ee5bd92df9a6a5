#pragma once
// The PC speaker's tone on the sound card: a square wave at the pitch the program asks for.
// The device is opened at the first tone and closed a while after the last.
#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace platform {

class Sound {
  public:
    Sound() = default;
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void ToneOn(int hertz);
    void ToneOff(std::int64_t now_us);
    // When the device is to close (0 when it is not), and the closing itself.
    std::int64_t CloseDeadlineUs() const { return close_us_; }
    void Close();

  private:
    void Open();
    static void Fill(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::int64_t close_us_ = 0;
    bool failed_ = false;
    std::atomic<int> hertz_{0};
    int sample_rate_ = 48000;
    double phase_ = 0;  // touched by the audio thread only while the device runs
};

}  // namespace platform
