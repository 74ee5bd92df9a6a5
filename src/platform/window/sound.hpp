#pragma once
// The PC speaker's tone on the sound card: a square wave at the pitch the program asks for,
// as long as the program holds it on, to the sample.
#include <SDL.h>

#include <cstdint>

namespace platform {

class Sound {
  public:
    Sound() = default;
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void ToneOn(int hertz, std::int64_t now_us);
    void ToneOff(std::int64_t now_us);
    // When the device is to close (0 when it is not), and the closing itself.
    std::int64_t CloseDeadlineUs() const { return close_us_; }
    void Close();
    // At the program's end: the tone's last samples are heard before the device closes.
    void End();

  private:
    void Open();
    static void Fill(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::int64_t close_us_ = 0;
    bool failed_ = false;
    int sample_rate_ = 48000;
    std::int64_t on_us_ = 0;  // when the tone sounding now was asked for

    // Shared with the audio thread, under the device's lock. A tone is a span of the
    // device's samples, [start_, stop_); every sample outside a tone is silence.
    std::int64_t rendered_ = 0;  // samples handed to the device since it opened
    std::int64_t start_ = 0;
    std::int64_t stop_ = 0;
    int hertz_ = 0;
    double phase_ = 0;
};

}  // namespace platform
