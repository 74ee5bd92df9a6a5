#pragma once
// What the window remembers from one run to the next: its size, its place and whether it was
// full screen or maximised, in a small file of its own (not the user's settings file).
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture/presenter.hpp"

namespace platform {

struct WindowState {
    PixelRect place;  // windowed: the frame's corner (as SDL has it) and the client area's size
    bool fullscreen = false;
    bool maximised = false;  // the place is the one to go back to from it
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// "x = 10" lines for x, y, width, height, fullscreen and maximised (which a file from before
// it may lack). Nothing for a text that is not one whole state (a field missing or out of
// range, an unknown line): the window then opens as if it had none.
std::optional<WindowState> ParseWindowState(std::string_view text);
std::string FormatWindowState(const WindowState& state);

// A remembered place made to fit a room (the usable display less the frame): no larger than
// the room, no smaller than the window's least size, and moved inside it.
PixelRect FitPlace(const PixelRect& want, const PixelRect& room);

// The window's least size.
inline constexpr int kLeastWidth = 160, kLeastHeight = 120;

}  // namespace platform
