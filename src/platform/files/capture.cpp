/*
 * Turns emulated screens into a PNG or a stream of GIF frames. A GIF picture passes through three
 * stages: AddFrame keeps the newest as pending until a different one gives its duration, Hold
 * keeps the one before that in case End must shorten or drop it, and Write encodes it as the
 * rectangle that differs from the picture last emitted. Finish runs End and then closes or
 * abandons the sink; after that AddFrame does nothing.
 */
#include "platform/files/capture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/png.hpp"

namespace platform {
namespace {

bool SamePicture(const Screen& a, const Screen& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

struct Box {
    int x1, y1, x2, y2;  // inclusive; x1 > x2 when empty
};

// Where two pictures of one size differ.
Box Difference(const Screen& a, const Screen& b) {
    // Starts inside out, so equal pictures leave x2 = -1 below x1, which Write takes as no change.
    Box box{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y) {
        const std::uint8_t* ra = a.Row(y);
        const std::uint8_t* rb = b.Row(y);
        if (std::memcmp(ra, rb, static_cast<std::size_t>(a.stride)) == 0) continue;
        box.y1 = std::min(box.y1, y);
        box.y2 = y;
        for (int i = 0; i < a.stride; ++i) {
            const auto diff = static_cast<std::uint8_t>(ra[i] ^ rb[i]);
            if (diff == 0) continue;
            for (int bit = 0; bit < 8; ++bit) {
                if ((diff & (0x80 >> bit)) == 0) continue;
                // The highest bit is the leftmost pixel: byte 2, bit 3 is x = 19.
                const int x = i * 8 + bit;
                box.x1 = std::min(box.x1, x);
                box.x2 = std::max(box.x2, x);
            }
        }
    }
    return box;
}

}  // namespace

Screen CapturedPicture(const Screen& screen, const CaptureLook& look) {
    if (!look.shown) return screen;
    // As wide, and as tall as 4:3 makes it: 640 x 200 becomes 640 x 480.
    Screen shown;
    shown.Reset(screen.width, (screen.width * 3 + 2) / 4);
    for (int y = 0; y < shown.height; ++y) {
        // The source row under the middle of the shown row: with 200 rows shown as 480, row 3
        // takes 7 * 200 / 960 = 1.
        const int from =
            std::min(screen.height - 1,
                     static_cast<int>((2LL * y + 1) * screen.height / (2LL * shown.height)));
        // A screen without rows gives -1.
        if (from < 0) break;
        std::memcpy(shown.Row(y), screen.Row(from), static_cast<std::size_t>(screen.stride));
    }
    shown.version = screen.version;
    return shown;
}

std::string SaveScreenshot(const Screen& screen, const CaptureLook& look, ByteSink& sink) {
    if (screen.width <= 0 || screen.height <= 0) {
        sink.Abandon();
        return "graphics never started, so there is no picture for " + sink.name();
    }
    std::string why;
    const bool encoded = WritePng(look.shown ? CapturedPicture(screen, look) : screen,
                                  look.foreground(), CaptureLook::background(), sink, why);
    if (!sink.ok()) return sink.Close();
    if (!encoded) {
        sink.Abandon();
        return "cannot encode the PNG for " + sink.name() + (why.empty() ? "" : ": " + why);
    }
    return sink.Close();
}

std::string CaptureName(int number, std::string_view extension) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return "hypercube-" + std::string(digits) + "." + std::string(extension);
}

std::string FirstFreeCaptureName(std::string_view extension,
                                 const std::function<bool(const std::string&)>& taken) {
    // The lowest free number wins, so a gap among the names is filled first.
    for (int n = 1; n <= kLastCaptureNumber; ++n) {
        std::string name = CaptureName(n, extension);
        if (!taken(name)) return name;
    }
    return {};
}

// writer_ is built from *sink_, so sink_ must stay declared before it.
GifCapture::GifCapture(std::unique_ptr<ByteSink> sink, CaptureLook look)
    : sink_(std::move(sink)), look_(look), writer_(*sink_) {}

GifCapture::~GifCapture() = default;

// Rounds to the nearest hundredth: 14 ms after the start gives 1, 15 ms gives 2.
std::int64_t GifCapture::Centiseconds(std::int64_t ms) const { return (ms - start_ms_ + 5) / 10; }

void GifCapture::AddFrame(const Screen& raw, std::int64_t ms) {
    if (finished_ || raw.width <= 0 || raw.height <= 0) return;
    Screen screen = CapturedPicture(raw, look_);
    if (!started_) {
        started_ = true;
        // The first picture fixes the size of the GIF, and its time becomes zero for all later
        // ones.
        writer_.Begin(screen.width, screen.height, look_.foreground(), CaptureLook::background());
        start_ms_ = ms;
        pending_picture_ = std::move(screen);
        pending_cs_ = 0;
        pending_ = true;
        return;
    }
    // In either case the pending picture simply goes on lasting.
    if (screen.width != pending_picture_.width || screen.height != pending_picture_.height ||
        SamePicture(screen, pending_picture_))
        return;
    const std::int64_t now = Centiseconds(ms);
    // A picture replaced sooner than a viewer can show it is merged into the one that
    // replaces it: that one takes over its time.
    if (now - pending_cs_ >= kMinDelayCs) {
        Hold(pending_picture_, now - pending_cs_);
        pending_cs_ = now;
    }
    pending_picture_ = std::move(screen);
}

void GifCapture::Hold(const Screen& picture, std::int64_t delay_cs) {
    // The earlier held picture goes out first, so at most one waits and the frames stay in order.
    if (holding_) Write(held_, held_cs_);
    held_ = picture;
    held_cs_ = delay_cs;
    holding_ = true;
}

void GifCapture::Write(const Screen& picture, std::int64_t delay_cs) {
    // The first frame covers the whole picture, as there is nothing yet to differ from.
    Box box{0, 0, picture.width - 1, picture.height - 1};
    if (emitted_any_) {
        box = Difference(emitted_, picture);
        // Nothing changed since the last frame written: one pixel carries the time.
        if (box.x2 < box.x1) box = {0, 0, 0, 0};
    }
    while (delay_cs > 0 && writer_.ok()) {
        std::int64_t part = std::min<std::int64_t>(delay_cs, kMaxDelayCs);
        // A very long pause is split so that no part is too short to show.
        if (delay_cs - part > 0 && delay_cs - part < kMinDelayCs) part = delay_cs - kMinDelayCs;
        delay_cs -= part;
        const int w = box.x2 - box.x1 + 1;
        const int h = box.y2 - box.y1 + 1;
        try {
            pixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        } catch (const std::bad_alloc&) {
            sink_->Abandon();
            return;
        }
        std::uint8_t* out = pixels_.data();
        for (int y = box.y1; y <= box.y2; ++y)
            for (int x = box.x1; x <= box.x2; ++x) *out++ = picture.At(x, y);
        writer_.Frame(box.x1, box.y1, w, h, pixels_.data(), static_cast<int>(part));
        // The rest of a very long pause: frames that change nothing.
        box = {0, 0, 0, 0};
    }
    emitted_ = picture;
    emitted_any_ = true;
}

bool GifCapture::End(std::int64_t end_ms) {
    const std::int64_t left = Centiseconds(end_ms) - pending_cs_;
    if (left >= kMinDelayCs) {
        Hold(pending_picture_, left);
        Write(held_, held_cs_);
    } else if (holding_) {
        // Too short a last picture: it shares the time of the one before, or replaces it.
        const std::int64_t both = held_cs_ + left;
        // With 5 held and 1 left, both is 6: the held picture gets 4 and the last one 2. With 2
        // held and 1 left, both is 3, too short to share, so the held picture is dropped and the
        // last one takes all 3.
        if (both >= std::int64_t{2} * kMinDelayCs) {
            Write(held_, both - kMinDelayCs);
            Write(pending_picture_, kMinDelayCs);
        } else {
            Write(pending_picture_, both);
        }
    } else {
        // Nothing was ever held, so this is the only picture, written even if it lasted no time.
        Write(pending_picture_, kMinDelayCs);
    }
    holding_ = false;
    pending_ = false;
    return writer_.End();
}

std::string GifCapture::Finish(std::int64_t end_ms) {
    // A second call, or one after Abandon, leaves the sink alone and reports nothing.
    if (finished_) return {};
    finished_ = true;
    // Checked before End, which would otherwise write a picture that never came.
    if (!pending_) {
        sink_->Abandon();
        return "nothing was shown, so there is no picture for " + sink_->name();
    }
    const bool ended = End(end_ms);
    // A failed write says why itself (and a failed sink commits nothing).
    if (!sink_->ok()) return sink_->Close();
    if (!ended) {
        sink_->Abandon();
        return "cannot encode the GIF for " + sink_->name();
    }
    return sink_->Close();
}

void GifCapture::Abandon() {
    finished_ = true;
    pending_ = false;
    sink_->Abandon();
}

}  // namespace platform
