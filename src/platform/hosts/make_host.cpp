#include "platform/hosts/make_host.hpp"

#include <iostream>

#include "platform/hosts/headless.hpp"
#ifdef HYPERCUBE_WINDOW_HOST
#include "platform/hosts/window_sdl.hpp"
#endif

namespace platform {

std::unique_ptr<Host> MakeHost(const Options& options) {
#ifdef HYPERCUBE_WINDOW_HOST
    // With no display the window's OpenScreen says so, and initgraph fails with that text.
    if (!options.headless) return std::make_unique<WindowHost>(options);
#endif
    return std::make_unique<HeadlessHost>(
        options.keys.value_or(std::vector<KeyPress>{}), std::cin, std::cout,
        HeadlessOutputs{options.screenshot, options.trace, options.gif, options.playback_fps});
}

}  // namespace platform
