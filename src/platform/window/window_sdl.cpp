#include "platform/window/window_sdl.hpp"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/files/file_sink.hpp"
#include "platform/files/notice.hpp"
#include "platform/files/output_file.hpp"
#include "platform/keys/drag_keys.hpp"
#include "platform/pc/program_end.hpp"
#include "platform/window/sdl_keys.hpp"
#include "platform/window/window_common.hpp"
#include "platform/window/window_overlay.hpp"
#include "platform/window/window_picture.hpp"
#include "platform/window/x11_errors.hpp"

namespace platform {
namespace {

using window::kTitle;
using window::NowUs;
using window::Report;

#include "platform/window/window_icon.inc"

// X11 is tried first whenever it is there (16 MB and half the processor a picture of Wayland's
// path, which SDL gives GL it never draws with): a start that failed with Wayland alone may
// still have X11 through XWayland.
std::string OrOnX11() {
    return std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") != nullptr
               ? ", and an X server (XWayland) named in DISPLAY opens it on X11"
               : "";
}

}  // namespace

WindowHost::WindowHost(const WindowSettings& settings)
    : scale_(settings.scale),
      scaling_(settings.scaling),
      look_{settings.capture_shown, settings.phosphor},
      fullscreen_(settings.fullscreen),
      phosphor_(settings.phosphor),
      frame_us_(1000000 / std::max(1, settings.playback_fps)),
      capture_dir_(settings.capture_dir),
      place_(settings.scale, settings.state_file),
      outputs_({settings.screenshot, settings.gif, {}}, look_),
      log_latency_(std::getenv("HYPERCUBE_LATENCY_LOG") != nullptr) {
    keys_.assign(settings.keys.begin(), settings.keys.end());
    // Held from the start: a folder renamed or swapped for a link later moves no capture.
    capture_folder_ =
        HoldOutputFolder(capture_dir_.empty() ? "." : capture_dir_, capture_folder_error_);
}

WindowHost::~WindowHost() {
    wait_.Close();
    if (capture_folder_ >= 0) ::close(capture_folder_);
    sound_.End();
    if (keep_converter_ != nullptr) iconv_close(static_cast<iconv_t>(keep_converter_));
    DestroyWindow();
    OnLostConnection(nullptr, nullptr);
    SDL_Quit();
}

std::string WindowHost::OpenScreen(int width, int height) {
    // Let the desktop's screen saver work: this is a viewer, not a video player.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // A desktop's display only (SDL_VIDEODRIVER may still name another): with none, the
        // user is told, rather than the program taking over a console or drawing off screen.
        std::string drivers;
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers = "wayland";
            if (std::getenv("DISPLAY") != nullptr)
                drivers = drivers.empty() ? "x11" : "x11," + drivers;
            if (drivers.empty()) return "No display found; --headless runs without one";
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (std::getenv("DISPLAY") != nullptr) ForgiveSendsToGoneWindows();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((asked != nullptr ? std::string(asked) : drivers) == "wayland" && !WaylandHasSeat())
            return "The Wayland desktop has no seat (no keyboard) to start on; --headless runs "
                   "without one" +
                   OrOnX11();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("No display found (") + SDL_GetError() +
                   "); --headless runs without one" + OrOnX11();
    }

