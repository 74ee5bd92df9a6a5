// Lines: the reference, Bresenham one checked pixel a step, and the fast path for lines with
// both ends on the screen, which the figure's lines almost always are.
#include <cstddef>
#include <cstdlib>

#include "platform/pc/raster.hpp"

namespace platform::raster {
namespace {

// The fast path takes ReferenceLine's steps with a byte pointer and a one-bit mask in place of
// (x, y) and no bounds checks. Where |dx| >= |dy| every step moves x and may move y (a flat
// line); otherwise every step moves y and may move x (a steep one). kSet draws ink 1, else 0.
template <bool kSet>
inline unsigned Plot(unsigned byte, unsigned mask) {
    return kSet ? byte | mask : byte & ~mask;
}

// Pixel i of a byte, counted in the line's direction: from bit 7 going right, from bit 0 left.
template <bool kRight>
constexpr unsigned Bit(int i) {
    return kRight ? 0x80u >> i : 0x01u << i;
}

// A flat line, drawn a byte at a time with constant masks, kRight when x grows. dx and dy are
// ReferenceLine's, |x1 - x0| and -|y1 - y0|, and err = dx + dy as it starts.
// Requires: every pixel of the line on the screen; dx >= -dy; p the byte of the first pixel;
// down one row's step in y's direction; Draw given the first pixel's place in its byte,
// counted in the line's direction, and dx + 1 pixels.
template <bool kSet, bool kRight>
class FlatLine {
  public:
    FlatLine(std::uint8_t* p, int err, int dx, int dy, std::ptrdiff_t down)
        : p_(p), byte_(*p), t_(err - (dx >> 1) - 1), dx_(dx), dy_(dy), down_(down) {}

    // `pixels` pixels from pixel `first` of the first byte on.
    void Draw(int first, int pixels) {
        byte_ = Plot<kSet>(byte_, Bit<kRight>(first));
        int next = first + 1;
        int left = pixels - 1;
        if (next + left > 8) {
            // The rest of the first byte, then whole bytes with constant masks.
            switch (next) {
                case 1:
                    Pixel<1>();
                    [[fallthrough]];
                case 2:
                    Pixel<2>();
                    [[fallthrough]];
                case 3:
                    Pixel<3>();
                    [[fallthrough]];
                case 4:
                    Pixel<4>();
                    [[fallthrough]];
                case 5:
                    Pixel<5>();
                    [[fallthrough]];
                case 6:
                    Pixel<6>();
                    [[fallthrough]];
                case 7:
                    Pixel<7>();
                    [[fallthrough]];
                default:
                    break;
            }
            left -= 8 - next;
            for (; left >= 8; left -= 8) {
                NextByte();
                Pixel<0>(), Pixel<1>(), Pixel<2>(), Pixel<3>();
                Pixel<4>(), Pixel<5>(), Pixel<6>(), Pixel<7>();
            }
            if (left == 0) {
                *p_ = static_cast<std::uint8_t>(byte_);
                return;
            }
            NextByte();
            next = 0;
        }
        // The last pixels, all in one byte.
        switch (left == 0 ? 8 : next) {
            case 0:
                if (Last<0>(left)) return;
                [[fallthrough]];
            case 1:
                if (Last<1>(left)) return;
                [[fallthrough]];
            case 2:
                if (Last<2>(left)) return;
                [[fallthrough]];
            case 3:
                if (Last<3>(left)) return;
                [[fallthrough]];
            case 4:
                if (Last<4>(left)) return;
                [[fallthrough]];
            case 5:
                if (Last<5>(left)) return;
                [[fallthrough]];
            case 6:
                if (Last<6>(left)) return;
                [[fallthrough]];
            case 7:
                Last<7>(left);
                return;
            default:
                *p_ = static_cast<std::uint8_t>(byte_);
        }
    }

