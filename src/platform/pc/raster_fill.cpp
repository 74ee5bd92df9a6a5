// Filled rectangles: the reference, pixel by pixel, and the fast path, whole bytes a row. The
// recorder clears its counter strip at every frame it takes, so this is on a recorded key's
// way.
#include <algorithm>
#include <cstring>

#include "platform/pc/raster.hpp"

namespace platform::raster {

void ReferenceFill(Screen& s, int left, int upper, int right, int lower, std::uint8_t ink) {
    for (int y = upper; y <= lower; ++y)
        for (int x = left; x <= right; ++x) s.Put(x, y, ink);
}

void Fill(Screen& s, int left, int upper, int right, int lower, std::uint8_t ink) {
    left = std::max(left, 0);
    right = std::min(right, s.width - 1);
    upper = std::max(upper, 0);
    lower = std::min(lower, s.height - 1);
    if (left > right || upper > lower) return;
    const int first = left >> 3;
    const int last = right >> 3;
    // The pixels of the first and the last byte that lie inside, leftmost in bit 7.
    const auto first_mask = static_cast<std::uint8_t>(0xFFu >> (left & 7));
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> ((right & 7) + 1));
    const auto bits = static_cast<std::uint8_t>(ink ? 0xFF : 0x00);
    auto merge = [bits](std::uint8_t& b, std::uint8_t mask) {
        b = static_cast<std::uint8_t>((b & ~mask) | (bits & mask));
    };
    for (int y = upper; y <= lower; ++y) {
        std::uint8_t* row = s.Row(y);
        if (first == last) {
            merge(row[first], static_cast<std::uint8_t>(first_mask & last_mask));
            continue;
        }
        merge(row[first], first_mask);
        std::memset(row + first + 1, bits, static_cast<std::size_t>(last - first - 1));
        merge(row[last], last_mask);
    }
}

}  // namespace platform::raster
