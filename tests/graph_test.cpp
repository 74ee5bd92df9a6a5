// The graphics library on a bare machine (no program running): start-up and its failures,
// lines, rectangles, bars, text and screen images, pixel by pixel.
#include "platform/pc/graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/pc/font.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"
#include "platform/start/options.hpp"

namespace {

using platform::Screen;
using platform::TheMachine;
using Pixels = std::set<std::pair<int, int>>;

// A freshly booted machine with the given adapter and pool, graphics not started.
class BareMachine {
  public:
    explicit BareMachine(const std::string& adapter = "cga",
                         std::int32_t pool = platform::kDefaultPoolBytes)
        : host_(std::vector<platform::KeyPress>{}, in_, out_) {
        auto config = platform::AdapterByName(adapter, platform::MachineConfig{});
        if (!config) throw std::invalid_argument(adapter);
        config->pool_bytes = pool;
        platform::Boot(*config, host_);
    }

  private:
    std::istringstream in_;
    std::ostringstream out_;
    platform::HeadlessHost host_;
};

// Boots and enters the adapter's two-colour mode, as start-up does.
std::unique_ptr<BareMachine> InGraphics(const std::string& adapter = "cga") {
    auto m = std::make_unique<BareMachine>(adapter);
    int driver = adapter == "hercules" ? Hercules : CGA;
    int mode = adapter == "hercules" ? 0 : 4;
    initgraph(driver, mode, "C:\\TP");
    if (graphresult() != NoGraphicsError)
        throw std::runtime_error("initgraph failed for " + adapter);
    // The screen of an earlier, larger mode may have left spare room behind the rows; without
    // it a write past the last row shows under the address sanitizer.
    TheMachine().screen.bits.shrink_to_fit();
    return m;
}

Screen& S() { return TheMachine().screen; }

Pixels SetPixels(const Screen& s) {
    Pixels p;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y)) p.emplace(x, y);
    return p;
}

// Fills the screen with a reproducible pattern of about half the pixels set.
void Scramble(Screen& s, std::uint32_t seed) {
    for (auto& b : s.bits) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
}

// ---- Start-up -----------------------------------------------------------------------------

