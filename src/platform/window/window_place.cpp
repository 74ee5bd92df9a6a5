#include "platform/window/window_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/files/output_file.hpp"
#include "platform/window/window_common.hpp"
#include "platform/window/window_picture.hpp"
#include "platform/window/x11_errors.hpp"

namespace platform {
using window::Report;

bool WindowPlace::LoadRemembered() {
    remembered_ = LoadState();
    return remembered_ && remembered_->fullscreen;
}

void WindowPlace::Attach(SDL_Window* window, int width, int height, const SDL_Rect& usable) {
    window_ = window;
    FitToDesktop(width, height, remembered_ ? UsableUnder(remembered_->place, usable) : usable);
    has_window_manager_ = X11HasWindowManager(window_);
    own_fullscreen_ = false;
    // Maximised again over the place it goes back to.
    if (remembered_ && remembered_->maximised && scale_ == 0) SDL_MaximizeWindow(window_);
}

// The usable area of the display a remembered place lies on the most (a display unplugged
// since: the first one's), so the window comes back to its own screen and is pulled onto one
// when it would lie on none.
SDL_Rect WindowPlace::UsableUnder(const PixelRect& place, const SDL_Rect& first) {
    SDL_Rect best = first;
    long best_area = 0;
    const SDL_Rect want{place.x, place.y, place.w, place.h};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, common, usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || !SDL_IntersectRect(&want, &bounds, &common))
            continue;
        const long area = static_cast<long>(common.w) * common.h;
        if (area > best_area && SDL_GetDisplayUsableBounds(i, &usable) == 0) {
            best_area = area;
            best = usable;
        }
    }
    return best;
}

bool WindowPlace::IsMaximised() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void WindowPlace::Detach(bool keep) {
    if (window_ != nullptr && keep) SaveState();
    window_ = nullptr;
}

// The window's frame is known once it is mapped, or a moment later when the window manager
// is slow to say: size and place it again then so that the frame too lies within the usable
// area, and say so when --scale had to give way.
void WindowPlace::FitToDesktop(int width, int height, const SDL_Rect& usable) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    fit_w_ = width;
    fit_h_ = height;
    fit_usable_ = usable;
    frame_fitted_ = top != 0 || left != 0 || bottom != 0 || right != 0;
    const int room_w = std::max(1, usable.w - left - right);
    const int room_h = std::max(1, usable.h - top - bottom);
    // A place is the frame's corner, as SDL gives and takes it (the client area lies a
    // frame's width and title further in), with the client area's size; without a frame the
    // two corners are one. So the room for a place is the usable area less the frame.
    PixelRect place = DefaultWindow(width, height, room_w, room_h, scale_);
    place.x = usable.x + std::max(0, (room_w - place.w) / 2);
    place.y = usable.y + std::max(0, (room_h - place.h) / 2);
    // A remembered window comes back where it was, as far as this display holds it; --scale
    // asks for a size of its own.
    if (remembered_ && scale_ == 0)
        place = FitPlace(remembered_->place, {usable.x, usable.y, room_w, room_h});
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != place.w || h != place.h) SDL_SetWindowSize(window_, place.w, place.h);
    SDL_SetWindowPosition(window_, place.x, place.y);
    windowed_ = {place.x, place.y, place.w, place.h};
    if (scale_ > 0) {
        const int fits = FittingScale(height, room_w, room_h, scale_);
        if (fits != scale_ && fits != told_scale_)
            Report("--scale " + std::to_string(scale_) + " does not fit the display; " +
                   (fits > 0 ? "using " + std::to_string(fits) : "using a size that fits"));
        told_scale_ = fits;
    }
}

void WindowPlace::FitLateFrame() {
    if (frame_fitted_ || window_ == nullptr || IsFullscreen() || IsMaximised()) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        (top != 0 || left != 0 || bottom != 0 || right != 0))
        FitToDesktop(fit_w_, fit_h_, fit_usable_);
}

void WindowPlace::NoteWindowed() {
    if (window_ == nullptr || IsFullscreen() || IsMaximised()) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
}

namespace {

// The state file's folder (hypercube/) and the base folder it stands in.
constexpr int kStateFolderLevels = 2;

}  // namespace

std::optional<WindowState> WindowPlace::LoadState() const {
    if (state_file_.empty()) return std::nullopt;
    // Only from folders of the user's own, and never a FIFO or device: nothing to wait on.
    bool exists = false;
    if (!PrivateFileProblem(state_file_, kStateFolderLevels, exists).empty() || !exists)
        return std::nullopt;
    const int fd = ::open(state_file_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text(4096, '\0');
    ssize_t n =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, text.data(), text.size()) : -1;
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return ParseWindowState(text);
}

void WindowPlace::SaveState() {
    if (state_file_.empty() || window_ == nullptr || windowed_.w <= 0) return;
    const bool fullscreen = IsFullscreen();
    const WindowState state{{windowed_.x, windowed_.y, windowed_.w, windowed_.h},
                            fullscreen,
                            !fullscreen && IsMaximised()};
    if (remembered_ && *remembered_ == state) return;
    // The folders only the user may enter, as the base directory rules ask.
    const std::filesystem::path folder = std::filesystem::path(state_file_).parent_path();
    for (std::filesystem::path p; const auto& part : folder) {
        p /= part;
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    // Never into a folder another user could have led us to.
    bool exists = false;
    if (const std::string problem = PrivateFileProblem(state_file_, kStateFolderLevels, exists);
        !problem.empty())
        return Report("the window's size and place are not kept in " + state_file_ + ": " +
                      problem);
    const std::string text = FormatWindowState(state);
    const std::string error =
        WriteWholeFile(state_file_, std::vector<std::uint8_t>(text.begin(), text.end()));
    if (!error.empty()) Report("the window's size and place are not kept: " + error);
}

bool WindowPlace::IsFullscreen() const {
    if (!has_window_manager_) return own_fullscreen_;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// A window manager makes a window full screen when asked. Without one SDL would only believe
// it is, drawing a display-sized picture into the unchanged window: the window is then moved
// over the whole display by hand, and put back where it was.
void WindowPlace::SetFullscreen(bool on) {
    if (has_window_manager_) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (on != own_fullscreen_) {
        if (on) {
            NoteWindowed();
            SDL_Rect display{0, 0, 0, 0};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        } else {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        own_fullscreen_ = on;
    }
}

}  // namespace platform