    if (place_.LoadRemembered()) fullscreen_ = true;
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const PixelRect size = DefaultWindow(width, height, usable.w, usable.h, scale_);
    // The picture is drawn here and handed to the display as it is: no GPU texture between
    // (which without a GPU would be drawn again in software for every picture). On X that is
    // SDL's window surface; on Wayland, where SDL would make that surface a GL texture, our
    // own shared memory, at the output's pixels (at a desktop scale of 2 the window draws
    // 2 x 2 pixels for each of the desktop's units, instead of being enlarged).
    const char* video = SDL_GetCurrentVideoDriver();
    const bool wayland = video != nullptr && std::string(video) == "wayland";
    if (video != nullptr && std::string(video) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (wayland ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                               size.h, flags);
    if (wayland && window_ != nullptr) wayland_ = WaylandBuffers::For(window_);
    if (window_ == nullptr || (wayland_ == nullptr && SDL_GetWindowSurface(window_) == nullptr)) {
        const std::string error = SDL_GetError();
        DestroyWindow();
        return "Cannot open a window (" + error + "); --headless runs without one" + OrOnX11();
    }
    title_ = kTitle;
    SDL_SetWindowMinimumSize(window_, 160, 120);
    place_.Attach(window_, width, height, usable);
    SetFullscreen(fullscreen_);
    // Another client may destroy the window or end our connection: the run then ends with its
    // outputs saved, not in Xlib's exit.
    x_window_ = X11WindowOf(window_);
    wait_.Attach(window_);
    window_gone_ = false;
    WatchWindow(x_window_);
    if (x_window_ != 0) {
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        OnLostConnection(&WindowHost::LostConnection, this);
    }
    Furnish();
    shown_any_ = false;
    reconfigure_ = true;
    Present();
    return {};
}

// What a new window gets besides its place: its icon, text input, and a converter for SDL.
void WindowHost::Furnish() {
    // The installed icon, built in: the desktop shows it for the window too, not only the menu.
    // SDL takes one size; X gets them all.
    const RgbaIcon& icon48 = *std::find_if(std::begin(kIcons), std::end(kIcons),
                                           [](const RgbaIcon& icon) { return icon.size == 48; });
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<unsigned char*>(icon48.rgba), icon48.size, icon48.size, 32, icon48.size * 4,
            SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    X11SetIcons(window_, kIcons, static_cast<int>(std::size(kIcons)));
    SDL_StartTextInput();
    // SDL turns the text of every key's release into UTF-8 through a converter it opens and
    // closes there; one held open here keeps the C library from loading the conversion's
    // module again each time.
    if (keep_converter_ == nullptr) {
        iconv_t converter = iconv_open("UTF-8", "ISO-8859-1");
        // A failed open answers (iconv_t)-1.
        if (reinterpret_cast<std::intptr_t>(converter) != -1) keep_converter_ = converter;
    }
}

void WindowHost::DestroyWindow() {
    if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
    // Kept whenever the window closes: the program may go back to text mode before it ends.
    place_.Detach(!window_gone_);
    if (window_ != nullptr) {
        // Once ours is destroyed, an error naming it is a fault again; a window another
        // client destroyed stays forgiven while SDL lets go of it.
        if (!window_gone_) WatchWindow(0);
        wayland_.reset();
        SDL_DestroyWindow(window_);
    }
    x_window_ = 0;
    wait_.Detach();
    shadow_ = nullptr;
    surface_ = nullptr;
    window_ = nullptr;
    reconfigure_ = true;
}

void WindowHost::CloseScreen() { DestroyWindow(); }

void WindowHost::Show(const Screen& screen, ShowReason reason) {
    screen_ = &screen;
    if (window_ == nullptr) return;
    if (!shown_any_ || screen.version != shown_version_) {
        shown_any_ = true;
        shown_version_ = screen.version;
        // Keys typed ahead are drawn first: one picture for all of them.
        if (reason == ShowReason::kWaiting && !keys_.empty())
            present_pending_ = true;
        else
            Present();
        if (log_latency_ && key_arrived_us_ != 0) {
            std::fprintf(stderr, "hypercube: key to picture %lld us\n",
                         static_cast<long long>(NowUs() - key_arrived_us_));
            key_arrived_us_ = 0;
        }
        const std::int64_t now_ms = NowUs() / 1000;
        outputs_.AddGifFrame(screen, now_ms);
        if (capture_) capture_->AddFrame(screen, now_ms);
    }
    if (reason == ShowReason::kPlayback) {
        // Each frame of a play back stays one frame time; a new play back (or one that fell
        // behind) starts its clock afresh.
        const std::int64_t now = NowUs();
        if (now - playback_deadline_us_ > frame_us_) playback_deadline_us_ = now;
        playback_deadline_us_ += frame_us_;
        WaitUntil(playback_deadline_us_);
    }
}

void WindowHost::CheckGone() {
    if (wait_.TakeHangup()) {
        Report("ended by SIGHUP");
        throw ProgramEnd{kExitSignal + SIGHUP};
    }
    if (window_ != nullptr && !window_gone_ && WatchedWindowGone()) EndGone();
}

void WindowHost::EndGone() {
    window_gone_ = true;
    Report("the window was closed by another program");
    throw ProgramEnd{0};
}

void WindowHost::LostConnection(void* self) { static_cast<WindowHost*>(self)->EndLost(); }

void WindowHost::EndLost() {
    // Nothing of SDL or X from here: every call would find the connection gone again.
    Report("the connection to the X server was lost");
    static const Screen kNone{};
    const std::string errors =
        outputs_.Finish(screen_ != nullptr ? *screen_ : kNone, NowUs() / 1000, std::move(capture_));
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) Report(line);
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(errors.empty() ? kExitNormal : kExitOutputFailed);
}

