// The presenter for the page's script: one picture, set and painted through C calls, its
// pixels RGBA bytes the script hands to a canvas as they are (presenter_c.hpp says how).
#include "platform/picture/presenter_c.hpp"

#include <cstring>
#include <vector>

#include "platform/picture/presenter.hpp"

namespace {

// Keeps one picture alive between calls, so the script sets size, scaling and colour in any order
// and then presents. Presenting copies the script's packed rows into the kept screen, paints from
// it, and flattens the changed rectangles into plain ints. The row and span getters answer for
// that last present until the next one.
struct Page {
    platform::Presenter presenter;
    platform::Screen screen;
    std::vector<int> spans;  // x, y, w, h of each changed span
    Page() { presenter.SetPalette(platform::kPalettes.front().colour, {0, 0, 0}, kFormat); }
    static constexpr platform::PixelFormat kFormat = platform::PixelFormat::kRgba32;
};

Page& ThePage() {
    static Page page;
    return page;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void hc_presenter_size(int width, int height) {
    ThePage().presenter.SetSize(width, height);
}

EMSCRIPTEN_KEEPALIVE int hc_presenter_scaling(const char* name) {
    // A null pointer must not reach the string_view conversion, which would read through it.
    const platform::Scaling* scaling = platform::ScalingByName(name == nullptr ? "" : name);
    if (scaling == nullptr) return -1;
    ThePage().presenter.SetScaling(*scaling);
    return 0;
}

EMSCRIPTEN_KEEPALIVE void hc_presenter_palette(int r, int g, int b) {
    // Clamped before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
    const auto c = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    ThePage().presenter.SetPalette({c(r), c(g), c(b)}, {0, 0, 0}, Page::kFormat);
}

// Paints nothing yet: the area is clipped to the current output size and waits for the next
// present.
EMSCRIPTEN_KEEPALIVE void hc_presenter_repaint(int x, int y, int width, int height) {
    ThePage().presenter.Repaint({x, y, width, height});
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* hc_presenter_present(const std::uint8_t* bits, int width,
                                                              int height, int stride) {
    Page& page = ThePage();
    platform::Screen& screen = page.screen;
    // Unusable input becomes a 0 x 0 screen, so no row of `bits` is read. A width of 10 needs a
    // stride of at least 2.
    if (bits == nullptr || width < 0 || height < 0 || stride < (width + 7) / 8) {
        width = 0;
        height = 0;
    }
    if (screen.width != width || screen.height != height) screen.Reset(width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(screen.Row(y), bits + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(screen.stride));
    const platform::Presenter::Changes& changes = page.presenter.Present(screen);
    page.spans.clear();
    for (const platform::PixelRect& r : changes.spans)
        page.spans.insert(page.spans.end(), {r.x, r.y, r.w, r.h});
    // Points into the presenter's own buffer, which a present after a size change may move.
    return reinterpret_cast<const std::uint8_t*>(page.presenter.pixels());
}

EMSCRIPTEN_KEEPALIVE int hc_presenter_width() { return ThePage().presenter.width(); }
EMSCRIPTEN_KEEPALIVE int hc_presenter_height() { return ThePage().presenter.height(); }
EMSCRIPTEN_KEEPALIVE int hc_presenter_row_lo() { return ThePage().presenter.changes().row_lo; }
EMSCRIPTEN_KEEPALIVE int hc_presenter_row_hi() { return ThePage().presenter.changes().row_hi; }
// Four ints make one span, so 12 ints count as 3.
EMSCRIPTEN_KEEPALIVE int hc_presenter_span_count() {
    return static_cast<int>(ThePage().spans.size() / 4);
}
EMSCRIPTEN_KEEPALIVE const int* hc_presenter_spans() { return ThePage().spans.data(); }

}  // extern "C"
