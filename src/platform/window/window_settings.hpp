#pragma once
// What the window host is told at its start, and nothing more: it never sees the command line.
#include <string>
#include <vector>

#include "platform/pc/host.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/picture/presenter.hpp"

namespace platform {

struct WindowSettings {
    std::vector<KeyPress> keys;  // typed before the user's own
    int scale = 0;               // rows N window pixels high; 0 picks one that fits
    Scaling scaling = Scaling::kSharp;
    bool capture_shown = false;  // screenshots and GIFs in the phosphor colour at 4:3
    bool fullscreen = false;
    Rgb phosphor = kPhosphors.front().colour;
    int playback_fps = kDefaultPlaybackFps;
    std::string gif;          // captured from the first picture to the end
    std::string screenshot;   // PNG of the last picture
    std::string capture_dir;  // where the host keys' captures go; empty: the current folder
    std::string state_file;   // its size, place and full screen, kept at exit; empty: none
};

}  // namespace platform
