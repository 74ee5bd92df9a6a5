#pragma once
// A short host message drawn over the window's pixels after the picture is painted, never
// into the screen: captures are made from the screen, so a message can never reach one.
#include <cstdint>
#include <string_view>

#include "platform/picture/presenter.hpp"

namespace platform {

// Where a message stands in an out_w x out_h output: a dark box centred near the bottom,
// over the letterbox where there is room for it, else over the picture's bottom edge. Its
// text is the PC's 8 x 8 font at a whole size that grows with the output; a text too long
// for the output is cut. Empty for an empty text.
PixelRect MessageBox(std::string_view text, int out_w, int out_h);

// Draws the message into that box of 32-bit pixels: the box in `back`, the text in `ink`.
void DrawMessage(std::string_view text, int out_w, int out_h, std::uint32_t ink, std::uint32_t back,
                 std::uint32_t* pixels, int pitch_bytes);

}  // namespace platform
