/*
 * Builds an animated GIF in memory from pictures that arrive with their start times. A picture's
 * duration is known only when the next one comes, so AddFrame holds one back, Emit writes it once
 * its delay is known, and Finish writes the last. After the first frame, Emit stores just the
 * rectangle that changed. giflib sends its output to bytes_ through Append, and once a write fails
 * the encoder's failed flag stops further frames and makes Finish return nothing.
 */
#include "platform/gif.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/output_file.hpp"

namespace platform {

struct GifCapture::Encoder {
    GifFileType* gif = nullptr;
    bool failed = false;
    // Closes a GIF that Finish did not close; Finish clears the pointer after its own close, so
    // the GIF is not freed twice.
    ~Encoder() {
        if (gif != nullptr) EGifCloseFile(gif, nullptr);
    }
};

namespace {

int Append(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

bool SamePicture(const Screen& a, const Screen& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

struct Box {
    int x1, y1, x2, y2;  // inclusive; x1 > x2 when empty
};

// Where two pictures of one size differ.
Box Difference(const Screen& a, const Screen& b) {
    // The start values lie outside the picture, so min and max work from the first difference on,
    // and equal pictures leave x2 = -1 below x1. A difference of 0x10 in byte 2 is bit 3 from the
    // left, so x = 2 * 8 + 3 = 19.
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
                const int x = i * 8 + bit;
                box.x1 = std::min(box.x1, x);
                box.x2 = std::max(box.x2, x);
            }
        }
    }
    return box;
}

}  // namespace

GifCapture::GifCapture(Rgb foreground, Rgb background)
    : foreground_(foreground), background_(background) {}

GifCapture::~GifCapture() = default;

int GifCapture::Centiseconds(std::int64_t ms) const {
    // Rounds the time since the first picture, not each delay, so rounding errors do not add up:
    // pictures at 0, 16, 32 and 48 ms fall on 0, 2, 3 and 5, giving delays of 2, 1 and 2.
    return static_cast<int>((ms - start_ms_ + 5) / 10);
}

void GifCapture::AddFrame(const Screen& screen, std::int64_t ms) {
    if (screen.width <= 0 || screen.height <= 0) return;
    if (!encoder_) {
        encoder_ = std::make_unique<Encoder>();
        int error = 0;
        encoder_->gif = EGifOpen(&bytes_, Append, &error);
        if (encoder_->gif == nullptr) {
            encoder_->failed = true;
            return;
        }
        // The loop and delay extensions belong to GIF89a, and the version goes out with the screen
        // descriptor, so it is set before that.
        EGifSetGifVersion(encoder_->gif, true);
        GifColorType colours[2] = {{background_.r, background_.g, background_.b},
                                   {foreground_.r, foreground_.g, foreground_.b}};
        ColorMapObject* map = GifMakeMapObject(2, colours);
        bool ok = map != nullptr && EGifPutScreenDesc(encoder_->gif, screen.width, screen.height, 1,
                                                      0, map) == GIF_OK;
        GifFreeMapObject(map);
        // Loop for ever, as viewers expect of an animation.
        static const GifByteType kLoop[3] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(encoder_->gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(encoder_->gif, 3, kLoop) == GIF_OK &&
             EGifPutExtensionTrailer(encoder_->gif) == GIF_OK;
        encoder_->failed = !ok;
        start_ms_ = ms;
        pending_picture_ = screen;
        pending_ms_ = ms;
        pending_ = true;
        return;
    }
    if (!pending_ || screen.width != pending_picture_.width ||
        screen.height != pending_picture_.height || SamePicture(screen, pending_picture_))
        return;
    const int delay = Centiseconds(ms) - Centiseconds(pending_ms_);
    // Two pictures within one hundredth of a second: a GIF cannot show the first.
    if (delay > 0) {
        Emit(delay);
        pending_ms_ = ms;
    }
    // With a delay of 0 the new picture inherits the old one's start: A at 0 ms and B at 3 ms
    // leave B pending from 0, and C at 40 ms then writes B with a delay of 4.
    pending_picture_ = screen;
}

void GifCapture::Emit(int delay_cs) {
    if (encoder_->failed) return;
    GifFileType* gif = encoder_->gif;
    Box box{0, 0, pending_picture_.width - 1, pending_picture_.height - 1};
    if (emitted_any_) {
        box = Difference(emitted_, pending_picture_);
        // Nothing changed since the last frame written: one pixel carries the time.
        if (box.x2 < box.x1) box = {0, 0, 0, 0};
    }
    // A GIF delay has 16 bits, so a longer one is split: 70000 becomes a frame of 65535 and a
    // one-pixel frame of 4465.
    while (delay_cs > 0 && !encoder_->failed) {
        const int part = std::min(delay_cs, 65535);
        delay_cs -= part;
        GraphicsControlBlock gcb{};
        // The frame stays on show under the next one, which is what lets that one hold only the
        // changed rectangle.
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = part;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        const int w = box.x2 - box.x1 + 1;
        const int h = box.y2 - box.y1 + 1;
        bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
                  EGifPutImageDesc(gif, box.x1, box.y1, w, h, false, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(static_cast<std::size_t>(w));
        for (int y = box.y1; ok && y <= box.y2; ++y) {
            for (int x = 0; x < w; ++x)
                line[static_cast<std::size_t>(x)] = pending_picture_.At(box.x1 + x, y);
            ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
        }
        encoder_->failed = !ok;
        // The rest of a very long pause: frames that change nothing.
        box = {0, 0, 0, 0};
    }
    emitted_ = pending_picture_;
    emitted_any_ = true;
}

std::vector<std::uint8_t> GifCapture::Finish(std::int64_t end_ms) {
    if (!pending_ || !encoder_ || encoder_->failed) {
        encoder_.reset();
        pending_ = false;
        return {};
    }
    // At least 1, since Emit writes no frame for a delay of 0 and the last picture would be lost
    // when end_ms equals its start.
    Emit(std::max(1, Centiseconds(end_ms) - Centiseconds(pending_ms_)));
    pending_ = false;
    int error = 0;
    // Closing still writes the GIF's trailer through Append, so bytes_ is moved out only after
    // this.
    const bool closed = EGifCloseFile(encoder_->gif, &error) == GIF_OK;
    encoder_->gif = nullptr;  // freed either way
    const bool ok = closed && !encoder_->failed;
    encoder_.reset();
    if (!ok) return {};
    return std::move(bytes_);
}

std::string GifCapture::Save(const std::string& path, std::int64_t end_ms) {
    if (!pending_) return "nothing was shown, so there is no picture for " + path;
    const std::vector<std::uint8_t> bytes = Finish(end_ms);
    if (bytes.empty()) return "cannot encode the GIF for " + path;
    return WriteWholeFile(path, bytes);
}

}  // namespace platform
