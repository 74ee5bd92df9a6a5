// The window module's one entry, looked up by name when a window is asked for.
#include "platform/window/window_sdl.hpp"

extern "C" __attribute__((visibility("default"))) platform::Host* HypercubeMakeWindowHost(
    const platform::WindowSettings& settings) {
    return new platform::WindowHost(settings);
}
