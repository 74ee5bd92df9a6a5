// libFuzzer target: the whole program on the headless host, with the machine and the keys
// taken from the input, and its invariants checked before every key (tests/checking_host.hpp).
//
// Input format:
//   byte 0       the adapter: 0 vga, 1 ega, 2 cga, 3 hercules, 4 none; any other value v is
//                the bare driver number v - 128 (as --adapter takes a number)
//   bytes 1-3    the pool size: 1 + (b1 | b2 << 8 | b3 << 16) % 655360 bytes
//   the rest     keys, one byte each, except that 0 starts an extended key: 0 and the next
//                byte are one key press (character 0, that scan code). A final lone 0 is
//                dropped.
// A shorter input runs the default machine (vga, default pool) with its bytes as keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "checking_host.hpp"
#include "fuzz_input.hpp"
#include "platform/headless/headless.hpp"
#include "platform/pc/machine.hpp"
#include "platform/start/options.hpp"
#include "shell/layout.hpp"

namespace {

using fuzz_input::kHeaderBytes;

platform::MachineConfig Machine(const std::uint8_t* data, std::size_t size) {
    platform::MachineConfig base;
    if (size < kHeaderBytes) return base;
    const std::string adapter = data[0] < fuzz_input::kAdapters.size()
                                    ? fuzz_input::kAdapters[data[0]]
                                    : std::to_string(static_cast<int>(data[0]) - 128);
    const auto config = platform::AdapterByName(adapter, base);
    if (!config) std::abort();  // every name above is one the command line takes
    platform::MachineConfig m = *config;
    const std::uint32_t raw = data[1] | (data[2] << 8) | (data[3] << 16);
    m.pool_bytes =
        static_cast<std::int32_t>(1 + raw % static_cast<std::uint32_t>(platform::Pool::kMaxSize));
    return m;
}

std::vector<platform::KeyPress> Keys(const std::uint8_t* data, std::size_t size) {
    std::vector<platform::KeyPress> keys;
    for (std::size_t i = size < kHeaderBytes ? 0 : kHeaderBytes; i < size; ++i) {
        if (data[i] != 0) {
            keys.push_back({data[i], 0});
        } else if (i + 1 < size) {
            keys.push_back({0, data[i + 1]});
            ++i;
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream console_in;  // a console prompt reads end of input, which is Enter
    std::ostringstream console_out;
    platform::HeadlessHost headless(Keys(data, size), console_in, console_out);
    testing_support::CheckingHost host(headless);
    platform::Boot(Machine(data, size), host);
    const int code = platform::Run(RunHypercube);
    const std::string broken = host.CheckEnd(code);
    if (!broken.empty()) {
        std::fprintf(stderr, "hypercube_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
