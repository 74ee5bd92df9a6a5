// Text in the 8 x 8 font: the reference, pixel by pixel, and the fast path for the cells that
// lie wholly on the screen, a glyph row at a time. The recorder writes its counter line at every
// frame it takes, so this is on a recorded key's way.
#include "platform/pc/font.hpp"
#include "platform/pc/raster.hpp"

namespace platform::raster {
namespace {

void ReferenceCell(Screen& s, int x, int y, unsigned char c, std::uint8_t ink) {
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t row = GlyphRow(c, r);
        for (int k = 0; k < 8; ++k)
            if (row & (0x80 >> k)) s.Put(x + k, y + r, ink);
    }
}

// Requires the cell, x to x + 7 and y to y + 7, on the screen. A glyph row covers the byte at x
// and, unless x starts a byte, the one after it.
void CellOnScreen(Screen& s, int x, int y, unsigned char c, std::uint8_t ink) {
    const auto shift = static_cast<unsigned>(x & 7);
    std::uint8_t* p = s.Row(y) + (x >> 3);
    for (int r = 0; r < 8; ++r, p += s.stride) {
        const unsigned row = GlyphRow(c, r);
        const auto first = static_cast<std::uint8_t>(row >> shift);
        const auto second = static_cast<std::uint8_t>(row << (8 - shift));
        if (ink) {
            p[0] |= first;
            if (shift != 0) p[1] |= second;
        } else {
            p[0] &= static_cast<std::uint8_t>(~first);
            if (shift != 0) p[1] &= static_cast<std::uint8_t>(~second);
        }
    }
}

}  // namespace

void ReferenceText(Screen& s, int x, int y, std::string_view text, std::uint8_t ink) {
    for (std::size_t i = 0; i < text.size(); ++i)
        ReferenceCell(s, x + 8 * static_cast<int>(i), y, static_cast<unsigned char>(text[i]), ink);
}

void Text(Screen& s, int x, int y, std::string_view text, std::uint8_t ink) {
    const bool rows_on_screen = y >= 0 && y + 8 <= s.height;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cx = x + 8 * static_cast<int>(i);
        if (cx >= s.width) break;
        if (cx + 8 <= 0) continue;
        const auto c = static_cast<unsigned char>(text[i]);
        if (rows_on_screen && cx >= 0 && cx + 8 <= s.width)
            CellOnScreen(s, cx, y, c, ink);
        else
            ReferenceCell(s, cx, y, c, ink);
    }
}

}  // namespace platform::raster
