/*
 * Runs the program in an SDL window: it draws the one-bit screen as a 4:3 picture, queues key
 * presses, plays a square wave and writes screenshots and GIF captures. Show copies a changed
 * screen into a texture, and Present can redraw that texture at any time without the screen.
 * Window events are taken in while the program waits or asks for a key, and they pass through
 * Handle, which fills the key queue, carries out host keys or ends the program by throwing. Sound
 * is made in a callback on SDL's own audio thread, which shares the pitch and phase with the rest.
 */
#include "platform/hosts/window_sdl.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "platform/hosts/sdl_keys.hpp"
#include "platform/output_file.hpp"
#include "platform/png.hpp"
#include "platform/program_end.hpp"

namespace platform {
namespace {

constexpr char kTitle[] = "hypercube";

// The steady clock doesn't jump when the system time is set, so deadlines and durations hold. Its
// values mean something only as differences.
std::int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The first hypercube-NNNN.<extension> not yet in the current folder.
std::string FreeName(const char* extension) {
    char name[64];
    // The lowest free number wins: with 0001 and 0003 present the answer is 0002. A name that
    // can't be checked is passed over, and an empty result means that none was found.
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(name, sizeof name, "hypercube-%04d.%s", n, extension);
        std::error_code ec;
        if (!std::filesystem::exists(name, ec) && !ec) return name;
    }
    return {};
}

void Report(const std::string& text) { std::cerr << "hypercube: " << text << '\n'; }

}  // namespace

// Nothing of SDL is touched here; OpenScreen does that. The frame time is in whole microseconds,
// so 18 frames a second give 55555, and max keeps a rate of zero from dividing by zero. For the
// latency log it is enough that the variable exists, whatever its value.
WindowHost::WindowHost(const WindowSettings& settings)
    : scale_(settings.scale),
      fullscreen_(settings.fullscreen),
      foreground_(settings.phosphor),
      frame_us_(1000000 / std::max(1, settings.playback_fps)),
      gif_path_(settings.gif),
      screenshot_path_(settings.screenshot),
      log_latency_(std::getenv("HYPERCUBE_LATENCY_LOG") != nullptr) {
    // Keys given in the settings stand at the front of the queue, so they are read before anything
    // typed.
    keys_.assign(settings.keys.begin(), settings.keys.end());
}

WindowHost::~WindowHost() {
    // The tone goes first, because the audio callback reads this object; SDL_Quit comes last, once
    // the window's resources are released.
    WindowHost::ToneOff();  // this class's own: no override runs in a destructor
    DestroyWindow();
    SDL_Quit();
}

// Returns an empty string on success, else the text for the user. The screen's width is not
// needed, since the window's width follows from the height at 4:3.
std::string WindowHost::OpenScreen(int, int height) {
    // Let the desktop's screen saver work: this is a viewer, not a video player.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // A desktop's display only (SDL_VIDEODRIVER may still name another): with none, the
        // user is told, rather than the program taking over a console or drawing off screen.
        std::string drivers;
        // SDL tries a comma-separated list in order, so with both displays present "x11,wayland"
        // prefers X11.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers = "wayland";
            if (std::getenv("DISPLAY") != nullptr)
                drivers = drivers.empty() ? "x11" : "x11," + drivers;
            if (drivers.empty()) return "No display found; --headless runs without one";
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("No display found (") + SDL_GetError() +
                   "); --headless runs without one";
    }

    // The picture is a 4:3 monitor whose rows are each `scale` window pixels high.
    int scale = scale_;
    if (scale <= 0) {
        // These values serve when SDL can't tell the usable bounds. With 1920 x 1080 usable and a
        // screen 200 high, 972 / 200 = 4 and 1296 / 200 = 6, so the scale is 4 and the window 1066
        // x 800.
        SDL_Rect usable{0, 0, 1024, 768};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale =
            std::max(1, std::min(usable.h * 9 / 10 / height, usable.w * 9 / 10 * 3 / 4 / height));
    }
    const int window_height = height * scale;
    const int window_width = window_height * 4 / 3;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width,
                               window_height, flags);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // A failed window leaves the renderer null too, so one test covers both. The error text is
    // copied before DestroyWindow, whose SDL calls could replace it.
    if (renderer_ == nullptr) {
        const std::string error = SDL_GetError();
        DestroyWindow();
        return "Cannot open a window (" + error + "); --headless runs without one";
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    // Crisp pixels: no smoothing when the screen is scaled.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Printable characters reach the key queue only through text events, which this call turns on.
    SDL_StartTextInput();
    // Forces the next Show to upload even if the screen's version is the one shown last; until
    // then Present paints plain black.
    shown_any_ = false;
    Present();
    return {};
}