  private:
    // The step that leads to pixel kI, then the pixel. 2 * err <= dx moves a row: t_ is err
    // less half of dx, less one, so the test is of the sign that adding dy last has just set.
    template <int kI>
    void Pixel() {
        if (t_ < 0) {
            *p_ = static_cast<std::uint8_t>(byte_);
            p_ += down_;
            byte_ = *p_;
            t_ += dx_;
        }
        byte_ = Plot<kSet>(byte_, Bit<kRight>(kI));
        t_ += dy_;
    }
    // Pixel kI of the last byte; true when it was the line's last.
    template <int kI>
    bool Last(int& left) {
        Pixel<kI>();
        if (--left > 0) return false;
        *p_ = static_cast<std::uint8_t>(byte_);
        return true;
    }
    void NextByte() {
        *p_ = static_cast<std::uint8_t>(byte_);
        p_ += kRight ? 1 : -1;
        byte_ = *p_;
    }

    std::uint8_t* p_;
    unsigned byte_;  // *p_ as drawn so far
    int t_;
    const int dx_, dy_;
    const std::ptrdiff_t down_;
};

// A steep line, one row a step, four steps a loop, kRight when x grows. dx, dy and err as for
// FlatLine.
// Requires: every pixel of the line on the screen; -dy > dx; p and mask the first pixel;
// pixels = 1 - dy; down one row's step in y's direction.
template <bool kSet, bool kRight>
void SteepLine(std::uint8_t* p, unsigned mask, int pixels, int err, int dx, int dy,
               std::ptrdiff_t down) {
    // 2 * err >= dy (dy <= 0) moves a column: t is err less half of dy. Each pixel takes the
    // step that leads to it first and adds dx last, so the test is of the sign just set.
    int t = err - dy / 2;
    auto pixel = [&] {
        if (t >= 0) {
            t += dy;
            if constexpr (kRight) {
                mask >>= 1;
                if (mask == 0) {
                    mask = 0x80;
                    ++p;
                }
            } else {
                mask <<= 1;
                if (mask == 0x100) {
                    mask = 0x01;
                    --p;
                }
            }
        }
        p += down;
        *p = static_cast<std::uint8_t>(Plot<kSet>(*p, mask));
        t += dx;
    };
    *p = static_cast<std::uint8_t>(Plot<kSet>(*p, mask));
    int left = pixels - 1;
    for (; left >= 4; left -= 4) pixel(), pixel(), pixel(), pixel();
    for (; left > 0; --left) pixel();
}

// Requires both ends on the screen. One copy for each ink, each with its own flat and steep
// loops inlined.
template <bool kSet>
[[gnu::noinline]] void InsideLineIn(Screen& s, int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const std::ptrdiff_t down = y0 < y1 ? s.stride : -s.stride;
    std::uint8_t* p = s.Row(y0) + (x0 >> 3);
    const int bit = x0 & 7;
    if (dx >= -dy) {
        if (x0 < x1)
            FlatLine<kSet, true>(p, dx + dy, dx, dy, down).Draw(bit, dx + 1);
        else
            FlatLine<kSet, false>(p, dx + dy, dx, dy, down).Draw(7 - bit, dx + 1);
    } else {
        if (x0 < x1)
            SteepLine<kSet, true>(p, 0x80u >> bit, 1 - dy, dx + dy, dx, dy, down);
        else
            SteepLine<kSet, false>(p, 0x80u >> bit, 1 - dy, dx + dy, dx, dy, down);
    }
}

}  // namespace

void ReferenceLine(Screen& s, int x0, int y0, int x1, int y1, std::uint8_t ink) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        s.Put(x0, y0, ink);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void InsideLine(Screen& s, int x0, int y0, int x1, int y1, std::uint8_t ink) {
    if (ink)
        InsideLineIn<true>(s, x0, y0, x1, y1);
    else
        InsideLineIn<false>(s, x0, y0, x1, y1);
}

}  // namespace platform::raster
