#pragma once
#include <cstdint>
namespace platform {
// Row r (0 = top) of the glyph for character c; bit 7 is the leftmost pixel.
// Characters outside 32..126 have no pixels.
std::uint8_t GlyphRow(unsigned char c, int r);
}  // namespace platform