// The texture belongs to the renderer and the renderer to the window, so they go in that order.
// Clearing the pointers lets this run again from Finish and the destructor, and makes the other
// methods see that there is no window.
void WindowHost::DestroyWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    texture_width_ = texture_height_ = 0;
}

void WindowHost::CloseScreen() { DestroyWindow(); }

void WindowHost::Upload(const Screen& screen) {
    // The texture is kept between frames and made anew only when the screen's size changes or none
    // exists.
    if (texture_ == nullptr || texture_width_ != screen.width || texture_height_ != screen.height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, screen.width, screen.height);
        texture_width_ = screen.width;
        texture_height_ = screen.height;
        if (texture_ == nullptr) return;
    }
    const std::uint32_t on = 0xFF000000u | (std::uint32_t{foreground_.r} << 16) |
                             (std::uint32_t{foreground_.g} << 8) | foreground_.b;
    const std::uint32_t off = 0xFF000000u;
    pixels_.resize(static_cast<std::size_t>(screen.width) *
                   static_cast<std::size_t>(screen.height));
    std::uint32_t* out = pixels_.data();
    for (int y = 0; y < screen.height; ++y) {
        const std::uint8_t* row = screen.Row(y);
        // Eight pixels share a byte, the leftmost in the top bit: pixel 10 is in byte 1, and
        // shifting that left by 10 & 7 = 2 brings its bit to 0x80.
        for (int x = 0; x < screen.width; ++x)
            *out++ = ((row[x >> 3] << (x & 7)) & 0x80) ? on : off;
    }
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), screen.width * 4);
}

void WindowHost::Present() {
    if (renderer_ == nullptr) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr && shown_any_) {
        // The largest 4:3 picture the window holds, centred; the rest stays black.
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        // Starts as the whole output, then shrinks the side that is too long: 1920 x 1080 becomes
        // 1440 x 1080 at x = 240, and 1000 x 1000 becomes 1000 x 750 at y = 125.
        SDL_Rect picture{0, 0, w, h};
        if (w * 3 > h * 4)
            picture.w = h * 4 / 3;
        else
            picture.h = w * 3 / 4;
        picture.x = (w - picture.w) / 2;
        picture.y = (h - picture.h) / 2;
        SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    }
    SDL_RenderPresent(renderer_);
}

void WindowHost::Show(const Screen& screen, ShowReason reason) {
    // Only the address is kept, and Screenshot and ToggleCapture read through it later, so the
    // screen must outlive those uses.
    screen_ = &screen;
    if (window_ == nullptr) return;
    if (!shown_any_ || screen.version != shown_version_) {
        shown_any_ = true;
        shown_version_ = screen.version;
        Upload(screen);
        Present();
        // Measures from the first key queued since the last report to the next changed picture.
        // Zero means that no key is being timed.
        if (log_latency_ && key_arrived_us_ != 0) {
            std::fprintf(stderr, "hypercube: key to picture %lld us\n",
                         static_cast<long long>(NowUs() - key_arrived_us_));
            key_arrived_us_ = 0;
        }
        // A capture asked for in the settings starts with the first picture shown. Clearing
        // gif_path_ makes it start only once, and tells Finish that there was a picture.
        if (!gif_path_.empty() && !capture_) {
            capture_ = std::make_unique<GifCapture>();
            capture_path_ = gif_path_;
            gif_path_.clear();
        }
        if (capture_) capture_->AddFrame(screen, NowUs() / 1000);
    }
    if (reason == ShowReason::kPlayback) {
        // Each frame of a play back stays one frame time; a new play back (or one that fell
        // behind) starts its clock afresh.
        const std::int64_t now = NowUs();
        // The deadline advances from the last one, not from now, so drawing time isn't added to
        // the frame. At 100000 us a frame, a deadline of 1000000 and a present time of 1030000
        // give 1100000, a wait of 70 ms; at 1150000 the clock restarts and the deadline is
        // 1250000.
        if (now - playback_deadline_us_ > frame_us_) playback_deadline_us_ = now;
        playback_deadline_us_ += frame_us_;
        WaitUntil(playback_deadline_us_);
    }
}

