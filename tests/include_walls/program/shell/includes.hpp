#pragma once
// What the include check of the program's folders must refuse (marked) and let through.
#include <SDL.h>          // refused
#include <gtest/gtest.h>  // refused

#include <CLI/CLI.hpp>  // refused
#include <vector>

#include "../platform/machine.hpp"  // refused
#include "panel/panel.hpp"
#include "platform/headless/headless.hpp"  // refused
#include "platform/pc/graph.hpp"
#include "platform/pc/machine.hpp"  // refused
#include "platform/pc/services.hpp"
#include "platform/start/options.hpp"  // refused
#include "shell/layout.hpp"
#include "tests/harness.hpp"  // refused

// Brackets [ and a ; on a line do not throw the line numbers off.
#include "platform/pc/screen.hpp"  // refused
