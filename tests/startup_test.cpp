// Start-up: the adapter choice, the layout values, the first picture, the console messages of
// a failed start and the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "platform/pc/graph.hpp"
#include "recorder/recorder.hpp"
#include "screen_checks.hpp"
#include "shell/layout.hpp"

namespace {

using testing_support::CountSet;
using testing_support::Fitted;
using testing_support::Machine;
using testing_support::OutlineAt;
using testing_support::OutlinePixels;
using testing_support::RunProgram;

// One row of expected layout values. The rows below fill it by position, so reordering fields
// means reordering every row.
struct LayoutValues {
    const char* adapter;
    std::int16_t driver, mode;
    Rect view, counter_box;
    std::int16_t center_x, center_y;
    double scale_x, scale_y;
    std::int32_t frame_bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const LayoutValues& v, std::ostream* os) { *os << v.adapter; }

class SetupLayoutValues : public ::testing::TestWithParam<LayoutValues> {};

TEST_P(SetupLayoutValues, MatchTheTable) {
    const LayoutValues& want = GetParam();
    Machine m(Fitted(want.adapter));
    // Whatever an earlier run left in the recorder, the layout starts it afresh.
    static int junk;
    // The recorder's state is global, so each value set here differs from the one expected after
    // SetupLayout; a field it failed to reset would show. The address of junk serves only as
    // something other than null.
    Recording = true;
    NeedClear = true;
    FrameCount = 42;
    Frames[7] = &junk;
    Frames[300] = &junk;
    SetupLayout();

    EXPECT_EQ(GraphDriver, want.driver);
    EXPECT_EQ(GraphMode, want.mode);
    EXPECT_EQ(View.x1, want.view.x1);
    EXPECT_EQ(View.y1, want.view.y1);
    EXPECT_EQ(View.x2, want.view.x2);
    EXPECT_EQ(View.y2, want.view.y2);
    EXPECT_EQ(CounterBox.x1, want.counter_box.x1);
    EXPECT_EQ(CounterBox.y1, want.counter_box.y1);
    EXPECT_EQ(CounterBox.x2, want.counter_box.x2);
    EXPECT_EQ(CounterBox.y2, want.counter_box.y2);
    EXPECT_EQ(CenterX, want.center_x);
    EXPECT_EQ(CenterY, want.center_y);
    EXPECT_DOUBLE_EQ(ScaleX, want.scale_x);
    EXPECT_DOUBLE_EQ(ScaleY, want.scale_y);
    EXPECT_EQ(FrameBytes, want.frame_bytes);
    EXPECT_EQ(DrawColor, 15);
    EXPECT_EQ(EraseColor, 0);
    EXPECT_FALSE(Recording);
    EXPECT_FALSE(NeedClear);
    EXPECT_EQ(FrameCount, 1);
    for (int i = 1; i <= kFrameSlots; ++i) EXPECT_EQ(Frames[i], nullptr) << "slot " << i;
}

constexpr Rect kCgaView{50, 49, 250, 149};
constexpr Rect kCgaCounter{50, 29, 250, 48};
// The last column fits one bit per pixel in rows of whole bytes, plus 6: the 201 by 101 view takes
// 26 bytes a row, and 26 * 101 + 6 = 2632. For hercules, 251 by 201, it is 32 * 201 + 6 = 6438.
INSTANTIATE_TEST_SUITE_P(
    Adapters, SetupLayoutValues,
    ::testing::Values(
        LayoutValues{"vga", 1, 4, kCgaView, kCgaCounter, 150, 99, 39.6, 19.8, 2632},
        LayoutValues{"ega", 1, 4, kCgaView, kCgaCounter, 150, 99, 39.6, 19.8, 2632},
        LayoutValues{"cga", 1, 4, kCgaView, kCgaCounter, 150, 99, 39.6, 19.8, 2632},
        LayoutValues{
            "hercules", 7, 0, {50, 73, 300, 273}, {50, 53, 250, 72}, 175, 173, 62.28, 51.9, 6438}),
    [](const auto& param_info) { return std::string(param_info.param.adapter); });

struct FirstPicture {
    const char* adapter;
    int width, height;
    Rect view;
    // Centre plus and minus scale, with the fraction dropped: for cga 150 - 39.6 and 150 + 39.6
    // give 110 and 189, and 99 - 19.8 and 99 + 19.8 give 79 and 118.
    Rect figure;             // the rectangle the starting figure projects to
    int turned_x, turned_y;  // where a corner stands after one press of "1"
};

void PrintTo(const FirstPicture& p, std::ostream* os) { *os << p.adapter; }

class FirstPictureOf : public ::testing::TestWithParam<FirstPicture> {};

// Inside the view's frame, the starting figure is the rectangle's outline and nothing else.
TEST_P(FirstPictureOf, IsTheRectangleOutlineInsideTheFrame) {
    const FirstPicture& p = GetParam();
    const auto r = RunProgram("", Fitted(p.adapter));
    ASSERT_EQ(r.screen.width, p.width);
    ASSERT_EQ(r.screen.height, p.height);
    EXPECT_TRUE(OutlineAt(r.screen, p.view.x1, p.view.y1, p.view.x2, p.view.y2));
    EXPECT_TRUE(OutlineAt(r.screen, p.figure.x1, p.figure.y1, p.figure.x2, p.figure.y2));
    // An equal count, together with the outline check above, rules out stray pixels. For cga the
    // figure is 80 by 40, so its outline has 2 * 80 + 2 * 38 = 236 pixels.
    EXPECT_EQ(CountSet(r.screen, p.view.x1 + 1, p.view.y1 + 1, p.view.x2 - 1, p.view.y2 - 1),
              OutlinePixels(p.figure.x1, p.figure.y1, p.figure.x2, p.figure.y2));
    // Nothing of the panel strays into the frame's outside ring either.
    EXPECT_EQ(CountSet(r.screen, p.view.x1 - 1, p.view.y1 - 1, p.view.x2 + 1, p.view.y2 + 1),
              OutlinePixels(p.figure.x1, p.figure.y1, p.figure.x2, p.figure.y2) +
                  OutlinePixels(p.view.x1, p.view.y1, p.view.x2, p.view.y2));
}

// The top-right corner moves left and up: for cga from (189, 79) to (184, 76).
TEST_P(FirstPictureOf, OneTurnMovesTheCorner) {
    const FirstPicture& p = GetParam();
    // CenterX, ScaleX and Path are globals read after the run has ended, so no other run may come
    // between this one and the checks below.
    const auto r = RunProgram("1", Fitted(p.adapter));
    EXPECT_EQ(r.screen.At(p.turned_x, p.turned_y), 1);
    // The projection of the points (1, 1, +-1, +-1) is that pixel.
    EXPECT_EQ(platform::TruncToInt16(CenterX + ScaleX * Path[1][1]), p.turned_x);
    // The scaled y is subtracted because screen rows count downwards.
    EXPECT_EQ(platform::TruncToInt16(CenterY - ScaleY * Path[1][2]), p.turned_y);
    // The old rectangle is erased: its top-right corner is no longer drawn.
    EXPECT_EQ(r.screen.At(p.figure.x2, p.figure.y1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FirstPictureOf,
    ::testing::Values(
        FirstPicture{"cga", 640, 200, {50, 49, 250, 149}, {110, 79, 189, 118}, 184, 76},
        FirstPicture{"hercules", 720, 348, {50, 73, 300, 273}, {112, 121, 237, 224}, 228, 114}),
    [](const auto& param_info) { return std::string(param_info.param.adapter); });

// Gives the index of the first entry whose text after its first space equals the event, or
// trace.size() if there is none. An entry without a space is compared whole, since npos + 1 wraps
// to 0.
std::size_t TraceIndex(const std::vector<std::string>& trace, const std::string& event) {
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const auto space = trace[i].find(' ');
        if (trace[i].substr(space + 1) == event) return i;
    }
    return trace.size();
}

// No adapter, or one with a number we have no driver for: the message, the wait for Enter,
// then initgraph fails and start-up ends on the console with exit code 1.
TEST(FailedStart, UnknownAdapterShowsTheMessageWaitsThenReportsTheGraphicsError) {
    for (const char* adapter : {"none", "5", "2", "0"}) {
        SCOPED_TRACE(adapter);
        // The console line "typed" is there for the wait to consume; the "1" and Escape are keys,
        // which a failed start never gets to act on.
        const auto r =
            RunProgram("1<Esc>", Fitted(adapter, platform::kDefaultPoolBytes, "typed\n"));
        EXPECT_EQ(r.exit_code, 1);
        ASSERT_EQ(r.console.size(), 2u);
        EXPECT_EQ(r.console[0], "Don't recognize graphics hardware.");
        EXPECT_TRUE(r.console[1].starts_with("Graphics error: ")) << r.console[1];
        EXPECT_GT(r.console[1].size(), std::string("Graphics error: ").size());
        const std::size_t message = TraceIndex(r.trace, "console \"" + r.console[0] + "\"");
        const std::size_t wait = TraceIndex(r.trace, "console read");
        const std::size_t error = TraceIndex(r.trace, "console \"" + r.console[1] + "\"");
        EXPECT_LT(message, wait);
        EXPECT_LT(wait, error);
        // Closes the chain: a missing event has the index trace.size(), so message < wait < error
        // < size holds only if all three were found, in this order.
        EXPECT_LT(error, r.trace.size());
        EXPECT_EQ(r.screen.width, 0) << "nothing is drawn";
    }
}

// With no console text at all, the wait must end at end of input and the graphics error still
// follow.
TEST(FailedStart, EndOfConsoleInputEndsTheWait) {
    const auto r = RunProgram("", Fitted("none", platform::kDefaultPoolBytes, ""));
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_EQ(r.console.size(), 2u);
    EXPECT_EQ(r.console[1], "Graphics error: " + grapherrormsg(NoAdapterFound));
}

TEST(FailedStart, PoolTooSmallForTheDriverIsANotEnoughMemoryError) {
    for (const char* adapter : {"vga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const auto r = RunProgram("1<Esc>", Fitted(adapter, 1000));
        EXPECT_EQ(r.exit_code, 1);
        ASSERT_EQ(r.console.size(), 1u) << "a known adapter gets no recognition message";
        EXPECT_EQ(r.console[0], "Graphics error: " + grapherrormsg(NoMemoryForDriver));
        // The check above compares with grapherrormsg itself and would agree with any wording, so
        // this one makes sure the text really speaks of memory, in either case.
        std::string lower = r.console[0];
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_NE(lower.find("memory"), std::string::npos) << r.console[0];
        EXPECT_EQ(r.screen.width, 0);
    }
}

// Escape ends the key loop, the text mode comes back and the exit code is 0; keys after
// Escape are never read.
TEST(NormalEnd, EscapeRestoresTextModeAndExitsWithZero) {
    for (const char* adapter : {"vga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const auto r = RunProgram("<Esc>1", Fitted(adapter));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.console.empty());
        const std::size_t text_mode = TraceIndex(r.trace, "text mode");
        ASSERT_LT(text_mode, r.trace.size());
        // Strictly the next entry, so nothing may be traced between the return to text mode and
        // the end.
        EXPECT_EQ(TraceIndex(r.trace, "end 0"), text_mode + 1);
        // A "1" that was carried out would have turned the figure, so an unchanged path shows the
        // key had no effect.
        EXPECT_EQ(testing_support::CopyPath(), testing_support::StartingPath())
            << "the key after Escape was carried out";
    }
}

// The exit code is 0 here as well, so only the absence of "text mode" from the trace, seen as an
// index equal to its size, tells this end from one through Escape.
TEST(NormalEnd, ScriptRunningOutEndsWithZeroButNotThroughEscape) {
    const auto r = RunProgram("1");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(TraceIndex(r.trace, "text mode"), r.trace.size());
}

}  // namespace
