#pragma once
// The machine's choices as text, checked the same way wherever they come from (the command
// line, the page's query string).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/pc/machine.hpp"

namespace platform {

// The adapters by name; the first is the machine's default, and "none" fits no card.
struct AdapterName {
    std::string_view name;
    std::string_view label;  // as a menu shows it
    int driver;              // what detectgraph reports: 9 VGA, 3 EGA, 1 CGA, 7 Hercules, <0 none
    int mode;                // what detection reports for the card's best mode
};
inline constexpr std::array kAdapters{
    AdapterName{"vga", "VGA", 9, 2},    AdapterName{"ega", "EGA", 3, 1},
    AdapterName{"cga", "CGA", 1, 4},    AdapterName{"hercules", "Hercules", 7, 0},
    AdapterName{"none", "none", -2, 0},
};

// The name of the adapter a machine is given unless it is told otherwise.
std::string_view DefaultAdapterName();

// The names for a message, "vga, ega, cga, hercules, none", the default marked when asked.
std::string AdapterNames(bool mark_default = false);

// The adapter names: vga, ega, cga, hercules, none, or a bare driver number.
// Empty when the name is not one of them.
std::optional<MachineConfig> AdapterByName(const std::string& name, MachineConfig base);

// Why a name is no adapter, quoting it as given: a driver number out of range, or an
// unknown name. The caller cleans what it quotes.
std::string AdapterRefusal(const std::string& name);

// A pool size given as text: whole bytes from 1 to 655360. The error text when it is not.
std::variant<std::int32_t, std::string> PoolSizeFromText(const std::string& text);

}  // namespace platform
