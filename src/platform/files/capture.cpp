#include "platform/files/capture.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/png.hpp"

namespace platform {
namespace {

// The shown picture is as wide as the screen and as tall as 4:3 makes it (640 x 200 becomes
// 640 x 480); each of its rows repeats the nearest row of the screen.
int ShownHeight(int width) { return (width * 3 + 2) / 4; }

int ShownSource(int y, int height, int shown_height) {
    return std::min(height - 1, static_cast<int>((2LL * y + 1) * height / (2LL * shown_height)));
}

std::uint64_t Word(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first eight bytes from `at` as one number, the first byte highest.
std::uint64_t BigWord(const std::uint8_t* at) {
    const std::uint64_t word = Word(at);
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
}

// Where two rows first differ, a word at a time: the byte's index, or `limit` when the first
// `limit` bytes are the same.
int FirstDifferent(const std::uint8_t* a, const std::uint8_t* b, int limit) {
    int i = 0;
    for (; i + 8 <= limit; i += 8)
        if (const std::uint64_t d = BigWord(a + i) ^ BigWord(b + i); d != 0)
            return i + std::countl_zero(d) / 8;
    for (; i < limit; ++i)
        if (a[i] != b[i]) return i;
    return limit;
}

// Where two rows of `size` bytes last differ at or after byte `from`: its index, or from - 1.
int LastDifferent(const std::uint8_t* a, const std::uint8_t* b, int size, int from) {
    int i = size;
    for (; i - 8 >= from; i -= 8)
        if (const std::uint64_t d = BigWord(a + i - 8) ^ BigWord(b + i - 8); d != 0)
            return i - 1 - std::countr_zero(d) / 8;
    for (; i > from; --i)
        if (a[i - 1] != b[i - 1]) return i - 1;
    return from - 1;
}

// The `count` (1 to 64) highest bits of `word`, as a number.
std::uint64_t TopBits(std::uint64_t word, int count) {
    return count <= 0 ? 0 : word >> (64 - count);
}

struct Box {
    int x1, y1, x2, y2;  // inclusive; x1 > x2 when empty
};

// Appends bits to a packed stream, the first in bit 7, a word at a time.
class BitPacker {
  public:
    explicit BitPacker(std::uint8_t* out) : out_(out) {}
    // The `count` (at most 57) low bits of `value`, the highest first.
    void Put(std::uint64_t value, int count) {
        if (count == 0) return;
        if (used_ + count < 64) {
            word_ |= value << (64 - used_ - count);
            used_ += count;
            return;
        }
        const int rest = used_ + count - 64;
        word_ |= value >> rest;
        Store();
        word_ = rest == 0 ? 0 : value << (64 - rest);
        used_ = rest;
    }
    void Finish() {
        if (used_ > 0) Store();
    }

  private:
    void Store() {
        std::uint64_t word = word_;
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        std::memcpy(out_, &word, sizeof word);
        out_ += sizeof word;
    }

    std::uint8_t* out_;
    std::uint64_t word_ = 0;
    int used_ = 0;
};

// Where two pictures of one size differ, found in their packed rows: the first and the last
// row that differ, and in the rows between only the bytes that can move an edge found so far.
Box Difference(const std::uint8_t* a, const std::uint8_t* b, int width, int height, int stride) {
    Box box{width, height, -1, -1};
    const auto size = static_cast<std::size_t>(stride);
    const auto row = [size](const std::uint8_t* bits, int y) {
        return bits + static_cast<std::size_t>(y) * size;
    };
    int y1 = 0;
    while (y1 < height && std::memcmp(row(a, y1), row(b, y1), size) == 0) ++y1;
    if (y1 == height) return box;
    int y2 = height - 1;
    while (y2 > y1 && std::memcmp(row(a, y2), row(b, y2), size) == 0) --y2;
    box.y1 = y1;
    box.y2 = y2;
    const auto byte_diff = [](const std::uint8_t* ra, const std::uint8_t* rb, int i) {
        return static_cast<std::uint8_t>(ra[i] ^ rb[i]);
    };
    {
        const std::uint8_t* ra = row(a, y1);
        const std::uint8_t* rb = row(b, y1);
        const int left = FirstDifferent(ra, rb, stride);
        const int right = LastDifferent(ra, rb, stride, left);
        box.x1 = left * 8 + std::countl_zero(byte_diff(ra, rb, left));
        box.x2 = right * 8 + 7 - std::countr_zero(byte_diff(ra, rb, right));
    }
    for (int y = y1 + 1; y <= y2; ++y) {
        const std::uint8_t* ra = row(a, y);
        const std::uint8_t* rb = row(b, y);
        // Left of the box: the bytes before its first, then that byte's bits before it.
        const int first = box.x1 / 8;
        if (first > 0 && std::memcmp(ra, rb, static_cast<std::size_t>(first)) != 0) {
            const int left = FirstDifferent(ra, rb, first);
            box.x1 = left * 8 + std::countl_zero(byte_diff(ra, rb, left));
        } else if (const auto d = static_cast<std::uint8_t>(byte_diff(ra, rb, first) &
                                                            (0xFF00 >> (box.x1 % 8)));
                   d != 0) {
            box.x1 = first * 8 + std::countl_zero(d);
        }
        // Right of it likewise.
        const int last = box.x2 / 8;
        if (last + 1 < stride && std::memcmp(ra + last + 1, rb + last + 1,
                                             static_cast<std::size_t>(stride - last - 1)) != 0) {
            const int right = LastDifferent(ra, rb, stride, last + 1);
            box.x2 = right * 8 + 7 - std::countr_zero(byte_diff(ra, rb, right));
        } else if (const auto d =
                       static_cast<std::uint8_t>(byte_diff(ra, rb, last) & (0x7F >> (box.x2 % 8)));
                   d != 0) {
            box.x2 = last * 8 + 7 - std::countr_zero(d);
        }
    }
    return box;
}

}  // namespace

Screen CapturedPicture(const Screen& screen, const CaptureLook& look) {
    if (!look.shown) return screen;
    Screen shown;
    shown.Reset(screen.width, ShownHeight(screen.width));
    for (int y = 0; y < shown.height; ++y) {
        const int from = ShownSource(y, screen.height, shown.height);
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

bool GifCapture::Same(const Screen& screen, const Picture& picture) const {
    const auto stride = static_cast<std::size_t>(screen.stride);
    if (!look_.shown)
        return std::memcmp(screen.bits.data(), picture.bits.data(),
                           stride * static_cast<std::size_t>(screen.height)) == 0;
    for (int y = 0; y < picture.height; ++y)
        if (std::memcmp(picture.Row(y), screen.Row(ShownSource(y, screen.height, picture.height)),
                        stride) != 0)
            return false;
    return true;
}

void GifCapture::Take(const Screen& screen, Picture& into) const {
    into.width = screen.width;
    into.height = look_.shown ? ShownHeight(screen.width) : screen.height;
    into.stride = screen.stride;
    const auto stride = static_cast<std::size_t>(screen.stride);
    into.bits.resize(stride * static_cast<std::size_t>(into.height) + sizeof(std::uint64_t));
    for (int y = 0; y < into.height; ++y) {
        const int from = look_.shown ? ShownSource(y, screen.height, into.height) : y;
        std::memcpy(into.bits.data() + static_cast<std::size_t>(y) * stride, screen.Row(from),
                    stride);
    }
}

void GifCapture::AddFrame(const Screen& screen, std::int64_t ms) {
    if (finished_ || screen.width <= 0 || screen.height <= 0) return;
    if (!started_) {
        started_ = true;
        Take(screen, pending_picture_);
        writer_.Begin(pending_picture_.width, pending_picture_.height, look_.foreground(),
                      CaptureLook::background());
        start_ms_ = ms;
        pending_cs_ = 0;
        pending_ = true;
        return;
    }
    const int height = look_.shown ? ShownHeight(screen.width) : screen.height;
    if (screen.width != pending_picture_.width || height != pending_picture_.height ||
        Same(screen, pending_picture_))
        return;
    const std::int64_t now = Centiseconds(ms);
    // A picture replaced sooner than a viewer can show it is merged into the one that
    // replaces it: that one takes over its time.
    if (now - pending_cs_ >= kMinDelayCs) {
        Hold(now - pending_cs_);
        pending_cs_ = now;
    }
    Take(screen, pending_picture_);
}

void GifCapture::Hold(std::int64_t delay_cs) {
    if (holding_) Write(held_, held_cs_);
    std::swap(held_, pending_picture_);
    held_cs_ = delay_cs;
    holding_ = true;
}

void GifCapture::Write(Picture& picture, std::int64_t delay_cs) {
    Box box{0, 0, picture.width - 1, picture.height - 1};
    if (emitted_any_) {
        box = Difference(emitted_.bits.data(), picture.bits.data(), picture.width, picture.height,
                         picture.stride);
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
        const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        try {
            rectangle_.resize((count / 64 + 2) * sizeof(std::uint64_t));
        } catch (const std::bad_alloc&) {
            sink_->Abandon();
            return;
        }
        // The rectangle's rows, one after the other, up to 56 pixels at a time.
        BitPacker packer(rectangle_.data());
        for (int y = box.y1; y <= box.y2; ++y) {
            const std::uint8_t* row = picture.Row(y);
            for (int x = box.x1, left = w; left > 0;) {
                const int n = std::min(left, 56);
                packer.Put(TopBits(BigWord(row + x / 8) << (x % 8), n), n);
                x += n;
                left -= n;
            }
        }
        packer.Finish();
        writer_.Frame(box.x1, box.y1, w, h, rectangle_.data(), static_cast<int>(part));
        // The rest of a very long pause: frames that change nothing.
        box = {0, 0, 0, 0};
    }
    std::swap(emitted_, picture);
    emitted_any_ = true;
}

bool GifCapture::End(std::int64_t end_ms) {
    const std::int64_t left = Centiseconds(end_ms) - pending_cs_;
    if (left >= kMinDelayCs) {
        Hold(left);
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
