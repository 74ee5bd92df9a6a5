#pragma once
// The pixel work behind the graphics calls, on the packed screen: lines, filled rectangles, text
// and images. Each job has one plain reference path, which defines what it does, and the fast path
// the calls take, with its preconditions; tests/raster_test.cpp holds each fast path to its
// reference. Nothing here bumps Screen::version: the calls in graph.cpp do.
#include <cstdint>
#include <string_view>

#include "platform/pc/screen.hpp"

namespace platform::raster {

// ---- Lines (raster_lines.cpp) -------------------------------------------------------------
// The definition: Bresenham's line from (x0, y0) to (x1, y1), both ends drawn, in ink 0 or 1,
// one pixel a step through the checked Screen::Put, so pixels off the screen are skipped.
void ReferenceLine(Screen& s, int x0, int y0, int x1, int y1, std::uint8_t ink);
// Requires both ends on the screen (then every pixel between is). The same pixels as
// ReferenceLine, with a byte pointer and a bit mask and no checks.
void InsideLine(Screen& s, int x0, int y0, int x1, int y1, std::uint8_t ink);
// What the calls draw with: the figure's lines nearly always lie on the screen.
inline void Line(Screen& s, int x0, int y0, int x1, int y1, std::uint8_t ink) {
    if (s.Inside(x0, y0) && s.Inside(x1, y1))
        InsideLine(s, x0, y0, x1, y1, ink);
    else
        ReferenceLine(s, x0, y0, x1, y1, ink);
}

// ---- Filled rectangles (raster_fill.cpp) --------------------------------------------------
// Every pixel from column left to right and row upper to lower, both included, that lies on
// the screen, set to ink 0 or 1 (none when left > right or upper > lower). Whole bytes a row.
void Fill(Screen& s, int left, int upper, int right, int lower, std::uint8_t ink);
// The definition: pixel by pixel through Screen::Put.
void ReferenceFill(Screen& s, int left, int upper, int right, int lower, std::uint8_t ink);

// ---- Text (raster_text.cpp) ---------------------------------------------------------------
// Each character's glyph of the 8 x 8 font in a cell whose top-left corner is (x + 8i, y): the
// glyph's pixels set to ink 0 or 1 where they fall on the screen, the cell's others left as
// they are. Cells wholly on the screen go a glyph row at a time.
void Text(Screen& s, int x, int y, std::string_view text, std::uint8_t ink);
// The definition: pixel by pixel through Screen::Put.
void ReferenceText(Screen& s, int x, int y, std::string_view text, std::uint8_t ink);

// ---- Images (raster_images.cpp) -----------------------------------------------------------
// An image is a header of two little-endian 16-bit numbers, width - 1 and height - 1, then
// its rows top to bottom, each packed as the screen's (leftmost pixel in bit 7, a row starting
// on a byte, the bits past the width clear), then two bytes of 0.
constexpr int kImageHeaderBytes = 4;
constexpr int kImageTrailerBytes = 2;

// An image's width and height, from its header.
inline int ImageWidth(const std::uint8_t* block) { return (block[0] | block[1] << 8) + 1; }
inline int ImageHeight(const std::uint8_t* block) { return (block[2] | block[3] << 8) + 1; }

// The bytes of the image of a w x h rectangle; 0 when that is more than 65535.
unsigned ImageBytes(long w, long h);

// The image of the w x h rectangle whose top-left corner is (left, upper), into `block`
// (ImageBytes(w, h) bytes). Pixels off the screen read as 0. Requires w, h >= 1. Rectangles
// whose columns all lie on the screen are copied whole bytes at a time, else by the reference.
void GetImage(const Screen& s, int left, int upper, int w, int h, std::uint8_t* block);
// The definition: pixel by pixel through Screen::At.
void ReferenceGetImage(const Screen& s, int left, int upper, int w, int h, std::uint8_t* block);

// Puts an image with its top-left corner at (x, y): its pixels replace the screen's where they
// fall on the screen; nothing else changes. Images whose columns all fall on the screen are
// copied whole bytes at a time, else by the reference.
void PutImage(Screen& s, int x, int y, const std::uint8_t* block);
// The definition: pixel by pixel through Screen::Put.
void ReferencePutImage(Screen& s, int x, int y, const std::uint8_t* block);

}  // namespace platform::raster
