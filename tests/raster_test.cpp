// Every fast path of the raster against its plain reference, on screens of both modes' sizes:
// many seeded random cases each, compared byte for byte over the whole screen or image.
#include "platform/pc/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/screen.hpp"

namespace {

using platform::Screen;
namespace raster = platform::raster;

// A small generator of our own, so the cases are the same on every standard library.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    // A number from lo to hi, both included.
    int Between(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1));
    }
    bool OneIn(int n) { return Between(1, n) == 1; }

  private:
    std::uint64_t state_;
};

struct Size {
    int width, height;
};
// The two modes' screens.
constexpr Size kSizes[] = {{640, 200}, {720, 348}};

Screen Scrambled(Size size, Random& random) {
    Screen s;
    s.Reset(size.width, size.height);
    for (auto& b : s.bits) b = static_cast<std::uint8_t>(random.Next());
    return s;
}

// The first pixel at which two screens differ, for the failure message.
::testing::AssertionResult SameScreen(const Screen& got, const Screen& want) {
    if (got.bits == want.bits) return ::testing::AssertionSuccess();
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.At(x, y) != want.At(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): " << int(got.At(x, y))
                       << ", want " << int(want.At(x, y));
    return ::testing::AssertionFailure() << "the bytes differ outside the pixels";
}

// ---- Lines --------------------------------------------------------------------------------

struct LineCase {
    int x0, y0, x1, y1;
};

// A line with both ends on the screen: any length, mostly short, with flat, steep, diagonal
// and single-point ones mixed in.
LineCase InsideCase(Size size, Random& r) {
    const int x0 = r.Between(0, size.width - 1);
    const int y0 = r.Between(0, size.height - 1);
    const int reach = r.OneIn(4) ? size.width : r.Between(0, 40);
    auto clampx = [&](int x) { return std::clamp(x, 0, size.width - 1); };
    auto clampy = [&](int y) { return std::clamp(y, 0, size.height - 1); };
    int x1 = clampx(x0 + r.Between(-reach, reach));
    int y1 = clampy(y0 + r.Between(-reach, reach));
    switch (r.Between(0, 5)) {
        case 0:
            y1 = y0;  // flat
            break;
        case 1:
            x1 = x0;  // upright
            break;
        case 2: {  // diagonal
            const int d = std::min({std::abs(x1 - x0), std::abs(y1 - y0)});
            x1 = x0 + (x1 < x0 ? -d : d);
            y1 = y0 + (y1 < y0 ? -d : d);
            break;
        }
        case 3:
            if (r.OneIn(4)) x1 = x0, y1 = y0;  // one point
            break;
        default:
            break;
    }
    return {x0, y0, x1, y1};
}

TEST(RasterLine, InsideLineDrawsTheReferencesPixels) {
    Random r(1);
    for (const Size size : kSizes) {
        for (int i = 0; i < 4000; ++i) {
            const LineCase c = InsideCase(size, r);
            const auto ink = static_cast<std::uint8_t>(i & 1);
            const Screen before = Scrambled(size, r);
            Screen fast = before;
            Screen reference = before;
            raster::InsideLine(fast, c.x0, c.y0, c.x1, c.y1, ink);
            raster::ReferenceLine(reference, c.x0, c.y0, c.x1, c.y1, ink);
            ASSERT_TRUE(SameScreen(fast, reference))
                << size.width << " x " << size.height << " screen, line (" << c.x0 << ", " << c.y0
                << ") to (" << c.x1 << ", " << c.y1 << ") in ink " << int(ink);
            ASSERT_FALSE(ink == 1 && fast.bits == before.bits && !before.At(c.x0, c.y0))
                << "nothing drawn";
        }
    }
}

// Lines that leave the screen show exactly the on-screen part of their whole course: the same
// line moved wholly onto a screen large enough for it, and moved back.
TEST(RasterLine, ClippedLinesShowTheirOnScreenPart) {
    Random r(2);
    for (const Size size : kSizes) {
        for (int i = 0; i < 600; ++i) {
            const int spread = r.OneIn(8) ? 4 * size.width : size.width / 2;
            LineCase c{
                r.Between(-spread, size.width + spread), r.Between(-spread, size.height + spread),
                r.Between(-spread, size.width + spread), r.Between(-spread, size.height + spread)};
            if (r.OneIn(10)) c.x1 = c.x0, c.y1 = c.y0;
            const auto ink = static_cast<std::uint8_t>(i & 1);
            const Screen before = Scrambled(size, r);
            Screen clipped = before;
            raster::Line(clipped, c.x0, c.y0, c.x1, c.y1, ink);

            const int left = std::min(c.x0, c.x1);
            const int top = std::min(c.y0, c.y1);
            Screen whole;
            whole.Reset(std::max(c.x0, c.x1) - left + 1, std::max(c.y0, c.y1) - top + 1);
            raster::ReferenceLine(whole, c.x0 - left, c.y0 - top, c.x1 - left, c.y1 - top, 1);
            Screen want = before;
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    if (whole.At(x - left, y - top)) want.Put(x, y, ink);
            ASSERT_TRUE(SameScreen(clipped, want))
                << size.width << " x " << size.height << " screen, line (" << c.x0 << ", " << c.y0
                << ") to (" << c.x1 << ", " << c.y1 << ") in ink " << int(ink);
        }
    }
}

