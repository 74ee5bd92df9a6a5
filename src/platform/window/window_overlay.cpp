#include "platform/window/window_overlay.hpp"

#include <algorithm>

#include "platform/pc/font.hpp"

namespace platform {
namespace {

constexpr int kGlyph = 8;

struct Layout {
    PixelRect box;
    int size = 1;   // pixels of a font pixel
    int chars = 0;  // characters that fit
    int pad = 0;    // around the text
};

Layout Lay(std::string_view text, int out_w, int out_h) {
    Layout l;
    if (text.empty() || out_w <= 0 || out_h <= 0) return l;
    // About 1/30 of the height a line, never below the font's own size.
    l.size = std::max(1, out_h / (30 * kGlyph));
    l.pad = 2 * l.size;
    const int cell = kGlyph * l.size;
    const int room = (out_w - 2 * l.pad) / cell;
    l.chars = std::clamp(static_cast<int>(text.size()), 0, std::max(0, room));
    const int w = l.chars * cell + 2 * l.pad;
    const int h = cell + 2 * l.pad;
    const int margin = l.size * 4;
    l.box = {std::max(0, (out_w - w) / 2), std::max(0, out_h - h - margin), std::min(w, out_w),
             std::min(h, out_h)};
    return l;
}

}  // namespace

PixelRect MessageBox(std::string_view text, int out_w, int out_h) {
    return Lay(text, out_w, out_h).box;
}

void DrawMessage(std::string_view text, int out_w, int out_h, std::uint32_t ink, std::uint32_t back,
                 std::uint32_t* pixels, int pitch_bytes) {
    const Layout l = Lay(text, out_w, out_h);
    if (l.box.empty()) return;
    const auto row = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                                static_cast<std::ptrdiff_t>(y) * pitch_bytes);
    };
    for (int y = l.box.y; y < l.box.y + l.box.h; ++y) std::fill_n(row(y) + l.box.x, l.box.w, back);
    const int x0 = l.box.x + l.pad;
    const int y0 = l.box.y + l.pad;
    for (int i = 0; i < l.chars; ++i) {
        const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        for (int r = 0; r < kGlyph; ++r) {
            const std::uint8_t bits = GlyphRow(c, r);
            if (bits == 0) continue;
            for (int b = 0; b < kGlyph; ++b) {
                if ((bits & (0x80 >> b)) == 0) continue;
                const int px = x0 + (i * kGlyph + b) * l.size;
                for (int dy = 0; dy < l.size; ++dy)
                    std::fill_n(row(y0 + r * l.size + dy) + px, l.size, ink);
            }
        }
    }
}

bool WindowMessage::Expire(std::int64_t now_us) {
    if (text_.empty() || now_us < until_us_) return false;
    text_.clear();
    until_us_ = 0;
    return true;
}

void WindowMessage::Draw(int out_w, int out_h, std::uint32_t ink, std::uint32_t back,
                         std::uint32_t* pixels, int pitch_bytes) {
    drawn_ = MessageBox(text_, out_w, out_h);
    if (!drawn_.empty()) DrawMessage(text_, out_w, out_h, ink, back, pixels, pitch_bytes);
}

}  // namespace platform
