#include "platform/page/page_picture.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/files/page_capture.hpp"
#include "platform/picture/presenter.hpp"

namespace platform::page {

namespace {

struct Picture {
    Screen shown;
    Presenter presenter;
    PageCaptures captures;
    View view{};
    Picture() { presenter.SetPhosphor(kPhosphors.front().colour, {0, 0, 0}, PixelFormat::kRgba32); }
};

Picture& The() {
    static Picture picture;
    return picture;
}

void Refresh(Picture& p) {
    p.view.bits = p.shown.bits.data();
    p.view.screen_width = p.shown.width;
    p.view.screen_height = p.shown.height;
}

std::int64_t Ms(double ms) { return static_cast<std::int64_t>(std::llround(ms)); }

}  // namespace

const View* OpenPicture(int width, int height) {
    Picture& p = The();
    p.shown.Reset(width, height);
    Refresh(p);
    return &p.view;
}

void ShowPicture(const Screen& screen, double ms) {
    Picture& p = The();
    if (p.shown.width != screen.width || p.shown.height != screen.height) {
        p.shown.Reset(screen.width, screen.height);
        Refresh(p);
    }
    std::memcpy(p.shown.bits.data(), screen.bits.data(), screen.bits.size());
    ++p.shown.version;
    if (p.captures.capturing()) p.captures.Picture(p.shown, Ms(ms));
}

void SetPhosphor(Rgb colour) {
    The().presenter.SetPhosphor(colour, {0, 0, 0}, PixelFormat::kRgba32);
}

}  // namespace platform::page

using platform::page::The;

extern "C" {

// The screen as last shown, painted: the rows changed since the last call.
EMSCRIPTEN_KEEPALIVE const platform::page::View* hc_present() {
    auto& p = The();
    const platform::Presenter::Changes& changes = p.presenter.Present(p.shown);
    p.view.pixels = reinterpret_cast<const std::uint8_t*>(p.presenter.pixels());
    p.view.width = p.presenter.width();
    p.view.row_lo = changes.row_lo;
    p.view.row_hi = changes.row_hi;
    int lo = p.view.width, hi = 0;
    for (const platform::PixelRect& span : changes.spans) {
        lo = std::min(lo, span.x);
        hi = std::max(hi, span.x + span.w);
    }
    p.view.column_lo = hi > lo ? lo : 0;
    p.view.column_hi = hi > lo ? hi : 0;
    return &p.view;
}

// The canvas's size in device pixels (0 x 0: unchanged), its scaling and phosphor by their
// place in the facts' lists (-1: unchanged). The next hc_present paints everything again.
EMSCRIPTEN_KEEPALIVE void hc_picture(int width, int height, int scaling, int palette) {
    auto& p = The();
    if (width > 0 && height > 0) p.presenter.SetSize(width, height);
    if (scaling >= 0 && scaling < static_cast<int>(platform::kScalings.size()))
        p.presenter.SetScaling(platform::kScalings[static_cast<std::size_t>(scaling)].scaling);
    if (palette >= 0 && palette < static_cast<int>(platform::kPhosphors.size()))
        platform::page::SetPhosphor(platform::kPhosphors[static_cast<std::size_t>(palette)].colour);
}

// A capture's answer: the file made (`size` bytes, named `name`), else why not (`error`, "" when
// nothing was asked for), and whether a GIF is being recorded.
struct PageOutput {
    const std::uint8_t* bytes;
    int size;
    const char* name;
    const char* error;
    int capturing;
};

// What the page asks of the captures. Both files are raw: the emulated screen, white on black.
enum CaptureAsk {
    kRelease = 0,     // the script has copied the file out: its memory is given back
    kScreenshot = 1,  // the picture data of a PNG of the screen on show, for the browser to deflate
    kScreenshotDone = 2,  // `data` is that data in zlib's format (none: stored as it is): the PNG
    kGif = 3,             // starts a GIF with the picture on show, or ends the one running at `ms`
};

EMSCRIPTEN_KEEPALIVE const PageOutput* hc_capture(int ask, double ms, const std::uint8_t* data,
                                                  int size) {
    static PageOutput out;
    auto& p = The();
    platform::PageCaptures& captures = p.captures;
    const platform::CaptureLook raw;
    switch (ask) {
        case kScreenshot:
            captures.BeginScreenshot(p.shown, raw);
            break;
        case kScreenshotDone:
            captures.FinishScreenshot(data == nullptr
                                          ? std::vector<std::uint8_t>()
                                          : std::vector<std::uint8_t>(data, data + size));
            break;
        case kGif:
            if (captures.capturing()) {
                captures.StopGif(platform::page::Ms(ms));
            } else if (p.shown.width > 0) {
                captures.StartGif(raw);
                captures.Picture(p.shown, platform::page::Ms(ms));
            }
            break;
        default:
            captures.Release();
    }
    out = {captures.output().data(), static_cast<int>(captures.output().size()),
           captures.name().c_str(), captures.error().c_str(), captures.capturing() ? 1 : 0};
    return &out;
}

}  // extern "C"