void WindowHost::Handle(const SDL_Event& event) {
    // Only these are handled without a word to X.
    if (event.type != SDL_KEYUP && event.type != SDL_TEXTINPUT && event.type != SDL_SYSWMEVENT &&
        event.type != SDL_USEREVENT)
        wait_.Spoke();
    CheckGone();
    switch (event.type) {
        case SDL_QUIT:
            // The window was closed: the program ends here and now.
            throw ProgramEnd{0};
        case SDL_MOUSEMOTION:
            ShowPointer(true);
            if (drag_) TypeDrag(drag_->MoveTo(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A drag on the window turns the figure: plain against z, with Shift against t.
            if (event.button.button == SDL_BUTTON_LEFT) {
                const bool fourth = (SDL_GetModState() & KMOD_SHIFT) != 0;
                drag_.emplace(fourth ? DragMode::kFourth : DragMode::kSpace, PictureWidth(),
                              event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) drag_.reset();
            break;
        case SDL_SYSWMEVENT:
            if (!window_gone_ && IsDestroyOf(event, x_window_)) EndGone();
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
            HandleKeyDown(event.key.keysym);
            break;
        case SDL_TEXTINPUT:
            HandleText(event.text.text);
            break;
        default:
            break;
    }
}

void WindowHost::HandleWindowEvent(const SDL_WindowEvent& event) {
    place_.FitLateFrame();
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.event == SDL_WINDOWEVENT_MOVED)
        place_.NoteWindowed();
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        reconfigure_ = true;
        Present();
    } else if (event.event == SDL_WINDOWEVENT_EXPOSED && surface_ != nullptr) {
        if (wayland_)
            wayland_->UpdateAll();
        else
            SDL_UpdateWindowSurface(window_);
    }
}

void WindowHost::HandleKeyDown(const SDL_Keysym& k) {
    const KeyMeaning meaning = TranslateKey(k.sym, k.scancode, k.mod);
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
        case HostKey::kNextPhosphor:
            NextPhosphor();
            break;
        case HostKey::kNextScaling:
            NextScaling();
            break;
        case HostKey::kNone:
            break;
    }
    if (!meaning.keys.empty() && key_arrived_us_ == 0) key_arrived_us_ = NowUs();
    keys_.insert(keys_.end(), meaning.keys.begin(), meaning.keys.end());
}

void WindowHost::HandleText(const char* text) {
    if (drop_text_) return;
    // The PC's characters are ASCII; other letters of the layout have no code here.
    for (const char* c = text; *c != '\0'; ++c) {
        const auto ch = static_cast<unsigned char>(*c);
        if (ch < 32 || ch >= 127) continue;
        if (key_arrived_us_ == 0) key_arrived_us_ = NowUs();
        keys_.push_back({ch, 0});
    }
}

// The picture's width in the window's own coordinates, which the pointer's are in.
double WindowHost::PictureWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const double per_pixel = surface_w_ > 0 ? static_cast<double>(w) / surface_w_ : 1.0;
    return presenter_.picture().w * per_pixel;
}

void WindowHost::TypeDrag(const std::string& keys) {
    for (const char c : keys) {
        if (key_arrived_us_ == 0) key_arrived_us_ = NowUs();
        keys_.push_back({static_cast<std::uint8_t>(c), 0});
    }
}

void WindowHost::PumpEvents() {
    if (window_ == nullptr) return;
    SDL_Event event;
    while (wait_.NextEvent(event, 0)) Handle(event);
}

