#pragma once
// GIF files of two-colour pictures, written as they are made. The encoder is our own, so that
// every host (the page too, where no GIF library is built) writes the same bytes: LZW with
// the code width growing from 3 to 12 bits and a clear code whenever the table is full.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files/byte_sink.hpp"
#include "platform/pc/phosphor.hpp"

namespace platform {

// The LZW of an image's pixels, with its tables kept from one image to the next so that an
// image costs only the codes it makes. Pixels come packed as the screen keeps them: one bit
// each, the first in bit 7 of the first byte, and the rows of a rectangle one after the other
// with no gap; eight bytes more can be read after the last pixel's (their values are not used).
class GifLzw {
  public:
    // The image data: the minimum code size (2), the LZW codes in sub-blocks of at most 255
    // bytes, and the empty block that ends them.
    void Append(const std::uint8_t* packed, std::size_t count, std::vector<std::uint8_t>& out);

  private:
    void Forget(int codes);
    // The eight pixels `eight` (the first in bit 7) walked from the string `prefix` stands for:
    // the string reached, the pixels taken (8: all of them), and the pixel that ended the walk
    // when it ended early, its string to get the code `next`.
    struct Step {
        int at;
        int pixels;
        int pixel;
    };
    Step WalkEight(int prefix, unsigned eight, int next);

    // The string a code stands for, extended by one pixel: the code of that string, 0 when
    // there is none yet (no string's code is below the first free one).
    std::vector<std::uint16_t> extended_;
    // How far eight pixels were walked from a code before, so that a run the table knows is
    // walked a byte at a time: the code reached after `pixels` of them. A cache by the code
    // and the eight pixels, for this table only (the table's generation in the tag).
    struct Walk {
        std::uint32_t tag = 0;
        std::uint16_t to = 0;
        std::uint16_t pixels = 0;
    };
    static constexpr int kWalkBits = 14;
    static constexpr std::size_t kWalks = std::size_t{1} << kWalkBits;
    static constexpr int kGenerations = 1 << 12;
    std::vector<Walk> walks_;
    int generation_ = 1;
    std::vector<std::uint8_t> codes_;  // the image's codes before they are cut into sub-blocks
};

// A picture's pixels (each 0 or 1, in order) as a GIF image's data, as GifLzw makes it.
void AppendGifImageData(const std::uint8_t* pixels, std::size_t count,
                        std::vector<std::uint8_t>& out);

// An animated GIF, looping for ever, of pictures in two colours: index 0 the background,
// 1 the foreground. Each frame is drawn over the ones before (disposal: keep).
class GifWriter {
  public:
    explicit GifWriter(ByteSink& sink) : sink_(sink) {}

    bool Begin(int width, int height, Rgb foreground, Rgb background);
    // A rectangle of the picture, w x h pixels packed as GifLzw takes them, shown for
    // delay_cs hundredths of a second (at most 65535).
    bool Frame(int x, int y, int w, int h, const std::uint8_t* packed, int delay_cs);
    bool End();
    bool ok() const { return ok_; }

  private:
    bool Put(const std::vector<std::uint8_t>& bytes);

    ByteSink& sink_;
    bool ok_ = true;
    std::vector<std::uint8_t> buffer_;
    GifLzw lzw_;
};

}  // namespace platform
