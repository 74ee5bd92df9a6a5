#pragma once
// GIF files of two-colour pictures, written as they are made. The encoder is our own, so that
// every host (the page too, where no GIF library is built) writes the same bytes: LZW with
// the code width growing from 3 to 12 bits and a clear code whenever the table is full.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files/byte_sink.hpp"
#include "platform/pc/palette.hpp"

namespace platform {

// A picture's pixels (each 0 or 1, in order) as a GIF image's data: the minimum code size
// (2), the LZW codes in sub-blocks of at most 255 bytes, and the empty block that ends them.
void AppendGifImageData(const std::uint8_t* pixels, std::size_t count,
                        std::vector<std::uint8_t>& out);

// An animated GIF, looping for ever, of pictures in two colours: index 0 the background,
// 1 the foreground. Each frame is drawn over the ones before (disposal: keep).
class GifWriter {
  public:
    explicit GifWriter(ByteSink& sink) : sink_(sink) {}

    bool Begin(int width, int height, Rgb foreground, Rgb background);
    // A rectangle of the picture (w x h pixels of 0 or 1, row by row) shown for delay_cs
    // hundredths of a second (at most 65535).
    bool Frame(int x, int y, int w, int h, const std::uint8_t* pixels, int delay_cs);
    bool End();
    bool ok() const { return ok_; }

  private:
    bool Put(const std::vector<std::uint8_t>& bytes);

    ByteSink& sink_;
    bool ok_ = true;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform
