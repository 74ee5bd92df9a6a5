#include "platform/files/gif.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <new>

namespace platform {
namespace {

// Two colours need one bit, but GIF's smallest LZW alphabet is four codes.
constexpr int kMinCodeSize = 2;
constexpr int kClear = 1 << kMinCodeSize;
constexpr int kEnd = kClear + 1;
constexpr int kFirstFree = kClear + 2;
constexpr int kMaxBits = 12;
constexpr int kTableSize = 1 << kMaxBits;

// Codes packed from the low bit up into bytes, a word at a time.
class CodeStream {
  public:
    explicit CodeStream(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }
    void Put(int code, int bits) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += bits;
        if (count_ >= 32) {
            const auto word = static_cast<std::uint32_t>(bits_);
            if constexpr (std::endian::native == std::endian::little) {
                const std::size_t at = out_.size();
                out_.resize(at + 4);
                std::memcpy(out_.data() + at, &word, 4);
            } else {
                for (int i = 0; i < 32; i += 8)
                    out_.push_back(static_cast<std::uint8_t>(word >> i));
            }
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    void Finish() {
        for (; count_ > 0; count_ -= 8, bits_ >>= 8)
            out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// The eight bytes from `at` as one number, the first byte highest.
std::uint64_t BigWord(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
}

// Byte by byte: GCC 12 warns falsely about inserting a list into an empty vector.
void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out.push_back(b);
}

// The minimum code size, then the codes in sub-blocks of at most 255 bytes, and the empty block
// that ends them.
void AppendSubBlocks(const std::vector<std::uint8_t>& codes, std::vector<std::uint8_t>& out) {
    out.push_back(kMinCodeSize);
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
}

void Word(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

void GifLzw::Forget(int codes) {
    // Only codes below `codes` were made: their entries are all that is set.
    std::fill_n(extended_.begin(), 2 * codes, std::uint16_t{0});
    // The walks of the last table go with it.
    if (++generation_ == kGenerations) {
        std::fill(walks_.begin(), walks_.end(), Walk{});
        generation_ = 1;
    }
}

// How far these eight pixels were walked from here before, if that is still known: the table
// only grows, so the walk goes on from there.
[[gnu::always_inline]] inline GifLzw::Step GifLzw::WalkEight(int prefix, unsigned eight, int next) {
    const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | eight;
    Walk& walk = walks_[(key * 0x9E3779B1u) >> (32 - kWalkBits)];
    const std::uint32_t tag = key | static_cast<std::uint32_t>(generation_) << 20;
    int at = prefix;
    int k = 0;
    if (walk.tag == tag) {
        at = walk.to;
        k = walk.pixels;
        if (k == 8) return {at, 8, 0};
    } else {
        walk.tag = tag;
    }
    int pixel = 0;
    for (; k < 8; ++k) {
        pixel = static_cast<int>((eight >> (7 - k)) & 1);
        const std::uint16_t longer =
            extended_[static_cast<std::size_t>(at) * 2 + static_cast<std::size_t>(pixel)];
        if (longer == 0) break;
        at = longer;
    }
    if (k == 8) {
        walk.to = static_cast<std::uint16_t>(at);
        walk.pixels = 8;
        return {at, 8, 0};
    }
    walk.to = static_cast<std::uint16_t>(next);
    walk.pixels = static_cast<std::uint16_t>(k + 1);
    return {at, k, pixel};
}

void GifLzw::Append(const std::uint8_t* packed, std::size_t count, std::vector<std::uint8_t>& out) {
    if (extended_.empty()) {
        extended_.assign(static_cast<std::size_t>(kTableSize) * 2, 0);
        walks_.assign(kWalks, Walk{});
    }
    CodeStream codes(codes_);
    int next = kFirstFree;
    int bits = kMinCodeSize + 1;
    int widen_at = 1 << bits;
    codes.Put(kClear, bits);
    if (count > 0) {
        int prefix = (packed[0] >> 7) & 1;
        // The string `prefix` stands for, followed by `pixel`, is new: its code is written,
        // the new string gets the next code, and the pixel starts the next string.
        const auto learn = [&](int pixel) {
            codes.Put(prefix, bits);
            extended_[static_cast<std::size_t>(prefix) * 2 + static_cast<std::size_t>(pixel)] =
                static_cast<std::uint16_t>(next++);
            // The decoder learns each string one code later than we do, so it widens its
            // codes when its table reaches 2^bits, one code after ours did.
            if (next > widen_at && bits < kMaxBits) widen_at = 1 << ++bits;
            if (next == kTableSize) {
                // A full table: start afresh rather than go on with codes that add nothing.
                codes.Put(kClear, bits);
                Forget(next);
                next = kFirstFree;
                bits = kMinCodeSize + 1;
                widen_at = 1 << bits;
            }
            prefix = pixel;
        };
        std::size_t i = 1;
        while (i + 8 <= count) {
            // The eight pixels from i on, the first in bit 7.
            const auto eight = static_cast<unsigned>((BigWord(packed + (i >> 3)) << (i & 7)) >> 56);
            const Step step = WalkEight(prefix, eight, next);
            prefix = step.at;
            if (step.pixels == 8) {
                i += 8;
                continue;
            }
            // The string ends here; the one with this pixel more is the next code.
            i += static_cast<std::size_t>(step.pixels) + 1;
            learn(step.pixel);
        }
        for (; i < count; ++i) {
            const int pixel = (packed[i >> 3] >> (7 - (i & 7))) & 1;
            const std::uint16_t longer =
                extended_[static_cast<std::size_t>(prefix) * 2 + static_cast<std::size_t>(pixel)];
            if (longer != 0)
                prefix = longer;
            else
                learn(pixel);
        }
        codes.Put(prefix, bits);
        // Reading that last code the decoder learns the string we learnt last; when that fills
        // 2^bits, it reads the end code one bit wider.
        if (next == (1 << bits) && bits < kMaxBits) ++bits;
    }
    codes.Put(kEnd, bits);
    codes.Finish();
    Forget(next);
    AppendSubBlocks(codes_, out);
}

void AppendGifImageData(const std::uint8_t* pixels, std::size_t count,
                        std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> packed(count / 8 + 9, 0);
    for (std::size_t i = 0; i < count; ++i)
        if ((pixels[i] & 1) != 0) packed[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
    GifLzw().Append(packed.data(), count, out);
}

bool GifWriter::Put(const std::vector<std::uint8_t>& bytes) {
    if (ok_) ok_ = sink_.Write(bytes.data(), bytes.size());
    return ok_;
}

bool GifWriter::Begin(int width, int height, Rgb foreground, Rgb background) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return ok_ = false;
    std::vector<std::uint8_t> head{'G', 'I', 'F', '8', '9', 'a'};
    Word(head, width);
    Word(head, height);
    // A global colour table of two entries (size field 0), colour resolution 1 bit.
    Append(head, {0x80, 0, 0});
    Append(head, {background.r, background.g, background.b});
    Append(head, {foreground.r, foreground.g, foreground.b});
    // Loop for ever, as viewers expect of an animation.
    const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
    head.insert(head.end(), loop, loop + sizeof loop - 1);
    return Put(head);
}

bool GifWriter::Frame(int x, int y, int w, int h, const std::uint8_t* packed, int delay_cs) {
    if (!ok_) return false;
    try {
        buffer_.clear();
        // Graphic control: disposal 1 (keep the frame), no transparency.
        Append(buffer_, {0x21, 0xF9, 0x04, 0x04});
        Word(buffer_, std::clamp(delay_cs, 0, 0xFFFF));
        Append(buffer_, {0x00, 0x00});
        buffer_.push_back(0x2C);
        Word(buffer_, x);
        Word(buffer_, y);
        Word(buffer_, w);
        Word(buffer_, h);
        buffer_.push_back(0);  // no local colour table, not interlaced
        lzw_.Append(packed, static_cast<std::size_t>(w) * static_cast<std::size_t>(h), buffer_);
    } catch (const std::bad_alloc&) {
        return ok_ = false;
    }
    return Put(buffer_);
}

bool GifWriter::End() { return Put({0x3B}); }

}  // namespace platform
