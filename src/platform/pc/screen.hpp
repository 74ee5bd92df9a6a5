#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/screen_texts.hpp"

namespace platform {

// The emulated two-colour picture, packed as the card keeps it: one bit a pixel, eight
// pixels a byte with the leftmost in bit 7, each row starting on a byte.
struct Screen {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes a row
    std::vector<std::uint8_t> bits;
    // Bumped by every change, so a host can tell whether there is anything new to show.
    std::uint64_t version = 0;
    // The texts drawn on it that still stand there, kept by the graphics calls.
    ScreenTexts texts;

    void Reset(int w, int h) {
        width = w;
        height = h;
        stride = (w + 7) / 8;
        bits.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), 0);
        texts.Clear();
        ++version;
    }
    bool Inside(int x, int y) const {
        // Negative coordinates turn into huge unsigned ones: one compare an axis.
        return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height);
    }
    std::uint8_t* Row(int y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* Row(int y) const {
        return bits.data() + static_cast<std::size_t>(y) * stride;
    }
    std::uint8_t At(int x, int y) const {
        if (!Inside(x, y)) return 0;
        return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    }
    // No version bump here: the drawing call that sets many pixels bumps it once.
    void Put(int x, int y, std::uint8_t value) {
        if (!Inside(x, y)) return;
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        std::uint8_t& b = Row(y)[x >> 3];
        b = value ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
    }
};

}  // namespace platform
