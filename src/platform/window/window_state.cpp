/*
 * Turns the window's remembered state into "name = value" text and back, and fits a remembered
 * place to the display at hand. Parsing is all or nothing: one bad line drops the whole state, so
 * a caller gets a complete one or none. It checks only the range of each number; whether the place
 * suits the present display is left to FitPlace. The functions share no state.
 */
#include "platform/window/window_state.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The '\r' goes too, so a file with CRLF line ends reads the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be one decimal number within lo to hi: "12px", "+5", an empty value and one
// too big for an int all give nothing.
std::optional<int> Number(std::string_view s, int lo, int hi) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

constexpr int kFar = 1 << 20;  // no display is this large

}  // namespace

std::optional<WindowState> ParseWindowState(std::string_view text) {
    WindowState state;
    std::optional<int> x, y, w, h;
    std::optional<bool> full;
    bool maximised = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without '\n' takes all that is left, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view name = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        // A name given twice is no error: the later value wins.
        if (name == "x") {
            x = Number(value, -kFar, kFar);
            if (!x) return std::nullopt;
        } else if (name == "y") {
            y = Number(value, -kFar, kFar);
            if (!y) return std::nullopt;
        } else if (name == "width") {
            w = Number(value, 1, kFar);
            if (!w) return std::nullopt;
        } else if (name == "height") {
            h = Number(value, 1, kFar);
            if (!h) return std::nullopt;
        } else if (name == "fullscreen" && (value == "true" || value == "false")) {
            full = value == "true";
        } else if (name == "maximised" && (value == "true" || value == "false")) {
            maximised = value == "true";
        } else {
            return std::nullopt;
        }
    }
    // maximised is not asked for here; without its line it stays false.
    if (!x || !y || !w || !h || !full) return std::nullopt;
    state.place = {*x, *y, *w, *h};
    state.fullscreen = *full;
    state.maximised = maximised;
    return state;
}

std::string FormatWindowState(const WindowState& s) {
    return "x = " + std::to_string(s.place.x) + "\ny = " + std::to_string(s.place.y) +
           "\nwidth = " + std::to_string(s.place.w) + "\nheight = " + std::to_string(s.place.h) +
           "\nfullscreen = " + (s.fullscreen ? "true" : "false") +
           "\nmaximised = " + (s.maximised ? "true" : "false") + "\n";
}

PixelRect FitPlace(const PixelRect& want, const PixelRect& room) {
    // The least width yields to a narrower room: a wanted 100 becomes 160 in a room of 1920, but
    // 90 in a room of 90.
    const int w = std::max(std::min(want.w, room.w), std::min(kLeastWidth, room.w));
    const int h = std::max(std::min(want.h, room.h), std::min(kLeastHeight, room.h));
    // With w 800 in a room from 0 to 1920, a wanted x of 1500 becomes 1120.
    const int x = std::clamp(want.x, room.x, room.x + std::max(0, room.w - w));
    const int y = std::clamp(want.y, room.y, room.y + std::max(0, room.h - h));
    return {x, y, w, h};
}

}  // namespace platform