void WindowHost::WaitUntil(std::int64_t deadline_us) {
    PresentPending();
    for (;;) {
        const std::int64_t left = deadline_us - NowUs();
        if (left <= 0) return;
        int ms = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, 1 << 30));
        if (const int timer = TimerWaitMs(); timer != kNoTimer) ms = std::min(ms, timer);
        if (window_ == nullptr) {
            std::this_thread::sleep_for(std::chrono::microseconds(left));
            continue;
        }
        SDL_Event event;
        if (wait_.NextEvent(event, ms)) Handle(event);
        CheckGone();
        RunTimers();
    }
}

// While typed-ahead keys last nothing waits, so nothing would look at X: a look now and then
// finds the window closed or the connection lost at once, not once the last key is read.
void WindowHost::LookAside() {
    if (window_ == nullptr || ++keys_since_look_ < kKeysPerClockLook) return;
    keys_since_look_ = 0;
    const std::int64_t now = NowUs();
    if (now < next_look_us_) return;
    next_look_us_ = now + kLookAsideUs;
    wait_.Spoke();  // the pump reads the connection, which a wait of no time would not
    PumpEvents();
    CheckGone();
    RunTimers();
}

std::optional<KeyPress> WindowHost::WaitKey() {
    if (!keys_.empty()) LookAside();
    while (keys_.empty()) {
        if (window_ == nullptr) return std::nullopt;
        PresentPending();
        SDL_Event event;
        if (const int ms = TimerWaitMs(); ms == kNoTimer) {
            if (wait_.NextEvent(event, WindowWait::kForever))
                Handle(event);
            else if (!wait_.on_x())
                return std::nullopt;  // SDL's wait failed
        } else if (wait_.NextEvent(event, ms)) {
            Handle(event);
        }
        CheckGone();
        RunTimers();
    }
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<bool> WindowHost::KeyReady() {
    if (!keys_.empty()) LookAside();
    if (!keys_.empty()) return true;
    if (window_ == nullptr) return std::nullopt;
    PresentPending();
    // A short rest, woken at once by an event, keeps a polling loop off the processor; each
    // look at the X queue costs system calls, so there is one wait and no extra pumping.
    SDL_Event event;
    if (wait_.NextEvent(event, 50)) {
        Handle(event);
        PumpEvents();
    }
    CheckGone();
    RunTimers();
    return !keys_.empty();
}

void WindowHost::Wait(int ms) { WaitUntil(NowUs() + std::int64_t{ms} * 1000); }

void WindowHost::ToneOn(int hertz) { sound_.ToneOn(hertz, NowUs()); }

void WindowHost::ToneOff() { sound_.ToneOff(NowUs()); }

void WindowHost::WriteConsole(std::string_view line) { std::cout << line << '\n' << std::flush; }

void WindowHost::ReadConsole() {
    // Enter from the key script when one is given, as headless; else from standard input,
    // keeping none of the line. End of input counts as Enter.
    if (!keys_.empty()) {
        while (!keys_.empty()) {
            const bool enter = keys_.front().character == '\r';
            keys_.pop_front();
            if (enter) return;
        }
        return;
    }
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// What the window does later by itself: take a message down, hide a resting pointer, close
// the sound device after the last tone. Each is a deadline; 0 when none is set.
void WindowHost::RunTimers() {
    const std::int64_t now = NowUs();
    if (message_.Expire(now)) Present();
    if (pointer_hide_us_ != 0 && now >= pointer_hide_us_) {
        pointer_hide_us_ = 0;
        wait_.Spoke();
        SDL_ShowCursor(SDL_DISABLE);
    }
    if (sound_.CloseDeadlineUs() != 0 && now >= sound_.CloseDeadlineUs()) {
        wait_.Spoke();
        sound_.Close();
    }
}

int WindowHost::TimerWaitMs() const {
    std::int64_t next = 0;
    for (const std::int64_t t :
         {message_.deadline_us(), pointer_hide_us_, sound_.CloseDeadlineUs()})
        if (t != 0 && (next == 0 || t < next)) next = t;
    if (next == 0) return kNoTimer;
    return static_cast<int>(std::clamp<std::int64_t>((next - NowUs() + 999) / 1000, 1, 1 << 30));
}

std::string WindowHost::Finish(int, const Screen& screen) {
    ToneOff();
    std::string errors = outputs_.Finish(screen, NowUs() / 1000, std::move(capture_));
    DestroyWindow();
    return errors;
}

}  // namespace platform