struct StartCase {
    const char* name;
    const char* adapter;
    int driver;
    int mode;
    int width;
    int height;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class GraphStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(GraphStart, EntersTheModeWithItsStartingState) {
    const StartCase& c = GetParam();
    BareMachine m(c.adapter);
    const std::int32_t before = TotalFreeMemory();
    int driver = c.driver;
    int mode = c.mode;
    initgraph(driver, mode, "C:\\TP");
    EXPECT_EQ(graphresult(), NoGraphicsError);
    EXPECT_EQ(grapherrormsg(NoGraphicsError), "Nothing went wrong");
    EXPECT_EQ(getmaxx(), c.width - 1);
    EXPECT_EQ(getmaxy(), c.height - 1);
    EXPECT_EQ(S().width, c.width);
    EXPECT_EQ(S().height, c.height);
    EXPECT_EQ(getcolor(), 1);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_TRUE(SetPixels(S()).empty());
    // The driver's block came out of the pool.
    EXPECT_LT(TotalFreeMemory(), before);
    EXPECT_GT(TotalFreeMemory(), before - 65536);
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphStart,
                         ::testing::Values(StartCase{"CgaOnCga", "cga", CGA, 4, 640, 200},
                                           StartCase{"CgaOnEga", "ega", CGA, 4, 640, 200},
                                           StartCase{"CgaOnVga", "vga", CGA, 4, 640, 200},
                                           StartCase{"Hercules", "hercules", Hercules, 0, 720,
                                                     348}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct FailCase {
    const char* name;
    const char* adapter;
    std::int32_t pool;
    int driver;
    int mode;
    int code;
    const char* message;  // what a user reads after "Graphics error: "
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class GraphStartFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(GraphStartFails, NegativeResultClearMessageAndNothingTaken) {
    const FailCase& c = GetParam();
    BareMachine m(c.adapter, c.pool);
    int driver = c.driver;
    int mode = c.mode;
    initgraph(driver, mode, "C:\\TP");
    const int code = graphresult();
    EXPECT_EQ(code, c.code);
    EXPECT_LT(code, 0);
    EXPECT_EQ(graphresult(), NoGraphicsError) << "reading the code resets it";
    const std::string message = grapherrormsg(code);
    EXPECT_EQ(message, c.message);
    // Nothing is kept from a failed start.
    EXPECT_EQ(TotalFreeMemory(), c.pool);
    EXPECT_FALSE(TheMachine().graph.active);
    EXPECT_EQ(S().width, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GraphStartFails,
    ::testing::Values(FailCase{"NoAdapter", "none", platform::kDefaultPoolBytes, -2, 0,
                               NoAdapterFound, "No graphics adapter was found for this driver"},
                      FailCase{"NoAdapterAskedForCga", "none", platform::kDefaultPoolBytes, CGA, 4,
                               NoAdapterFound, "No graphics adapter was found for this driver"},
                      FailCase{"CgaOnHercules", "hercules", platform::kDefaultPoolBytes, CGA, 4,
                               NoAdapterFound, "No graphics adapter was found for this driver"},
                      FailCase{"HerculesOnVga", "vga", platform::kDefaultPoolBytes, Hercules, 0,
                               NoAdapterFound, "No graphics adapter was found for this driver"},
                      FailCase{"UnknownDriver5", "5", platform::kDefaultPoolBytes, 5, 0,
                               NoDriverForAdapter, "There is no graphics driver for this adapter"},
                      FailCase{"UnknownDriver2", "2", platform::kDefaultPoolBytes, 2, 0,
                               NoDriverForAdapter, "There is no graphics driver for this adapter"},
                      FailCase{"CgaMode3", "cga", platform::kDefaultPoolBytes, CGA, 3, NoSuchMode,
                               "The graphics driver has no such mode"},
                      FailCase{"CgaMode5", "cga", platform::kDefaultPoolBytes, CGA, 5, NoSuchMode,
                               "The graphics driver has no such mode"},
                      FailCase{"CgaModeNegative", "cga", platform::kDefaultPoolBytes, CGA, -1,
                               NoSuchMode, "The graphics driver has no such mode"},
                      FailCase{"HerculesMode1", "hercules", platform::kDefaultPoolBytes, Hercules,
                               1, NoSuchMode, "The graphics driver has no such mode"},
                      FailCase{"CgaPoolTooSmall", "cga", 1000, CGA, 4, NoMemoryForDriver,
                               "Not enough memory for the graphics driver"},
                      FailCase{"HerculesPoolTooSmall", "hercules", 1000, Hercules, 0,
                               NoMemoryForDriver, "Not enough memory for the graphics driver"},
                      FailCase{"PoolOfOneByte", "vga", 1, CGA, 4, NoMemoryForDriver,
                               "Not enough memory for the graphics driver"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A code no start gives still has a message a user can read after "Graphics error: ".
TEST(GraphStart, AnUnknownCodeSaysSoWithItsNumber) {
    EXPECT_EQ(grapherrormsg(NoGraphicsError), "Nothing went wrong");
    for (const int code : {-1, -4, -99, 7})
        EXPECT_EQ(grapherrormsg(code), "Unknown failure, code " + std::to_string(code));
}

// A host that cannot show a screen: its reason is the message.
TEST(GraphStart, AHostWithNoScreenGivesItsOwnReason) {
    class NoScreen : public platform::HeadlessHost {
      public:
        NoScreen(std::istream& in, std::ostream& out) : HeadlessHost({}, in, out) {}
        std::string OpenScreen(int, int) override { return "no screen on this desk"; }
    };
    std::istringstream in;
    std::ostringstream out;
    NoScreen host(in, out);
    platform::Boot(platform::MachineConfig{}, host);
    int driver = CGA;
    int mode = 4;
    initgraph(driver, mode, "C:\\TP");
    const int code = graphresult();
    EXPECT_EQ(code, NoScreenToShow);
    EXPECT_EQ(grapherrormsg(code), "no screen on this desk");
    EXPECT_EQ(TotalFreeMemory(), platform::kDefaultPoolBytes) << "the driver's block is given back";
}

// The driver's block is all the memory initgraph needs: exactly that much is enough, one byte
// less is not.
TEST(GraphStart, PoolExactlyTheDriversSizeIsEnough) {
    for (const char* adapter : {"cga", "hercules"}) {
        const bool herc = std::string(adapter) == "hercules";
        std::int32_t need = 0;
        {
            BareMachine m(adapter);
            int driver = herc ? Hercules : CGA;
            int mode = herc ? 0 : 4;
            initgraph(driver, mode, "C:\\TP");
            ASSERT_EQ(graphresult(), NoGraphicsError);
            need = platform::kDefaultPoolBytes - TotalFreeMemory();
        }
        {
            BareMachine m(adapter, need);
            int driver = herc ? Hercules : CGA;
            int mode = herc ? 0 : 4;
            initgraph(driver, mode, "C:\\TP");
            EXPECT_EQ(graphresult(), NoGraphicsError) << adapter;
            EXPECT_EQ(TotalFreeMemory(), 0) << adapter;
        }
        {
            BareMachine m(adapter, need - 1);
            int driver = herc ? Hercules : CGA;
            int mode = herc ? 0 : 4;
            initgraph(driver, mode, "C:\\TP");
            EXPECT_EQ(graphresult(), NoMemoryForDriver) << adapter;
            EXPECT_EQ(TotalFreeMemory(), need - 1) << adapter;
        }
    }
}

// ---- Lines --------------------------------------------------------------------------------

Pixels DrawLine(int x0, int y0, int x1, int y1) {
    std::fill(S().bits.begin(), S().bits.end(), 0);
    moveto(x0, y0);
    lineto(x1, y1);
    return SetPixels(S());
}

// A line wholly on screen: one pixel per step along its longer axis, both ends included, each
// pixel the nearest one to the true line.
TEST(GraphLine, EveryOctantIsTheNearestPixelLineWithBothEnds) {
    auto m = InGraphics();
    const int cx = 320;
    const int cy = 100;
    const std::pair<int, int> ends[] = {
        {50, 0},  {50, 17},   {50, 50},   {17, 50},   {0, 50},  {-17, 50}, {-50, 50}, {-50, 17},
        {-50, 0}, {-50, -17}, {-50, -50}, {-17, -50}, {0, -50}, {17, -50}, {50, -50}, {50, -17},
        {1, 0},   {0, 1},     {2, 1},     {-1, -2},   {97, -3}, {-3, 97},  {319, 99}, {-320, -100}};
    for (const auto& [dx, dy] : ends) {
        SCOPED_TRACE(::testing::Message() << "to (" << cx + dx << ", " << cy + dy << ")");
        const Pixels p = DrawLine(cx, cy, cx + dx, cy + dy);
        const int steps = std::max(std::abs(dx), std::abs(dy));
        ASSERT_EQ(p.size(), static_cast<std::size_t>(steps + 1));
        EXPECT_TRUE(p.count({cx, cy}));
        EXPECT_TRUE(p.count({cx + dx, cy + dy}));
        const bool x_major = std::abs(dx) >= std::abs(dy);
        std::set<int> majors;
        for (const auto& [x, y] : p) {
            const int major = x_major ? x - cx : y - cy;
            const int minor = x_major ? y - cy : x - cx;
            majors.insert(major);
            const double exact = x_major ? (dx == 0 ? 0.0 : static_cast<double>(major) * dy / dx)
                                         : (dy == 0 ? 0.0 : static_cast<double>(major) * dx / dy);
            EXPECT_LE(std::abs(minor - exact), 0.5 + 1e-9) << "pixel (" << x << ", " << y << ")";
        }
        EXPECT_EQ(majors.size(), p.size()) << "two pixels in one step";
        EXPECT_EQ(getx(), cx + dx);
        EXPECT_EQ(gety(), cy + dy);
    }
}

// Pixels set anywhere on the screen.
int SetCount(const Screen& s) {
    int n = 0;
    std::size_t k = 0;
    for (; k + 8 <= s.bits.size(); k += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, s.bits.data() + k, sizeof word);
        n += __builtin_popcountll(word);
    }
    for (; k < s.bits.size(); ++k) n += __builtin_popcount(s.bits[k]);
    return n;
}

void ClearRows(Screen& s, int from, int to) {
    std::fill(s.Row(from), s.Row(to) + s.stride, std::uint8_t{0});
}

// Short lines of every length from every bit of a byte, in all eight directions and at
// several slopes: the drawing may work a byte at a time, so each length and starting bit
// takes its own way through it.
TEST(GraphLine, EveryLengthFromEveryStartingBit) {
    auto m = InGraphics();
    for (int bit = 0; bit < 8; ++bit) {
        for (int length = 0; length <= 26; ++length) {
            for (int minor : {0, length / 3, length / 2, length - 1, length}) {
                if (minor < 0) continue;
                for (int sign_major : {1, -1}) {
                    for (int sign_minor : {1, -1}) {
                        for (bool x_major : {true, false}) {
                            const int x0 = 320 + bit;
                            const int y0 = 100;
                            const int dx = (x_major ? length : minor) * sign_major;
                            const int dy = (x_major ? minor : length) * sign_minor;
                            // Only these rows can hold the line or a stray pixel near it.
                            ClearRows(S(), 60, 140);
                            moveto(x0, y0);
                            lineto(x0 + dx, y0 + dy);
                            ASSERT_EQ(SetCount(S()), length + 1)
                                << "from (" << x0 << ", " << y0 << ") by (" << dx << ", " << dy
                                << ")";
                            for (int k = 0; k <= length; ++k) {
                                // Step k along the longer axis; the pixel nearest the line.
                                const double exact =
                                    length == 0 ? 0.0 : static_cast<double>(k) * minor / length;
                                bool found = false;
                                for (int near : {static_cast<int>(std::floor(exact)),
                                                 static_cast<int>(std::ceil(exact))}) {
                                    if (std::abs(near - exact) > 0.5 + 1e-9) continue;
                                    const int px =
                                        x0 + (x_major ? k * sign_major : near * sign_major);
                                    const int py =
                                        y0 + (x_major ? near * sign_minor : k * sign_minor);
                                    found = found || S().At(px, py) == 1;
                                }
                                ASSERT_TRUE(found) << "from (" << x0 << ", " << y0 << ") by (" << dx
                                                   << ", " << dy << "): no pixel at step " << k;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(GraphLine, SinglePoints) {
    auto m = InGraphics();
    const std::pair<int, int> points[] = {{0, 0}, {639, 199}, {0, 199}, {639, 0}, {321, 77}};
    for (const auto& [x, y] : points) {
        const Pixels p = DrawLine(x, y, x, y);
        ASSERT_EQ(p.size(), 1u) << x << "," << y;
        EXPECT_TRUE(p.count({x, y}));
    }
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{-1, 0}, {640, 5}, {5, 200}, {3, -1}})
        EXPECT_TRUE(DrawLine(x, y, x, y).empty()) << x << "," << y;
}

// The pixels of a line's true course that lie on screen, found by drawing it moved wholly
// onto a larger screen (a line's pixels depend only on its extent, not on where it lies).
Pixels OnScreenPartOf(int x0, int y0, int x1, int y1) {
    const int tx = -std::min(x0, x1);
    const int ty = -std::min(y0, y1);
    Pixels moved;
    {
        auto herc = InGraphics("hercules");
        if (std::max(x0, x1) + tx > getmaxx() || std::max(y0, y1) + ty > getmaxy())
            throw std::logic_error("line too long for the reference screen");
        moved = DrawLine(x0 + tx, y0 + ty, x1 + tx, y1 + ty);
    }
    Pixels expected;
    for (const auto& [x, y] : moved)
        if (x - tx >= 0 && x - tx < 640 && y - ty >= 0 && y - ty < 200)
            expected.emplace(x - tx, y - ty);
    return expected;
}

TEST(GraphLine, ClippedLinesShowExactlyTheirOnScreenPart) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {-30, 50, 40, 80},     // in through the left edge
        {600, 10, 700, 60},    // out through the right edge
        {100, -40, 160, 30},   // in through the top
        {300, 180, 330, 260},  // out through the bottom
        {-20, -20, 30, 40},    // through the top-left corner
        {-50, 20, 580, 150},   // starts off screen, ends on it, long and shallow
        {620, -30, 700, 230},  // steep, off at both ends, crossing the right edge
        {130, -50, 100, 290},  // steep, off at both ends, crossing the whole height
        {-100, 10, -1, 150},   // wholly left
        {10, 200, 300, 250},   // wholly below
        {640, -80, 700, -1},   // wholly above and right
        {-10, 205, 5, 198},    // grazing the bottom-left corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1 << ")");
        const Pixels expected = OnScreenPartOf(c.x0, c.y0, c.x1, c.y1);
        auto m = InGraphics();
        EXPECT_EQ(DrawLine(c.x0, c.y0, c.x1, c.y1), expected);
        EXPECT_EQ(getx(), c.x1);
        EXPECT_EQ(gety(), c.y1);
    }
}

TEST(GraphLine, LinesAcrossTheWholeSixteenBitRange) {
    auto m = InGraphics();
    Pixels diagonal;
    for (int i = 0; i < 200; ++i) diagonal.emplace(i, i);
    EXPECT_EQ(DrawLine(-32768, -32768, 32767, 32767), diagonal);
    Pixels row;
    for (int x = 0; x < 640; ++x) row.emplace(x, 100);
    EXPECT_EQ(DrawLine(-32768, 100, 32767, 100), row);
    Pixels column;
    for (int y = 0; y < 200; ++y) column.emplace(320, y);
    EXPECT_EQ(DrawLine(320, 32767, 320, -32768), column);
    EXPECT_TRUE(DrawLine(-32768, -32768, -1, -1).empty());
    EXPECT_TRUE(DrawLine(32767, -32768, 640, 32767).empty());
}

TEST(GraphLine, MovetoDrawsNothingAndLinetoChains) {
    auto m = InGraphics();
    moveto(10, 10);
    EXPECT_TRUE(SetPixels(S()).empty());
    EXPECT_EQ(getx(), 10);
    lineto(20, 10);
    lineto(20, 20);
    const Pixels p = SetPixels(S());
    // Eleven along the top, ten more down the side; the corner is shared.
    EXPECT_EQ(p.size(), 21u);
    EXPECT_TRUE(p.count({10, 10}) && p.count({20, 10}) && p.count({20, 20}));
    EXPECT_EQ(getx(), 20);
    EXPECT_EQ(gety(), 20);
}

// A reproducible polyline wandering over and past the screen.
std::vector<std::pair<int, int>> Polyline(std::uint32_t seed, int points) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < points; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 800) - 80;
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 300) - 50;
        out.emplace_back(x, y);
    }
    return out;
}

void DrawPolyline(const std::vector<std::pair<int, int>>& points) {
    moveto(points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i) lineto(points[i].first, points[i].second);
}

TEST(GraphColour, FifteenDrawsLikeOneAndZeroErasesTheSamePolyline) {
    auto m = InGraphics();
    for (std::uint32_t seed : {1u, 2u, 77u}) {
        const auto points = Polyline(seed, 40);
        std::fill(S().bits.begin(), S().bits.end(), 0);
        setcolor(1);
        DrawPolyline(points);
        const auto in_one = S().bits;
        ASSERT_GT(SetPixels(S()).size(), 1000u);
        std::fill(S().bits.begin(), S().bits.end(), 0);
        setcolor(15);
        DrawPolyline(points);
        EXPECT_EQ(S().bits, in_one) << "seed " << seed;
        setcolor(0);
        DrawPolyline(points);
        EXPECT_TRUE(SetPixels(S()).empty()) << "seed " << seed;
    }
}

TEST(GraphColour, ZeroErasesOnlyTheLinesPixels) {
    const Pixels line = [] {
        auto blank = InGraphics();
        return DrawLine(10, 10, 200, 150);
    }();
    auto m = InGraphics();
    Scramble(S(), 5);
    const Screen before = S();
    setcolor(0);
    moveto(10, 10);
    lineto(200, 150);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(S().At(x, y), line.count({x, y}) ? 0 : before.At(x, y)) << x << "," << y;
}

// ---- Rectangles and bars ------------------------------------------------------------------

struct Box {
    int x1, y1, x2, y2;
};

const Box kBoxes[] = {
    {10, 20, 50, 40},     {50, 40, 10, 20},   {50, 20, 10, 40},      {5, 5, 5, 30},
    {5, 5, 30, 5},        {7, 7, 7, 7},       {8, 8, 9, 9},          {-10, -10, 20, 20},
    {600, 150, 700, 250}, {-5, -5, 644, 204}, {0, 0, 639, 199},      {-30, 50, -2, 60},
    {63, 100, 72, 100},   {13, 60, 29, 61},   {-32768, 3, 32767, 9},
};

TEST(GraphRectangle, OutlineThroughBothCornersClipped) {
    auto m = InGraphics();
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(::testing::Message() << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2);
        Scramble(S(), 9);
        const Screen before = S();
        setcolor(1);
        rectangle(b.x1, b.y1, b.x2, b.y2);
        const int l = std::min(b.x1, b.x2), r = std::max(b.x1, b.x2);
        const int t = std::min(b.y1, b.y2), d = std::max(b.y1, b.y2);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool edge =
                    x >= l && x <= r && y >= t && y <= d && (x == l || x == r || y == t || y == d);
                ASSERT_EQ(S().At(x, y), edge ? 1 : before.At(x, y)) << x << "," << y;
            }
    }
}

struct BarColours {
    int fill;
    int outline;
};

TEST(GraphBar, FilledInTheFillColourOutlinedInTheCurrentColour) {
    auto m = InGraphics();
    const BarColours colours[] = {{0, 1}, {1, 0}, {15, 0}, {0, 15}, {1, 1}, {0, 0}};
    for (const BarColours& c : colours) {
        for (const Box& b : kBoxes) {
            SCOPED_TRACE(::testing::Message()
                         << "fill " << c.fill << " outline " << c.outline << " box " << b.x1 << ","
                         << b.y1 << "," << b.x2 << "," << b.y2);
            Scramble(S(), 11);
            const Screen before = S();
            setfillstyle(SolidPattern, c.fill);
            setcolor(c.outline);
            bar3d(b.x1, b.y1, b.x2, b.y2, 0, false);
            const int l = std::min(b.x1, b.x2), r = std::max(b.x1, b.x2);
            const int t = std::min(b.y1, b.y2), d = std::max(b.y1, b.y2);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 640; ++x) {
                    int want = before.At(x, y);
                    if (x >= l && x <= r && y >= t && y <= d) {
                        const bool edge = x == l || x == r || y == t || y == d;
                        want = (edge ? c.outline : c.fill) != 0 ? 1 : 0;
                    }
                    ASSERT_EQ(S().At(x, y), want) << x << "," << y;
                }
        }
    }
}

// ---- Text ---------------------------------------------------------------------------------

// What text leaves on a blank screen: each character's glyph in an 8 x 8 cell, 8 pixels apart.
Pixels ExpectedText(int x, int y, const std::string& text) {
    Pixels p;
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (platform::GlyphRow(static_cast<unsigned char>(text[i]), r) & (0x80 >> c)) {
                    const int px = x + 8 * static_cast<int>(i) + c;
                    const int py = y + r;
                    if (px >= 0 && px < S().width && py >= 0 && py < S().height) p.emplace(px, py);
                }
    return p;
}

TEST(GraphText, OuttextxyDrawsTheGlyphTableAndKeepsThePosition) {
    auto m = InGraphics();
    struct Case {
        int x, y;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "A"},
        {13, 27, "Hypercube 4D: x-y, z-t!"},
        {632, 192, "W"},          // the last cell of the screen
        {636, 196, "AB"},         // cut at the right and bottom edges; B wholly off
        {-3, 10, "AB"},           // A's left columns off screen
        {100, -5, "gjpqy|"},      // the top rows off screen
        {-20, 50, "xyz"},         // the first characters wholly off screen
        {300, 100, "\x01\x7f "},  // no pixels for these
        {40, 150, "~{}[]()<>@#$%^&*_+=`'\"\\/?.,;:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.text << "\" at " << c.x << "," << c.y);
        std::fill(S().bits.begin(), S().bits.end(), 0);
        moveto(5, 6);
        setcolor(1);
        outtextxy(c.x, c.y, c.text);
        EXPECT_EQ(SetPixels(S()), ExpectedText(c.x, c.y, c.text));
        EXPECT_EQ(getx(), 5);
        EXPECT_EQ(gety(), 6);
    }
}

TEST(GraphText, TextInColourZeroClearsOnlyTheGlyphsPixels) {
    auto m = InGraphics();
    Scramble(S(), 3);
    const Screen before = S();
    setcolor(0);
    outtextxy(21, 33, "Frame # 12");
    const Pixels glyphs = ExpectedText(21, 33, "Frame # 12");
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(S().At(x, y), glyphs.count({x, y}) ? 0 : before.At(x, y)) << x << "," << y;
}

TEST(GraphText, OuttextMovesRightByTheTextWidth) {
    auto m = InGraphics();
    EXPECT_EQ(textwidth(""), 0u);
    EXPECT_EQ(textwidth("a"), 8u);
    EXPECT_EQ(textwidth("Frame # "), 64u);
    EXPECT_EQ(textwidth(std::string(255, 'x')), 2040u);
    moveto(20, 30);
    outtext("Frame # ");
    EXPECT_EQ(getx(), 20 + 64);
    EXPECT_EQ(gety(), 30);
    outtext("12");
    EXPECT_EQ(getx(), 20 + 64 + 16);
    outtext("");
    EXPECT_EQ(getx(), 100);
    // The pieces together look like the whole text drawn at once.
    EXPECT_EQ(SetPixels(S()), ExpectedText(20, 30, "Frame # 12"));
    // Off the right edge the position still moves on.
    moveto(630, 0);
    outtext("abc");
    EXPECT_EQ(getx(), 654);
}

// ---- What the hosts are told ---------------------------------------------------------------

// A host skips a picture whose Screen::version it has shown already, so every call that changes
// pixels must bump the version, or the change never reaches the user.
struct DrawingCall {
    const char* name;
    void (*draw)();
};

// Each draws over the middle of the screen in the current colour (and fill colour).
const DrawingCall kDrawingCalls[] = {
    {"lineto",
     [] {
         moveto(100, 50);
         lineto(300, 120);
     }},
    {"rectangle", [] { rectangle(100, 50, 300, 120); }},
    {"bar3d", [] { bar3d(100, 50, 300, 120, 0, false); }},
    {"outtextxy", [] { outtextxy(100, 50, "Frame # 12  (85 left)"); }},
    {"outtext",
     [] {
         moveto(100, 50);
         outtext("Frame # 12  (85 left)");
     }},
    {"putimage",
     [] {
         // An image of the top-left corner, whatever it holds, put over the middle.
         std::vector<std::uint8_t> image(imagesize(0, 0, 200, 70));
         getimage(0, 0, 200, 70, image.data());
         putimage(101, 50, image.data(), 0);
     }},
};

TEST(GraphVersion, EveryDrawingCallBumpsIt) {
    for (const char* adapter : {"cga", "hercules"}) {
        auto m = InGraphics(adapter);
        for (const DrawingCall& call : kDrawingCalls) {
            for (int colour : {1, 0}) {
                SCOPED_TRACE(::testing::Message()
                             << adapter << ": " << call.name << " in colour " << colour);
                Scramble(S(), 31);
                setcolor(colour);
                setfillstyle(SolidPattern, colour);
                const auto bits = S().bits;
                const std::uint64_t version = S().version;
                call.draw();
                ASSERT_NE(S().bits, bits) << "the call drew nothing, so this proves nothing";
                EXPECT_GT(S().version, version);
            }
        }
    }
}

TEST(GraphVersion, StartingTheModeBumpsIt) {
    BareMachine m("cga");
    const std::uint64_t version = S().version;
    int driver = CGA;
    int mode = 4;
    initgraph(driver, mode, "C:\\TP");
    ASSERT_EQ(graphresult(), NoGraphicsError);
    EXPECT_GT(S().version, version);
}

// ---- Images -------------------------------------------------------------------------------

TEST(GraphImage, SizesOfTheViewsAndTheLimit) {
    EXPECT_EQ(imagesize(50, 49, 250, 149), 2632u);
    EXPECT_EQ(imagesize(250, 149, 50, 49), 2632u);
    EXPECT_EQ(imagesize(50, 73, 300, 273), 6438u);
    EXPECT_EQ(imagesize(300, 73, 50, 273), 6438u);
    EXPECT_GT(imagesize(0, 0, 0, 0), 0u);
    EXPECT_EQ(imagesize(0, 0, 639, 1000), 0u);
    EXPECT_EQ(imagesize(0, 0, 32767, 32767), 0u);
    EXPECT_EQ(imagesize(-32768, -32768, 32767, 32767), 0u);
    // Growing a full-width rectangle a row at a time: sizes grow up to 65535 and are 0 from
    // the first one that would be larger.
    unsigned last = 0;
    bool zero_seen = false;
    for (int h = 1; h <= 1000; ++h) {
        const unsigned size = imagesize(0, 0, 639, h - 1);
        if (zero_seen) {
            ASSERT_EQ(size, 0u) << h;
            continue;
        }
        if (size == 0) {
            zero_seen = true;
            EXPECT_GT(last + 80, 65535u) << "a smaller size than 65535 was refused at height " << h;
            continue;
        }
        ASSERT_LE(size, 65535u);
        ASSERT_GT(size, last);
        last = size;
    }
    EXPECT_TRUE(zero_seen);
}

// A saved image with a guard after it, so a write past imagesize shows.
struct SavedImage {
    std::vector<std::uint8_t> bytes;
    std::size_t size;
    static constexpr std::uint8_t kGuard = 0xC5;
    static constexpr std::size_t kGuardBytes = 32;
    SavedImage(int x1, int y1, int x2, int y2) : size(imagesize(x1, y1, x2, y2)) {
        bytes.assign(size + kGuardBytes, kGuard);
        getimage(x1, y1, x2, y2, bytes.data());
    }
    bool GuardIntact() const {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(size), bytes.end(),
                           [](std::uint8_t b) { return b == kGuard; });
    }
};

// `target` with the rectangle (x1..x2, y1..y2) of `source`, moved by (dx, dy), on top.
Screen Expected(const Screen& target, const Screen& source, int x1, int y1, int x2, int y2, int dx,
                int dy) {
    Screen out = target;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (source.Inside(x, y) && out.Inside(x + dx, y + dy))
                out.Put(x + dx, y + dy, source.At(x, y));
    return out;
}

void ExpectSameScreen(const Screen& got, const Screen& want) {
    if (got.bits == want.bits) return;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.At(x, y) != want.At(x, y)) {
                ADD_FAILURE() << "first difference at (" << x << ", " << y << "): got "
                              << int(got.At(x, y)) << ", want " << int(want.At(x, y));
                return;
            }
}

// Random screens made once and dealt out in turn, so each case starts from other pixels.
class Patterns {
  public:
    explicit Patterns(const Screen& shape) {
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            Screen s = shape;
            Scramble(s, seed * 7919u);
            screens_.push_back(s.bits);
        }
    }
    void Deal(Screen& s) { s.bits = screens_[next_++ % screens_.size()]; }

