#pragma once
// The emulated PC as one global: what is fitted (adapter, pool), and the state of its
// graphics card, keyboard and memory. Boot puts it into a fresh state, so tests can run the
// whole program many times in one process.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/pc/host.hpp"
#include "platform/pc/pool.hpp"
#include "platform/pc/program_end.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

// What a PC of 640 KB leaves a program of this size: DOS, its drivers and the program's own
// code, data and stack take the rest.
constexpr std::int32_t kDefaultPoolBytes = 548864;

struct MachineConfig {
    int adapter_driver = 9;  // what detectgraph reports: 9 VGA, 3 EGA, 1 CGA, 7 Hercules, <0 none
    int adapter_mode = 2;
    std::int32_t pool_bytes = kDefaultPoolBytes;
};

struct GraphState {
    bool active = false;
    int result = 0;
    int color = 1;
    int fill_pattern = 1;
    int fill_color = 1;
    int cp_x = 0;
    int cp_y = 0;
    std::uint8_t* driver_block = nullptr;  // what initgraph took from the pool
    std::uint16_t driver_block_size = 0;
    std::string host_message;  // why the host could not show a screen
};

struct Machine {
    MachineConfig config;
    Host* host = nullptr;
    Screen screen;
    Pool pool;
    GraphState graph;
    std::optional<std::uint8_t> pending_scan;
    int cursor_column = 1;
    int cursor_row = 1;
};

Machine& TheMachine();

void Boot(const MachineConfig& config, Host& host);
// Runs the program's entry on the booted machine and gives back its exit code.
int Run(void (*entry)());

}  // namespace platform