// ---- Filled rectangles --------------------------------------------------------------------

TEST(RasterFill, FillSetsTheReferencesPixels) {
    Random r(6);
    for (const Size size : kSizes) {
        for (int i = 0; i < 3000; ++i) {
            // Corners anywhere near the screen, at every bit offset, empty ones included.
            const int left = r.OneIn(4) ? r.Between(-20, 20) : r.Between(-20, size.width + 20);
            const int right =
                r.OneIn(3) ? left + r.Between(-2, 17) : r.Between(-20, size.width + 20);
            const int upper = r.Between(-5, size.height + 5);
            const int lower =
                r.OneIn(3) ? upper + r.Between(-1, 3) : r.Between(-5, size.height + 5);
            const auto ink = static_cast<std::uint8_t>(i & 1);
            const Screen before = Scrambled(size, r);
            Screen fast = before;
            Screen reference = before;
            raster::Fill(fast, left, upper, right, lower, ink);
            raster::ReferenceFill(reference, left, upper, right, lower, ink);
            ASSERT_TRUE(SameScreen(fast, reference))
                << size.width << " x " << size.height << " screen, columns " << left << " to "
                << right << ", rows " << upper << " to " << lower << " in ink " << int(ink);
        }
    }
    // The reference itself: exactly the pixels inside, clipped.
    Screen s = Scrambled(kSizes[0], r);
    const Screen before = s;
    raster::ReferenceFill(s, -3, 190, 9, 205, 1);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(s.At(x, y), x <= 9 && y >= 190 ? 1 : before.At(x, y)) << x << ", " << y;
}

// ---- Text ---------------------------------------------------------------------------------

TEST(RasterText, TextSetsTheReferencesPixels) {
    Random r(7);
    for (const Size size : kSizes) {
        for (int i = 0; i < 3000; ++i) {
            // Any characters, at every bit offset, often across an edge of the screen.
            std::string text(static_cast<std::size_t>(r.Between(0, 30)), ' ');
            for (char& c : text) c = static_cast<char>(r.OneIn(2) ? r.Between(32, 126) : r.Next());
            const int x = r.OneIn(3) ? r.Between(-40, 40) : r.Between(-10, size.width + 2);
            const int y = r.OneIn(3) ? r.Between(-9, 9) : r.Between(-9, size.height + 1);
            const auto ink = static_cast<std::uint8_t>(i & 1);
            const Screen before = Scrambled(size, r);
            Screen fast = before;
            Screen reference = before;
            raster::Text(fast, x, y, text, ink);
            raster::ReferenceText(reference, x, y, text, ink);
            ASSERT_TRUE(SameScreen(fast, reference))
                << size.width << " x " << size.height << " screen, " << text.size()
                << " characters at (" << x << ", " << y << ") in ink " << int(ink);
        }
    }
}

// ---- Images -------------------------------------------------------------------------------

struct Rectangle {
    int left, upper, w, h;
};

// At every bit offset, of every width up to the screen's, often against an edge or across it.
Rectangle RandomRectangle(Size size, Random& r) {
    Rectangle b{};
    b.w = r.OneIn(3) ? r.Between(1, 40) : r.Between(1, size.width);
    b.h = r.OneIn(3) ? r.Between(1, 4) : r.Between(1, size.height);
    switch (r.Between(0, 4)) {
        case 0:
            b.left = 0;
            break;
        case 1:
            b.left = size.width - b.w;  // against the right edge
            break;
        case 2:
            b.left = r.Between(-b.w, size.width);  // may cross an edge, or lie wholly off
            break;
        default:
            b.left = r.Between(0, size.width - b.w);
            break;
    }
    switch (r.Between(0, 3)) {
        case 0:
            b.upper = r.Between(-b.h, size.height);
            break;
        case 1:
            b.upper = size.height - b.h;
            break;
        default:
            b.upper = r.Between(0, size.height - b.h);
            break;
    }
    return b;
}

