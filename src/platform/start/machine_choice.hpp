#pragma once
// The machine's choices as text, checked the same way wherever they come from (the command
// line, the page's query string).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/pc/machine.hpp"

namespace platform {

// The adapter names: vga, ega, cga, hercules, none, or a bare driver number.
// Empty when the name is not one of them.
std::optional<MachineConfig> AdapterByName(const std::string& name, MachineConfig base);

// A pool size given as text: whole bytes from 1 to 655360. The error text when it is not.
std::variant<std::int32_t, std::string> PoolSizeFromText(const std::string& text);

}  // namespace platform
