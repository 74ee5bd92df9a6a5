#pragma once
// What the page shows of the program's choices and keys, as JSON for its script: the
// adapters, the memory's default and limits, the palettes, the play back rate, the scaling
// modes, the host keys' numbers, the key pad and its hint, a rotation key's step. Written
// here once, so the page's HTML and script restate none of them.
#include <span>
#include <string>

#include "platform/start/entry.hpp"

namespace platform {

std::string PageFacts(std::span<const PadKey> pad, int steps_per_turn);

}  // namespace platform
