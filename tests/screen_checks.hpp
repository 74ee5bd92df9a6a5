#pragma once
// Checks shared by the program's tests: texts compared glyph by glyph with the font, copies of
// the path compared bit for bit, the two screen layouts, and runs of the key loop that watch
// what the host is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "param_names.hpp"
#include "platform/pc/font.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/screen.hpp"
#include "platform/pc/services.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"
#include "shell/main_loop.hpp"

namespace testing_support {

// Every pixel of the text's 8 x 8 cells: set exactly where the glyph has a pixel. Blanks in the
// text must therefore be blank on the screen.
inline ::testing::AssertionResult TextAt(const platform::Screen& s, int x, int y,
                                         std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cx = x + 8 * static_cast<int>(i);
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t row = platform::GlyphRow(static_cast<unsigned char>(text[i]), r);
            for (int c = 0; c < 8; ++c) {
                const int want = (row & (0x80 >> c)) ? 1 : 0;
                if (s.At(cx + c, y + r) != want)
                    return ::testing::AssertionFailure()
                           << "\"" << text << "\" at (" << x << ", " << y << "): character "
                           << i + 1 << " ('" << text[i] << "') pixel (" << cx + c << ", " << y + r
                           << ") is " << int(s.At(cx + c, y + r)) << ", want " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline int GlyphPixels(std::string_view text) {
    int n = 0;
    for (const char ch : text)
        for (int r = 0; r < 8; ++r)
            n += std::popcount(platform::GlyphRow(static_cast<unsigned char>(ch), r));
    return n;
}

// The one-pixel outline through both corners, and nothing of it missing.
inline ::testing::AssertionResult OutlineAt(const platform::Screen& s, int x1, int y1, int x2,
                                            int y2) {
    for (int x = x1; x <= x2; ++x)
        for (const int y : {y1, y2})
            if (!s.At(x, y))
                return ::testing::AssertionFailure()
                       << "outline pixel (" << x << ", " << y << ") clear";
    for (int y = y1; y <= y2; ++y)
        for (const int x : {x1, x2})
            if (!s.At(x, y))
                return ::testing::AssertionFailure()
                       << "outline pixel (" << x << ", " << y << ") clear";
    return ::testing::AssertionSuccess();
}

inline int OutlinePixels(int x1, int y1, int x2, int y2) {
    return 2 * (x2 - x1 + 1) + 2 * (y2 - y1 + 1) - 4;
}

// A machine with this adapter fitted (Setup's own name is the fixture's inside a test body).
inline Setup Fitted(const std::string& adapter,
                    std::int32_t pool_bytes = platform::kDefaultPoolBytes,
                    const std::string& console_input = "") {
    Setup s;
    s.adapter = adapter;
    s.pool_bytes = pool_bytes;
    s.console_input = console_input;
    return s;
}

inline platform::Screen& CurrentScreen() { return platform::TheMachine().screen; }

inline bool SameScreen(const platform::Screen& a, const platform::Screen& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

inline bool SameView(const platform::Screen& a, const platform::Screen& b) {
    return SameRegion(a, b, View.x1, View.y1, View.x2, View.y2);
}

// Everything but the view: the panel and the counter strip.
inline bool SameOutsideView(const platform::Screen& a, const platform::Screen& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool in_view = x >= View.x1 && x <= View.x2 && y >= View.y1 && y <= View.y2;
            if (!in_view && a.At(x, y) != b.At(x, y)) return false;
        }
    return true;
}

// The whole screen blank, as on a fresh card.
inline void BlankScreen() {
    auto& s = CurrentScreen();
    std::fill(s.bits.begin(), s.bits.end(), std::uint8_t{0});
}

using PathCopy = std::vector<std::uint64_t>;

inline PathCopy CopyPath() {
    PathCopy out;
    for (int i = 1; i <= 33; ++i)
        for (int k = 1; k <= 4; ++k) out.push_back(std::bit_cast<std::uint64_t>(Path[i][k]));
    return out;
}

// The path after the given turns from the starting position, each (a, b, dir).
struct Turn {
    std::int16_t a, b, dir;
};

// Puts the path where the turns take it from the start, for a test that draws it.
inline void TurnFromStart(const std::vector<Turn>& turns) {
    ResetCube();
    for (const Turn& t : turns) RotatePlane(t.a, t.b, t.dir);
}

// The expected paths leave the program's path as they found it: compared with CopyPath() in one
// expression, either side may be evaluated first, and neither may change what the other sees.
inline PathCopy PathAfter(const std::vector<Turn>& turns) {
    const PathType program_path = Path;
    TurnFromStart(turns);
    PathCopy out = CopyPath();
    Path = program_path;
    return out;
}

inline PathCopy StartingPath() { return PathAfter({}); }

struct LayoutCase {
    const char* adapter;
    int width, height;
    Rect view;
};

inline const LayoutCase kCgaLayout{"cga", 640, 200, {50, 49, 250, 149}};
inline const LayoutCase kHerculesLayout{"hercules", 720, 348, {50, 73, 300, 273}};

// Runs the key loop on a machine started up to it; the end of the keys ends it. Returns the
// exit code.
inline int RunKeyLoop(Machine& m) {
    return m.Call([] { MainLoop(); });
}

// Pool blocks a test holds to shape what the program finds free.
struct HeldBlock {
    void* block;
    std::uint16_t size;
};

// Takes blocks until the largest free block is exactly `largest` bytes.
inline std::vector<HeldBlock> HoldUntilLargestIs(std::int32_t largest) {
    std::vector<HeldBlock> held;
    while (LargestFreeBlock() > largest) {
        const auto size = static_cast<std::uint16_t>(
            std::min<std::int32_t>(LargestFreeBlock() - largest, 0xFFFF));
        held.push_back({TakeBlock(size), size});
    }
    return held;
}

// Takes blocks until the free total is exactly `total` bytes.
inline std::vector<HeldBlock> HoldUntilTotalIs(std::int32_t total) {
    std::vector<HeldBlock> held;
    while (TotalFreeMemory() > total) {
        const auto size = static_cast<std::uint16_t>(
            std::min({TotalFreeMemory() - total, LargestFreeBlock(), std::int32_t{0xFFFF}}));
        held.push_back({TakeBlock(size), size});
    }
    return held;
}

// What the recorder and the about box both hold to: a frame is stored, or the view saved,
// only when the largest free block is more than FrameBytes and the reserve (kFrameReserve):
// a block at each side of that edge, none at all, and plenty.
struct ReserveCase {
    std::int32_t above_frame;  // the largest free block is FrameBytes plus this
    bool fits;
};
inline void PrintTo(const ReserveCase& c, std::ostream* os) {
    *os << "largest free block FrameBytes + " << c.above_frame;
}
inline const ReserveCase kReserveCases[] = {
    {kFrameReserve, false},
    {kFrameReserve + 1, true},
    {kFrameReserve - 1, false},
    {0, false},
    {-1, false},
    {5000, true},
};
inline std::string ReserveCaseName(const ::testing::TestParamInfo<ReserveCase>& info) {
    return "FrameBytes_" + SignedName(info.param.above_frame);
}

inline void GiveBackHeld(std::vector<HeldBlock>& held) {
    for (const HeldBlock& h : held) GiveBackBlock(h.block, h.size);
    held.clear();
}

// The number of trace lines whose event (the text after the time) is `event`.
inline int TraceCount(const std::vector<std::string>& trace, std::string_view event) {
    int n = 0;
    for (const auto& line : trace) {
        const auto space = line.find(' ');
        if (space != std::string::npos && std::string_view(line).substr(space + 1) == event) ++n;
    }
    return n;
}

}  // namespace testing_support