  private:
    std::vector<std::vector<std::uint8_t>> screens_;
    std::size_t next_ = 0;
};

// Saves (x, y, w, h), puts it back over other pixels, then at places shifted by each of `dxs`
// (and down by 3): each time exactly the saved picture shows there and nothing else changes.
void ExpectRoundTrip(Patterns& patterns, int x, int y, int w, int h,
                     std::initializer_list<int> dxs) {
    patterns.Deal(S());
    const Screen original = S();
    SavedImage image(x, y, x + w - 1, y + h - 1);
    ASSERT_TRUE(image.GuardIntact());
    EXPECT_EQ(S().bits, original.bits) << "getimage changed the screen";
    patterns.Deal(S());
    const Screen other = S();
    putimage(x, y, image.bytes.data(), ReplacePixels);
    ExpectSameScreen(S(), Expected(other, original, x, y, x + w - 1, y + h - 1, 0, 0));
    for (int dx : dxs) {
        SCOPED_TRACE(::testing::Message() << "put " << dx << " to the right");
        patterns.Deal(S());
        const Screen under = S();
        putimage(x + dx, y + 3, image.bytes.data(), ReplacePixels);
        ExpectSameScreen(S(), Expected(under, original, x, y, x + w - 1, y + h - 1, dx, 3));
    }
}

