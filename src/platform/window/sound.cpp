#include "platform/window/sound.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <string>

namespace platform {
namespace {

// How long the sound device stays open after a tone.
constexpr std::int64_t kKeepUs = 3000000;
// A tone starts this long after it is asked for, in the device's samples. A sound server
// loses the first moments of a stream, so a fresh device plays silence first; and since the
// audio thread renders ahead of the program's clock, a tone's end is known before its last
// sample is rendered only when its start lies further ahead than that (one buffer or two).
constexpr std::int64_t kLeadUs = 60000;
constexpr int kBufferSamples = 512;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

void Report(const std::string& text) { std::cerr << "hypercube: " << text << '\n'; }

// alsa-lib prints every card it fails to find on stderr, once for each attempt. SDL loads the
// library by its name at run time, so a quiet handler set on the same library here holds there.
void Silent(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(Silent);
}

}  // namespace

Sound::~Sound() { Close(); }

void Sound::End() {
    if (device_ == 0) return;
    // Closing drops what the server still holds: a couple of buffers past the tone's end.
    const Uint64 limit = SDL_GetTicks64() + 1000;
    for (;;) {
        SDL_LockAudioDevice(device_);
        const std::int64_t rendered = rendered_;
        const std::int64_t stop = stop_;
        SDL_UnlockAudioDevice(device_);
        if (stop == kNever || rendered >= stop + std::int64_t{3} * kBufferSamples ||
            SDL_GetTicks64() > limit)
            break;
        SDL_Delay(5);
    }
    Close();
}

void Sound::Fill(void* self, Uint8* stream, int length) {
    auto& sound = *static_cast<Sound*>(self);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const double step = sound.hertz_ / static_cast<double>(sound.sample_rate_);
    for (int i = 0; i < count; ++i, ++sound.rendered_) {
        if (sound.rendered_ < sound.start_ || sound.rendered_ >= sound.stop_) {
            samples[i] = 0;
            continue;
        }
        samples[i] = sound.phase_ < 0.5 ? 6000 : -6000;
        sound.phase_ += step;
        if (sound.phase_ >= 1) sound.phase_ -= 1;
    }
}

void Sound::ToneOn(int hertz, std::int64_t now_us) {
    close_us_ = 0;
    if (device_ == 0 && !failed_) Open();
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    // A new tone (not a change of pitch within one) starts a lead after what is rendered,
    // and never over the end of the last one.
    if (stop_ != kNever) {
        start_ = std::max(rendered_ + kLeadUs * sample_rate_ / 1000000, stop_);
        stop_ = kNever;
        phase_ = 0;
        on_us_ = now_us;
    }
    hertz_ = std::clamp(hertz, 1, 20000);
    SDL_UnlockAudioDevice(device_);
}

// The sound device is opened at a tone and kept, playing silence, until a few seconds after
// the last (its thread and a sound server's stream go with it). Without one the tone is
// silent, said once on stderr, and never looked for again.
void Sound::Open() {
    QuietAlsa();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        Report(std::string("no sound (") + SDL_GetError() + "); beeps are silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    rendered_ = start_ = stop_ = 0;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        failed_ = true;
        Report(std::string("no sound device (") + SDL_GetError() + "); beeps are silent");
        return;
    }
    sample_rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
}

void Sound::ToneOff(std::int64_t now_us) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    if (stop_ == kNever) stop_ = start_ + (now_us - on_us_) * sample_rate_ / 1000000;
    SDL_UnlockAudioDevice(device_);
    close_us_ = now_us + kKeepUs;
}

void Sound::Close() {
    close_us_ = 0;
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace platform
