#pragma once
// What the include check of the files room must refuse (marked) and let through.
#include <png.h>

#include <vector>

#include "../pc/machine.hpp"  // refused
#include "platform/files/output_file.hpp"
#include "platform/files/sub/deeper.hpp"  // refused
#include "platform/pc/host.hpp"           // refused
#include "platform/pc/machine.hpp"        // refused
#include "platform/pc/phosphor.hpp"
#include "platform/pc/screen.hpp"
#include "platform/start/options.hpp"  // refused