void WindowHost::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // The window was closed: the program ends here and now.
            throw ProgramEnd{0};
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Present();
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = event.key.keysym;
            const KeyMeaning meaning = TranslateKey(k.sym, k.scancode, k.mod);
            // Holds for the text events that follow this key press, until the next one sets it
            // again.
            drop_text_ = meaning.drop_text;
            switch (meaning.host) {
                case HostKey::kToggleFullscreen:
                    ToggleFullscreen();
                    break;
                case HostKey::kScreenshot:
                    Screenshot();
                    break;
                case HostKey::kToggleCapture:
                    ToggleCapture();
                    break;
                case HostKey::kNone:
                    break;
            }
            if (!meaning.keys.empty() && key_arrived_us_ == 0) key_arrived_us_ = NowUs();
            keys_.insert(keys_.end(), meaning.keys.begin(), meaning.keys.end());
            break;
        }
        case SDL_TEXTINPUT:
            if (drop_text_) break;
            // The PC's characters are ASCII; other letters of the layout have no code here.
            for (const char* c = event.text.text; *c != '\0'; ++c) {
                const auto ch = static_cast<unsigned char>(*c);
                // The text is UTF-8, where each byte of a character beyond ASCII is 128 or more,
                // so such a character is skipped whole.
                if (ch < 32 || ch >= 127) continue;
                if (key_arrived_us_ == 0) key_arrived_us_ = NowUs();
                keys_.push_back({ch, 0});
            }
            break;
        default:
            break;
    }
}

void WindowHost::PumpEvents() {
    if (window_ == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
}

// Events that arrive don't cut the wait short: each is handled, then the time left is worked out
// again. Closing the window does end it, through the exception from Handle.
void WindowHost::WaitUntil(std::int64_t deadline_us) {
    for (;;) {
        const std::int64_t left = deadline_us - NowUs();
        if (left <= 0) return;
        // Rounded up, so that the last fraction of a millisecond waits rather than spins: 1500 us
        // becomes 2 ms. The cap keeps the value within an int.
        const int ms = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, 1 << 30));
        if (window_ == nullptr) {
            std::this_thread::sleep_for(std::chrono::microseconds(left));
            continue;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, ms) != 0) Handle(event);
    }
}

// Queued keys are handed out even without a window. No value means that the queue is empty and no
// key can come, as there is no window or SDL failed to wait.
std::optional<KeyPress> WindowHost::WaitKey() {
    while (keys_.empty()) {
        if (window_ == nullptr) return std::nullopt;
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) return std::nullopt;
        Handle(event);
    }
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<bool> WindowHost::KeyReady() {
    if (!keys_.empty()) return true;
    if (window_ == nullptr) return std::nullopt;
    // A short rest, woken at once by an event, keeps a polling loop off the processor; each
    // look at the X queue costs system calls, so there is one wait and no extra pumping.
    SDL_Event event;
    // Any event ends the rest, not just a key, so the answer may be false before the 50 ms are up.
    if (SDL_WaitEventTimeout(&event, 50) != 0) {
        Handle(event);
        PumpEvents();
    }
    return !keys_.empty();
}

// Widened before multiplying, since a 32-bit int would overflow from 2147484 ms, about 36 minutes.
void WindowHost::Wait(int ms) { WaitUntil(NowUs() + std::int64_t{ms} * 1000); }

