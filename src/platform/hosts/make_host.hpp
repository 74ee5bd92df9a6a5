#pragma once
#include <memory>

#include "platform/host.hpp"
#include "platform/options.hpp"

namespace platform {

// The host the options ask for: the window when there is one to be had, else headless.
std::unique_ptr<Host> MakeHost(const Options& options);

}  // namespace platform
