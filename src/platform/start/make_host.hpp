#pragma once
#include <memory>

#include "platform/pc/host.hpp"
#include "platform/start/options.hpp"
#include "platform/window/window_settings.hpp"

namespace platform {

// The host the options ask for: the window when there is one to be had, else headless.
std::unique_ptr<Host> MakeHost(const Options& options);

// What the window is told of the options.
WindowSettings WindowSettingsOf(const Options& options);

}  // namespace platform
