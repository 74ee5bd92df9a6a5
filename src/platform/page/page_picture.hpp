#pragma once
// What the page shows and saves, all on the C++ side: the screen as last shown (it outlives the
// program's screen, for a screenshot after the end), the presenter that paints it in the
// canvas's device pixels, and the captures that record it. The host hands it each shown
// picture; the page's script only paints the view (hc_present) and downloads the files
// (hc_capture).
#include <cstdint>

#include "platform/pc/phosphor.hpp"
#include "platform/pc/screen.hpp"

namespace platform::page {

// What the script reads after hc_present: the presenter's RGBA pixels, `width` a row, the rows
// [row_lo, row_hi) changed since the last present, and within them the columns
// [column_lo, column_hi) of every changed pixel; and the screen as last shown, packed
// (leftmost pixel in bit 7), `screen_width` x `screen_height`.
struct View {
    const std::uint8_t* pixels;
    int width;
    int row_lo;
    int row_hi;
    const std::uint8_t* bits;
    int screen_width;
    int screen_height;
    int column_lo;
    int column_hi;
};

// A screen of that size opens, black: the view the script keeps.
const View* OpenPicture(int width, int height);
// The screen is shown from `ms` on (the page's clock): kept for the canvas and the capture.
void ShowPicture(const Screen& screen, double ms);
// The phosphor the presenter paints in.
void SetPhosphor(Rgb colour);

}  // namespace platform::page
