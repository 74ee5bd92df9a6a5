#pragma once
// The fuzz target's input format, for the target and for the tool that writes its seeds.
#include <array>
#include <cstddef>

namespace fuzz_input {

// Byte 0 picks one of these by its index; any other value v is the bare driver number v - 128.
inline constexpr std::array<const char*, 5> kAdapters = {"vga", "ega", "cga", "hercules", "none"};
// Then three bytes of pool size, then the keys.
inline constexpr std::size_t kHeaderBytes = 4;

}  // namespace fuzz_input
