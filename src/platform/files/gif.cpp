#include "platform/files/gif.hpp"

#include <algorithm>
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

// Codes packed from the low bit up, cut into sub-blocks as they fill.
class CodeStream {
  public:
    explicit CodeStream(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(int code, int bits) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            Byte(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void Finish() {
        if (count_ > 0) Byte(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
        if (block_used_ > 0) Flush();
        out_.push_back(0);
    }

  private:
    void Byte(std::uint8_t b) {
        block_[block_used_++] = b;
        if (block_used_ == 255) Flush();
    }
    void Flush() {
        out_.push_back(static_cast<std::uint8_t>(block_used_));
        out_.insert(out_.end(), block_, block_ + block_used_);
        block_used_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    std::uint8_t block_[255] = {};
    int block_used_ = 0;
};

// Byte by byte: GCC 12 warns falsely about inserting a list into an empty vector.
void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out.push_back(b);
}

void Word(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

void AppendGifImageData(const std::uint8_t* pixels, std::size_t count,
                        std::vector<std::uint8_t>& out) {
    out.push_back(kMinCodeSize);
    CodeStream codes(out);
    // The string a code stands for, extended by one pixel: the code of that string, 0 when
    // there is none yet (no string's code is below kFirstFree).
    std::vector<std::uint16_t> extended(static_cast<std::size_t>(kTableSize) * 2, 0);
    int next = kFirstFree;
    int bits = kMinCodeSize + 1;
    codes.Put(kClear, bits);
    if (count == 0) {
        codes.Put(kEnd, bits);
        codes.Finish();
        return;
    }
    int prefix = pixels[0] & 1;
    for (std::size_t i = 1; i < count; ++i) {
        const int pixel = pixels[i] & 1;
        std::uint16_t& known = extended[static_cast<std::size_t>(prefix) * 2 + pixel];
        if (known != 0) {
            prefix = known;
            continue;
        }
        codes.Put(prefix, bits);
        known = static_cast<std::uint16_t>(next++);
        // The decoder learns each string one code later than we do, so it widens its codes
        // when its table reaches 2^bits, one code after ours did.
        if (next > (1 << bits) && bits < kMaxBits) ++bits;
        if (next == kTableSize) {
            // A full table: start afresh rather than go on with codes that add nothing.
            codes.Put(kClear, bits);
            std::fill(extended.begin(), extended.end(), std::uint16_t{0});
            next = kFirstFree;
            bits = kMinCodeSize + 1;
        }
        prefix = pixel;
    }
    codes.Put(prefix, bits);
    // Reading that last code the decoder learns the string we learnt last; when that fills
    // 2^bits, it reads the end code one bit wider.
    if (next == (1 << bits) && bits < kMaxBits) ++bits;
    codes.Put(kEnd, bits);
    codes.Finish();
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

bool GifWriter::Frame(int x, int y, int w, int h, const std::uint8_t* pixels, int delay_cs) {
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
        AppendGifImageData(pixels, static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                           buffer_);
    } catch (const std::bad_alloc&) {
        return ok_ = false;
    }
    return Put(buffer_);
}

bool GifWriter::End() { return Put({0x3B}); }

}  // namespace platform