constexpr std::size_t kGuardBytes = 40;

// Random bytes: a byte the code under test should have written, or must not read, shows.
std::vector<std::uint8_t> Garbage(std::size_t bytes, Random& r) {
    std::vector<std::uint8_t> v(bytes);
    for (auto& b : v) b = static_cast<std::uint8_t>(r.Next());
    return v;
}

TEST(RasterImage, GetImageWritesTheReferencesBytes) {
    Random r(3);
    for (const Size size : kSizes) {
        for (int i = 0; i < 3000; ++i) {
            const Rectangle b = RandomRectangle(size, r);
            const Screen s = Scrambled(size, r);
            const std::size_t bytes = raster::ImageBytes(b.w, b.h);
            ASSERT_GT(bytes, 0u);
            // Both blocks start with the same garbage, so a byte one of them leaves shows.
            std::vector<std::uint8_t> fast = Garbage(bytes + kGuardBytes, r);
            std::vector<std::uint8_t> reference = fast;
            raster::GetImage(s, b.left, b.upper, b.w, b.h, fast.data());
            raster::ReferenceGetImage(s, b.left, b.upper, b.w, b.h, reference.data());
            ASSERT_EQ(fast, reference)
                << size.width << " x " << size.height << " screen, " << b.w << " x " << b.h
                << " at (" << b.left << ", " << b.upper << ")";
        }
    }
}

TEST(RasterImage, PutImageLeavesTheReferencesScreen) {
    Random r(4);
    for (const Size size : kSizes) {
        for (int i = 0; i < 3000; ++i) {
            const Rectangle b = RandomRectangle(size, r);
            // Any bytes at all: the bits past the width, the header's last byte and the trailer
            // must never reach the screen.
            std::vector<std::uint8_t> image = Garbage(raster::ImageBytes(b.w, b.h), r);
            image[0] = static_cast<std::uint8_t>((b.w - 1) & 0xFF);
            image[1] = static_cast<std::uint8_t>((b.w - 1) >> 8);
            image[2] = static_cast<std::uint8_t>((b.h - 1) & 0xFF);
            image[3] = static_cast<std::uint8_t>((b.h - 1) >> 8);
            const Screen before = Scrambled(size, r);
            Screen fast = before;
            Screen reference = before;
            raster::PutImage(fast, b.left, b.upper, image.data());
            raster::ReferencePutImage(reference, b.left, b.upper, image.data());
            ASSERT_TRUE(SameScreen(fast, reference))
                << size.width << " x " << size.height << " screen, " << b.w << " x " << b.h
                << " put at (" << b.left << ", " << b.upper << ")";
        }
    }
}

// The references themselves: an image holds exactly the rectangle's on-screen pixels (0 off the
// screen and past the width), and putting it back changes only those pixels.
TEST(RasterImage, ReferencesKeepThePixelsAndTheFormat) {
    Random r(5);
    for (const Size size : kSizes) {
        for (int i = 0; i < 300; ++i) {
            const Rectangle b = RandomRectangle(size, r);
            const Screen s = Scrambled(size, r);
            std::vector<std::uint8_t> image = Garbage(raster::ImageBytes(b.w, b.h), r);
            raster::ReferenceGetImage(s, b.left, b.upper, b.w, b.h, image.data());
            ASSERT_EQ(image[0] | (image[1] << 8), b.w - 1);
            ASSERT_EQ(image[2] | (image[3] << 8), b.h - 1);
            const int row_bytes = (b.w + 7) / 8;
            for (int j = 0; j < b.h; ++j)
                for (int k = 0; k < 8 * row_bytes; ++k) {
                    const int bit =
                        (image[raster::kImageHeaderBytes + j * row_bytes + k / 8] >> (7 - k % 8)) &
                        1;
                    ASSERT_EQ(bit, k < b.w ? s.At(b.left + k, b.upper + j) : 0)
                        << "pixel " << k << " of row " << j;
                }
            EXPECT_EQ(image[image.size() - 2], 0);
            EXPECT_EQ(image[image.size() - 1], 0);

            Screen other = Scrambled(size, r);
            Screen want = other;
            for (int j = 0; j < b.h; ++j)
                for (int k = 0; k < b.w; ++k)
                    if (s.Inside(b.left + k, b.upper + j))
                        want.Put(b.left + k, b.upper + j, s.At(b.left + k, b.upper + j));
            raster::ReferencePutImage(other, b.left, b.upper, image.data());
            ASSERT_TRUE(SameScreen(other, want));
        }
    }
}

}  // namespace
