#include "platform/files/gif.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files/output_file.hpp"

namespace platform {

struct GifCapture::Encoder {
    GifFileType* gif = nullptr;
    bool failed = false;
    ~Encoder() {
        if (gif != nullptr) EGifCloseFile(gif, nullptr);
    }
};

struct GifCapture::Sink {
    OutputFile* file;
    std::vector<std::uint8_t>* bytes;
};

namespace {

// giflib's writer: a short count tells it the write failed.
int Output(GifFileType* gif, const GifByteType* data, int length) {
    auto* sink = static_cast<GifCapture::Sink*>(gif->UserData);
    if (sink->file != nullptr)
        return sink->file->Write(data, static_cast<std::size_t>(length)) ? length : 0;
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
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

void GifCapture::StreamTo(const std::string& path) { file_ = std::make_unique<OutputFile>(path); }

std::int64_t GifCapture::Centiseconds(std::int64_t ms) const { return (ms - start_ms_ + 5) / 10; }

bool GifCapture::Start(const Screen& screen) {
    encoder_ = std::make_unique<Encoder>();
    sink_ = std::make_unique<Sink>(Sink{file_.get(), &bytes_});
    int error = 0;
    encoder_->gif = EGifOpen(sink_.get(), Output, &error);
    if (encoder_->gif == nullptr) return false;
    EGifSetGifVersion(encoder_->gif, true);
    GifColorType colours[2] = {{background_.r, background_.g, background_.b},
                               {foreground_.r, foreground_.g, foreground_.b}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    const bool ok = map != nullptr && EGifPutScreenDesc(encoder_->gif, screen.width, screen.height,
                                                        1, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever, as viewers expect of an animation.
    static const GifByteType kLoop[3] = {1, 0, 0};
    return ok && EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(encoder_->gif, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(encoder_->gif, 3, kLoop) == GIF_OK &&
           EGifPutExtensionTrailer(encoder_->gif) == GIF_OK;
}

void GifCapture::AddFrame(const Screen& screen, std::int64_t ms) {
    if (screen.width <= 0 || screen.height <= 0) return;
    if (!encoder_) {
        const bool started = Start(screen);
        encoder_->failed = !started;
        start_ms_ = ms;
        pending_picture_ = screen;
        pending_cs_ = 0;
        pending_ = true;
        return;
    }
    if (!pending_ || screen.width != pending_picture_.width ||
        screen.height != pending_picture_.height || SamePicture(screen, pending_picture_))
        return;
    const std::int64_t now = Centiseconds(ms);
    // A picture replaced sooner than a viewer can show it is merged into the one that
    // replaces it: that one takes over its time.
    if (now - pending_cs_ >= kMinDelayCs) {
        Hold(pending_picture_, now - pending_cs_);
        pending_cs_ = now;
    }
    pending_picture_ = screen;
}

void GifCapture::Hold(const Screen& picture, std::int64_t delay_cs) {
    if (holding_) Write(held_, held_cs_);
    held_ = picture;
    held_cs_ = delay_cs;
    holding_ = true;
}

void GifCapture::Write(const Screen& picture, std::int64_t delay_cs) {
    if (encoder_->failed) return;
    GifFileType* gif = encoder_->gif;
    Box box{0, 0, picture.width - 1, picture.height - 1};
    if (emitted_any_) {
        box = Difference(emitted_, picture);
        // Nothing changed since the last frame written: one pixel carries the time.
        if (box.x2 < box.x1) box = {0, 0, 0, 0};
    }
    std::vector<GifPixelType> line;
    while (delay_cs > 0 && !encoder_->failed) {
        std::int64_t part = std::min<std::int64_t>(delay_cs, 65535);
        // A very long pause is split so that no part is too short to show.
        if (delay_cs - part > 0 && delay_cs - part < kMinDelayCs) part = delay_cs - kMinDelayCs;
        delay_cs -= part;
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = static_cast<int>(part);
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        const int w = box.x2 - box.x1 + 1;
        const int h = box.y2 - box.y1 + 1;
        bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
                  EGifPutImageDesc(gif, box.x1, box.y1, w, h, false, nullptr) == GIF_OK;
        line.resize(static_cast<std::size_t>(w));
        for (int y = box.y1; ok && y <= box.y2; ++y) {
            for (int x = 0; x < w; ++x)
                line[static_cast<std::size_t>(x)] = picture.At(box.x1 + x, y);
            ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
        }
        encoder_->failed = !ok;
        // The rest of a very long pause: frames that change nothing.
        box = {0, 0, 0, 0};
    }
    emitted_ = picture;
    emitted_any_ = true;
}

bool GifCapture::End(std::int64_t end_ms) {
    if (!pending_ || !encoder_) return false;
    const std::int64_t left = Centiseconds(end_ms) - pending_cs_;
    if (left >= kMinDelayCs) {
        Hold(pending_picture_, left);
        Write(held_, held_cs_);
    } else if (holding_) {
        // Too short a last picture: it shares the time of the one before, or replaces it.
        const std::int64_t both = held_cs_ + left;
        if (both >= std::int64_t{2} * kMinDelayCs) {
            Write(held_, both - kMinDelayCs);
            Write(pending_picture_, kMinDelayCs);
        } else {
            Write(pending_picture_, both);
        }
    } else {
        Write(pending_picture_, kMinDelayCs);
    }
    holding_ = false;
    pending_ = false;
    int error = 0;
    const bool closed = EGifCloseFile(encoder_->gif, &error) == GIF_OK;
    encoder_->gif = nullptr;  // freed either way
    const bool ok = closed && !encoder_->failed;
    encoder_.reset();
    return ok;
}

std::vector<std::uint8_t> GifCapture::Finish(std::int64_t end_ms) {
    const bool ok = End(end_ms);
    encoder_.reset();
    pending_ = false;
    if (!ok || file_) return {};
    return std::move(bytes_);
}

std::string GifCapture::Save(const std::string& path, std::int64_t end_ms) {
    if (!pending_) {
        if (file_) file_->Abandon();
        return "nothing was shown, so there is no picture for " + path;
    }
    const bool ok = End(end_ms);
    if (file_) {
        if (!ok && file_->ok()) {
            file_->Abandon();
            return "cannot encode the GIF for " + path;
        }
        return file_->Commit();
    }
    if (!ok) return "cannot encode the GIF for " + path;
    return WriteWholeFile(path, bytes_);
}

}  // namespace platform