// Runs on SDL's audio thread. The phase counts periods from 0 to 1, high in the first half and low
// in the second, and carries over between buffers so the wave has no break. At 480 Hz and 48000
// samples a second the step is 0.01, or 100 samples a period. The pitch is read once a buffer, so
// a change is heard from the next one.
void WindowHost::FillAudio(void* self, Uint8* stream, int length) {
    auto& host = *static_cast<WindowHost*>(self);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const double step = host.hertz_.load() / static_cast<double>(host.sample_rate_);
    for (int i = 0; i < count; ++i) {
        samples[i] = host.phase_ < 0.5 ? 6000 : -6000;
        host.phase_ += step;
        if (host.phase_ >= 1) host.phase_ -= 1;
    }
}

void WindowHost::ToneOn(int hertz) {
    hertz_ = std::clamp(hertz, 1, 20000);
    // While a tone sounds, a new call only changes its pitch. After the audio system has failed to
    // start, later tones don't try it again.
    if (audio_ != 0 || audio_failed_) return;
    // The device is opened for each tone and closed after it, so nothing runs between beeps.
    // No sound card means silence, never a failure.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_failed_ = true;
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = FillAudio;
    want.userdata = this;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_ == 0) return;
    // SDL opens the device paused, so the rate and phase are set before the callback first needs
    // them; unpausing must stay last.
    sample_rate_ = have.freq;
    phase_ = 0;
    SDL_PauseAudioDevice(audio_, 0);
}

void WindowHost::ToneOff() {
    if (audio_ == 0) return;
    // Closing waits for a running callback to finish, so none uses this object afterwards.
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
}

void WindowHost::WriteConsole(std::string_view line) { std::cout << line << '\n' << std::flush; }

void WindowHost::ReadConsole() {
    std::string line;
    std::getline(std::cin, line);  // end of input counts as Enter
}

void WindowHost::Screenshot() {
    if (screen_ == nullptr || screen_->width == 0) return;
    const std::string name = FreeName("png");
    if (name.empty()) return Report("no free screenshot name left");
    const std::string error = WriteWholeFile(name, EncodePng(*screen_));
    // An empty error text means that the file was written, as in ToggleCapture and Finish.
    Report(error.empty() ? "screenshot " + name : error);
}

void WindowHost::ToggleCapture() {
    if (capture_) {
        const std::string error = capture_->Save(capture_path_, NowUs() / 1000);
        Report(error.empty() ? "capture " + capture_path_ + " written" : error);
        // Dropped even if saving failed, so the next press starts a new capture.
        capture_.reset();
        if (window_ != nullptr) SDL_SetWindowTitle(window_, kTitle);
        return;
    }
    if (screen_ == nullptr || screen_->width == 0) return;
    capture_path_ = FreeName("gif");
    if (capture_path_.empty()) return Report("no free capture name left");
    capture_ = std::make_unique<GifCapture>();
    // The present picture goes in at once, because Show adds a frame only when the screen changes.
    capture_->AddFrame(*screen_, NowUs() / 1000);
    Report("capturing to " + capture_path_ + " (Ctrl+Alt+F5 or Ctrl+Shift+F5 stops)");
    if (window_ != nullptr) SDL_SetWindowTitle(window_, "hypercube - capturing");
}

void WindowHost::ToggleFullscreen() {
    if (window_ == nullptr) return;
    // Asks the window for its present state instead of relying on the setting it was opened with.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Returns the first error met, or an empty string. A capture still running is saved whichever way
// it was started, and a failure there skips the screenshot, but the window is closed in any case.
std::string WindowHost::Finish(int, const Screen& screen) {
    ToneOff();
    std::string error;
    if (capture_) {
        error = capture_->Save(capture_path_, NowUs() / 1000);
        capture_.reset();
    } else if (!gif_path_.empty()) {
        // The path is still set only if Show never drew a picture in a window.
        error = "graphics never started, so there is no picture for " + gif_path_;
    }
    if (error.empty() && !screenshot_path_.empty()) {
        if (screen.width == 0)
            error = "graphics never started, so there is no picture for " + screenshot_path_;
        else
            error = WriteWholeFile(screenshot_path_, EncodePng(screen));
    }
    DestroyWindow();
    return error;
}

}  // namespace platform
