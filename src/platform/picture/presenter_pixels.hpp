#pragma once
// What the presenter's two painting paths share: four pixels at a time, a row of the output,
// and the gap within which changed pixels are painted as one span.
#include <cstddef>
#include <cstdint>

namespace platform::pixels {

// Four pixels in one value, which GCC and clang keep in a vector register where the machine
// has them (and in four words where not).
using Four = std::uint32_t __attribute__((vector_size(16)));

// Changed pixels whose output columns are closer than this are painted as one span: a span
// costs more to hand on than a few pixels cost to paint.
inline constexpr int kSpanGap = 16;

inline std::uint32_t* RowOf(std::uint32_t* pixels, int pitch_bytes, int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch_bytes);
}

}  // namespace platform::pixels
