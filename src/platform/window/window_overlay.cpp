#include "platform/window/window_overlay.hpp"

#include <algorithm>

#include "platform/pc/font.hpp"

namespace platform {
namespace {

constexpr int kGlyph = 8;
constexpr std::size_t kMaxLines = 2;
constexpr std::string_view kEllipsis = "...";

struct Layout {
    PixelRect box;
    int size = 1;  // pixels of a font pixel
    int pad = 0;   // around the text
    std::vector<std::string> lines;
};

// Where a line too long for `room` characters breaks: at its last space in the second half,
// else where it is full.
std::size_t BreakAt(std::string_view text, std::size_t room) {
    if (text.size() <= room) return text.size();
    const std::size_t space = text.rfind(' ', room);
    return space != std::string_view::npos && space >= room / 2 ? space + 1 : room;
}

// The text in at most two lines of `room` characters. Too long for them, it is shortened in
// the middle, where a message holds least: its start says what happened, its end why (or the
// key that stops a capture), so the end keeps three fifths of what is left: at the least
// window the whole of "(Ctrl+Shift+F5 stops)".
std::vector<std::string> Lines(std::string_view text, std::size_t room) {
    std::vector<std::string> lines;
    if (room == 0) return lines;
    std::string shown(text);
    const std::size_t most = room * kMaxLines;
    if (shown.size() > most) {
        if (most <= kEllipsis.size()) {
            shown.resize(most);
        } else {
            const std::size_t keep = most - kEllipsis.size();
            const std::size_t tail = keep - keep * 2 / 5;
            shown = std::string(text.substr(0, keep - tail)) + std::string(kEllipsis) +
                    std::string(text.substr(text.size() - tail));
        }
    }
    // Two lines at most: the first breaks at a space when the rest still fits the second.
    std::size_t first = BreakAt(shown, room);
    if (shown.size() - first > room) first = room;
    lines.push_back(shown.substr(0, first));
    if (first < shown.size()) lines.push_back(shown.substr(first));
    return lines;
}

Layout Lay(std::string_view text, int out_w, int out_h) {
    Layout l;
    if (text.empty() || out_w <= 0 || out_h <= 0) return l;
    // About 1/30 of the height a line, never below the font's own size.
    l.size = std::max(1, out_h / (30 * kGlyph));
    l.pad = 2 * l.size;
    const int cell = kGlyph * l.size;
    const int room = std::max(0, (out_w - 2 * l.pad) / cell);
    l.lines = Lines(text, static_cast<std::size_t>(room));
    int chars = 0;
    for (const std::string& line : l.lines) chars = std::max(chars, static_cast<int>(line.size()));
    const int w = chars * cell + 2 * l.pad;
    const int h = static_cast<int>(std::max<std::size_t>(1, l.lines.size())) * cell + 2 * l.pad;
    const int margin = l.size * 4;
    l.box = {std::max(0, (out_w - w) / 2), std::max(0, out_h - h - margin), std::min(w, out_w),
             std::min(h, out_h)};
    return l;
}

}  // namespace

PixelRect MessageBox(std::string_view text, int out_w, int out_h) {
    return Lay(text, out_w, out_h).box;
}

std::vector<std::string> MessageLines(std::string_view text, int out_w, int out_h) {
    return Lay(text, out_w, out_h).lines;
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
    const int cell = kGlyph * l.size;
    for (std::size_t n = 0; n < l.lines.size(); ++n) {
        const std::string& line = l.lines[n];
        // Each line centred in the box.
        const int x0 = l.box.x + (l.box.w - static_cast<int>(line.size()) * cell) / 2;
        const int y0 = l.box.y + l.pad + static_cast<int>(n) * cell;
        if (y0 + cell > out_h) break;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            for (int r = 0; r < kGlyph; ++r) {
                const std::uint8_t bits = GlyphRow(c, r);
                if (bits == 0) continue;
                for (int b = 0; b < kGlyph; ++b) {
                    if ((bits & (0x80 >> b)) == 0) continue;
                    const int px = x0 + (static_cast<int>(i) * kGlyph + b) * l.size;
                    for (int dy = 0; dy < l.size; ++dy)
                        std::fill_n(row(y0 + r * l.size + dy) + px, l.size, ink);
                }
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
