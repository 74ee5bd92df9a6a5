#include "platform/window/sound.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace platform {
namespace {

// How long the sound device stays open after a tone.
constexpr std::int64_t kKeepUs = 3000000;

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

Sound::~Sound() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void Sound::Fill(void* self, Uint8* stream, int length) {
    auto& sound = *static_cast<Sound*>(self);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const double step = sound.hertz_.load() / static_cast<double>(sound.sample_rate_);
    for (int i = 0; i < count; ++i) {
        samples[i] = sound.phase_ < 0.5 ? 6000 : -6000;
        sound.phase_ += step;
        if (sound.phase_ >= 1) sound.phase_ -= 1;
    }
}

void Sound::ToneOn(int hertz) {
    hertz_ = std::clamp(hertz, 1, 20000);
    close_us_ = 0;
    if (device_ == 0 && !failed_) Open();
    if (device_ != 0) {
        phase_ = 0;
        SDL_PauseAudioDevice(device_, 0);
    }
}

// The sound device is opened at a tone and kept, paused, until a few seconds after the last
// (its thread and a sound server's stream go with it). Without one
// the tone is silent, said once on stderr, and never looked for again.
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
    want.samples = 512;
    want.callback = Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        failed_ = true;
        Report(std::string("no sound device (") + SDL_GetError() + "); beeps are silent");
        return;
    }
    sample_rate_ = have.freq;
}

void Sound::ToneOff(std::int64_t now_us) {
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 1);
    close_us_ = now_us + kKeepUs;
}

void Sound::Close() {
    close_us_ = 0;
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace platform
