// The window's own keys (full screen, screenshot, GIF capture, palette, scaling) and what
// they tell: a line on stderr, a message on the picture, the title.
#include <string>

#include "platform/files/file_sink.hpp"
#include "platform/window/window_common.hpp"
#include "platform/window/window_sdl.hpp"

namespace platform {
namespace {

using window::kTitle;
using window::NowUs;
using window::Report;

// How long a pointer rests before it hides.
constexpr std::int64_t kPointerRestUs = 2000000;

}  // namespace

// A host key's result: on stderr, and for a moment on the picture, where a user who started
// the program from a menu or in full screen sees it. The title only names the state.
void WindowHost::Tell(const std::string& text) {
    Report(text);
    message_.Say(text, NowUs());
    ShowTitle();
    Present();
}

// The title names a scaling other than the default, as it is in force at this size, and a
// capture while it runs; it is set again only when it changes.
void WindowHost::ShowTitle() {
    if (window_ == nullptr) return;
    std::string title = kTitle;
    if (scaling_ != Scaling::kSharp)
        title += IntegerGivesWay() ? " - sharp (integer not possible at this size)"
                                   : " - " + ScalingWord();
    if (capture_) title += " - capturing GIF";
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title.c_str());
}

// Integer scaling with no whole multiples that fit the window near 4:3: the picture is sharp.
bool WindowHost::IntegerGivesWay() const {
    return scaling_ == Scaling::kInteger && screen_w_ > 0 && surface_w_ > 0 &&
           !WholeMultiplesFit(surface_w_, surface_h_, screen_w_, screen_h_);
}

std::string WindowHost::ScalingWord() const {
    for (const auto& s : kScalings)
        if (s.scaling == scaling_) return std::string(s.name);
    return {};
}

void WindowHost::Screenshot() {
    if (screen_ == nullptr || screen_->width == 0) return;
    std::string error = capture_folder_error_;
    const CaptureFile name = capture_folder_ < 0
                                 ? CaptureFile{}
                                 : FreeCaptureFile(capture_folder_, capture_dir_, "png", error);
    if (name.name.empty()) return Tell("no screenshot: " + error);
    FileSink file(capture_folder_, name);
    error = SaveScreenshot(*screen_, look_, file);
    Tell(error.empty() ? "saved " + name.shown : error);
}

void WindowHost::ToggleCapture() {
    if (capture_) {
        const std::string name = capture_->sink().name();
        const std::string error = capture_->Finish(NowUs() / 1000);
        capture_.reset();
        Tell(error.empty() ? "GIF saved " + name : error);
        return;
    }
    if (screen_ == nullptr || screen_->width == 0) return;
    std::string error = capture_folder_error_;
    const CaptureFile name = capture_folder_ < 0
                                 ? CaptureFile{}
                                 : FreeCaptureFile(capture_folder_, capture_dir_, "gif", error);
    if (name.name.empty()) return Tell("no GIF capture: " + error);
    capture_ =
        std::make_unique<GifCapture>(std::make_unique<FileSink>(capture_folder_, name), look_);
    capture_->AddFrame(*screen_, NowUs() / 1000);
    Tell("capturing GIF to " + name.shown + " (Ctrl+Shift+F5 stops)");
}

// The phosphor and the scaling change while the program runs: the next picture is painted
// whole in the new look, and a capture started after records the new colour.
void WindowHost::NextPhosphor() {
    std::size_t next = 0;
    for (std::size_t i = 0; i < kPhosphors.size(); ++i)
        if (const Rgb c = kPhosphors[i].colour;
            c.r == phosphor_.r && c.g == phosphor_.g && c.b == phosphor_.b)
            next = (i + 1) % kPhosphors.size();
    phosphor_ = kPhosphors[next].colour;
    look_.phosphor = phosphor_;
    outputs_.SetLook(look_);
    reconfigure_ = true;
    Tell("palette: " + std::string(kPhosphors[next].name));
}

void WindowHost::NextScaling() {
    std::size_t next = 0;
    for (std::size_t i = 0; i < kScalings.size(); ++i)
        if (kScalings[i].scaling == scaling_) next = (i + 1) % kScalings.size();
    scaling_ = kScalings[next].scaling;
    reconfigure_ = true;
    Tell("scaling: " + std::string(kScalings[next].name) +
         (IntegerGivesWay() ? " (not possible at this size: sharp)" : ""));
}

void WindowHost::ToggleFullscreen() {
    if (window_ == nullptr) return;
    SetFullscreen(!place_.IsFullscreen());
}

void WindowHost::SetFullscreen(bool on) {
    place_.SetFullscreen(on);
    ShowPointer(!on);
    reconfigure_ = true;
}

// The pointer shows while it moves in a window, and hides in full screen and after a rest.
void WindowHost::ShowPointer(bool moving) {
    const bool show = moving && !place_.IsFullscreen();
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    pointer_hide_us_ = show ? NowUs() + kPointerRestUs : 0;
}

}  // namespace platform
