#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/host.hpp"
#include "platform/start/options.hpp"
#include "platform/window/window_settings.hpp"

namespace platform {

// The host the options ask for: the window when there is one to be had, else headless.
std::unique_ptr<Host> MakeHost(const Options& options);

// Where the window keeps its size and place; empty for nowhere.
std::string WindowStatePath();

// What the window reads when it starts, which no output may name: its module (wherever one
// would be loaded from) and its state file.
std::vector<std::string> WindowInputs();

// What the window is told of the options.
WindowSettings WindowSettingsOf(const Options& options);

}  // namespace platform