TEST(GraphImage, RoundTripAtEveryBitOffsetAndWidth) {
    for (const char* adapter : {"cga", "hercules"}) {
        auto m = InGraphics(adapter);
        Patterns patterns(S());
        for (int offset = 0; offset < 16; ++offset) {
            for (int w = 1; w <= 17; ++w) {
                for (int h : {1, 2, 5}) {
                    SCOPED_TRACE(::testing::Message() << adapter << " x offset " << offset
                                                      << " width " << w << " height " << h);
                    ExpectRoundTrip(patterns, 64 + offset, 30 + offset, w, h,
                                    {-9, -8, -3, 1, 7, 8, 13, 100});
                }
            }
        }
    }
}

// Wide rectangles, which may be copied many bytes at a time, up to the whole screen width.
TEST(GraphImage, RoundTripOfWideRectangles) {
    for (const char* adapter : {"cga", "hercules"}) {
        auto m = InGraphics(adapter);
        Patterns patterns(S());
        const int width = S().width;
        for (int offset = 0; offset < 8; ++offset) {
            for (int w : {63, 64, 65, 120, 127, 128, 129, 136, 137, 200, 201, 251, 263}) {
                SCOPED_TRACE(::testing::Message()
                             << adapter << " x " << 8 + offset << " width " << w);
                ExpectRoundTrip(patterns, 8 + offset, 40, w, 4, {-5, -1, 3, 8, 9, 250});
            }
            // Reaching the right edge, and the whole width.
            SCOPED_TRACE(::testing::Message() << adapter << " to the right edge from " << offset);
            ExpectRoundTrip(patterns, width - 200 - offset, 40, 200 + offset, 4, {-7, -64, 1});
        }
        ExpectRoundTrip(patterns, 0, 10, width, 3, {-1, 1, 8});
        ExpectRoundTrip(patterns, 0, 0, width, S().height, {});
    }
}

TEST(GraphImage, RoundTripOfTheViews) {
    struct View {
        const char* adapter;
        Box box;
    };
    for (const View& v : {View{"cga", {50, 49, 250, 149}}, View{"hercules", {50, 73, 300, 273}}}) {
        auto m = InGraphics(v.adapter);
        Scramble(S(), 42);
        const Screen original = S();
        SavedImage image(v.box.x1, v.box.y1, v.box.x2, v.box.y2);
        ASSERT_TRUE(image.GuardIntact());
        std::fill(S().bits.begin(), S().bits.end(), 0);
        putimage(v.box.x1, v.box.y1, image.bytes.data(), ReplacePixels);
        Screen blank = S();
        std::fill(blank.bits.begin(), blank.bits.end(), 0);
        ExpectSameScreen(S(),
                         Expected(blank, original, v.box.x1, v.box.y1, v.box.x2, v.box.y2, 0, 0));
    }
}

// Rectangles and destinations partly off screen: what lies on screen comes back exactly and
// nothing else changes (no wrapping into the neighbouring row).
TEST(GraphImage, PartlyOffScreen) {
    auto m = InGraphics();
    const Box sources[] = {{-5, -2, 10, 6},      {630, 10, 646, 12}, {-9, 190, 7, 205},
                           {620, 195, 660, 230}, {-40, 50, -1, 60},  {100, -20, 140, -1}};
    std::uint32_t seed = 7;
    for (const Box& b : sources) {
        SCOPED_TRACE(::testing::Message()
                     << "source " << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2);
        Scramble(S(), ++seed);
        const Screen original = S();
        SavedImage image(b.x1, b.y1, b.x2, b.y2);
        ASSERT_GT(image.size, 0u);
        ASSERT_TRUE(image.GuardIntact());
        Scramble(S(), ++seed);
        const Screen other = S();
        putimage(b.x1, b.y1, image.bytes.data(), ReplacePixels);
        ExpectSameScreen(S(), Expected(other, original, b.x1, b.y1, b.x2, b.y2, 0, 0));
    }
    // An on-screen image put partly off each edge.
    const Box source{200, 80, 216, 88};  // 17 x 9, not byte-aligned
    Scramble(S(), 99);
    const Screen original = S();
    SavedImage image(source.x1, source.y1, source.x2, source.y2);
    const std::pair<int, int> places[] = {{635, 80}, {-9, 80},   {-16, 80},  {200, 195}, {200, -4},
                                          {-3, -3},  {632, 196}, {639, 199}, {-16, -8},  {640, 0}};
    for (const auto& [px, py] : places) {
        SCOPED_TRACE(::testing::Message() << "put at " << px << "," << py);
        Scramble(S(), ++seed);
        const Screen under = S();
        putimage(px, py, image.bytes.data(), ReplacePixels);
        ExpectSameScreen(S(), Expected(under, original, source.x1, source.y1, source.x2, source.y2,
                                       px - source.x1, py - source.y1));
    }
}

}  // namespace
