// The about box: its lines, the keys that close it, the view it gives back, and what happens
// when the pool has no room to save the view.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "panel/panel.hpp"
#include "param_names.hpp"
#include "platform/pc/services.hpp"
#include "recorder/recorder.hpp"
#include "screen_checks.hpp"
#include "shell/layout.hpp"

namespace {

using testing_support::CopyPath;
using testing_support::CountSet;
using testing_support::CurrentScreen;
using testing_support::Fitted;
using testing_support::GiveBackHeld;
using testing_support::GlyphPixels;
using testing_support::HoldUntilLargestIs;
using testing_support::Machine;
using testing_support::OutlineAt;
using testing_support::OutlinePixels;
using testing_support::PathAfter;
using testing_support::RunKeyLoop;
using testing_support::RunProgram;
using testing_support::SameOutsideView;
using testing_support::SameScreen;
using testing_support::SameView;
using testing_support::TextAt;

struct BoxLayout {
    const char* adapter;
    int line1_x, line1_y, line2_x, line2_y;
    int lower_y[3];  // lines 3 to 5
};

const BoxLayout kCgaBox{"cga", 86, 59, 54, 79, {99, 119, 139}};
const BoxLayout kHerculesBox{"hercules", 111, 83, 79, 103, {123, 143, 163}};

// The view holds its frame and the five lines, and nothing else.
::testing::AssertionResult BoxShown(const platform::Screen& s, const BoxLayout& b) {
    auto check = [](::testing::AssertionResult r) { return r; };
    if (auto r = check(OutlineAt(s, View.x1, View.y1, View.x2, View.y2)); !r) return r;
    if (auto r = check(TextAt(s, b.line1_x, b.line1_y, "Quenlor Graphics")); !r) return r;
    if (auto r = check(TextAt(s, b.line2_x, b.line2_y, "Software for Mathematics")); !r) return r;
    int want = GlyphPixels("Quenlor Graphics") + GlyphPixels("Software for Mathematics");
    for (int i = 0; i < 3; ++i) {
        const std::string line = AboutLines[i + 2];
        const int x = (View.x1 + View.x2 - 8 * static_cast<int>(line.size())) / 2;
        if (auto r = check(TextAt(s, x, b.lower_y[i], line)); !r) return r;
        want += GlyphPixels(line);
    }
    const int inside = CountSet(s, View.x1 + 1, View.y1 + 1, View.x2 - 1, View.y2 - 1);
    if (inside != want)
        return ::testing::AssertionFailure() << inside << " pixels inside the view, want " << want;
    return ::testing::AssertionSuccess();
}

void PrintTo(const BoxLayout& b, std::ostream* os) { *os << b.adapter; }

class AboutBox : public ::testing::TestWithParam<BoxLayout> {};

TEST_P(AboutBox, ShowsTheFiveLinesAtTheirPlaces) {
    const BoxLayout& b = GetParam();
    const auto before = RunProgram("12", Fitted(b.adapter));
    // The script runs out while the box waits: the run ends there, box on the screen.
    const auto r = RunProgram("12V", Fitted(b.adapter));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(testing_support::TraceCount(r.trace, "text mode"), 0);
    EXPECT_TRUE(BoxShown(r.screen, b));
    EXPECT_TRUE(SameOutsideView(r.screen, before.screen)) << "the box reaches beyond the view";
}

TEST_P(AboutBox, AnyKeyGivesBackTheScreenBitForBit) {
    const BoxLayout& b = GetParam();
    const auto before = RunProgram("12", Fitted(b.adapter));
    for (const char* key : {"a", " ", "1", "<Enter>", "z"}) {
        SCOPED_TRACE(key);
        const auto r = RunProgram(std::string("12V") + key, Fitted(b.adapter));
        EXPECT_TRUE(SameScreen(r.screen, before.screen));
        // The closing key is not carried out: "1" and "z" do not turn or reset.
        EXPECT_EQ(CopyPath(), PathAfter({{1, 2, +1}, {1, 3, +1}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AboutBox, ::testing::Values(kCgaBox, kHerculesBox),
                         [](const auto& param_info) {
                             return std::string(param_info.param.adapter);
                         });

TEST(AboutBox, VWhileOpenClosesItAndDoesNotOpenItAgain) {
    const auto before = RunProgram("12");
    for (const char* keys : {"12VV", "12Vv", "12vV"}) {
        SCOPED_TRACE(keys);
        EXPECT_TRUE(SameScreen(RunProgram(keys).screen, before.screen));
    }
    // A third V opens it again.
    EXPECT_TRUE(BoxShown(RunProgram("12VVV").screen, kCgaBox));
}

TEST(AboutBox, EscapeClosesItAndDoesNotEndTheProgram) {
    const auto before = RunProgram("12");
    const auto closed = RunProgram("12V<Esc>");
    EXPECT_TRUE(SameScreen(closed.screen, before.screen));
    EXPECT_EQ(testing_support::TraceCount(closed.trace, "text mode"), 0);
    RunProgram("12V<Esc>3");
    EXPECT_EQ(CopyPath(), PathAfter({{1, 2, +1}, {1, 3, +1}, {2, 3, +1}}));
}

// Page Down comes as 0 and 81: the 0 closes the box, and 81 then turns as "Q".
TEST(AboutBox, ExtendedKeyClosesWithItsZeroAndItsCodeActs) {
    const auto r = RunProgram("1V<PgDn>");
    EXPECT_EQ(CopyPath(), PathAfter({{1, 2, +1}, {1, 2, -1}}));
    EXPECT_TRUE(SameScreen(r.screen, RunProgram("1Q").screen));
}

TEST(AboutBox, LowerLinesFitTheCgaView) {
    for (int i = 2; i < 5; ++i) {
        const std::size_t length = std::strlen(AboutLines[i]);
        EXPECT_GT(length, 0u) << "line " << i + 1;
        EXPECT_LE(length, 24u) << "line " << i + 1;
    }
}

TEST(AboutBox, WhileRecordingStoresNoFrameAndTheNextCaptureSeesTheRestoredView) {
    const auto before = RunProgram("X1");
    const auto r = RunProgram("X1Va");
    EXPECT_TRUE(SameScreen(r.screen, before.screen)) << "the counter line or view changed";
    EXPECT_TRUE(Recording);
    EXPECT_EQ(FrameCount, 2);
    // Frame 2 is the view as the box gave it back: the figure after "1".
    const auto played = RunProgram("X1Va2XC");
    EXPECT_EQ(FrameCount, 2);
    // The box's own give-back is a putimage too.
    EXPECT_EQ(played.playback_frames, r.playback_frames + 2);
    EXPECT_TRUE(SameView(played.screen, before.screen));
}

class AboutMemory : public ::testing::TestWithParam<testing_support::ReserveCase> {};

// The view is saved only when the largest free block is more than FrameBytes + 100.
TEST_P(AboutMemory, SavesTheViewOnlyAboveTheReserve) {
    const testing_support::ReserveCase& c = GetParam();
    const auto figure = RunProgram("");
    Machine m(Fitted("cga"), "Va");
    auto held = HoldUntilLargestIs(FrameBytes + c.above_frame);
    ASSERT_EQ(LargestFreeBlock(), FrameBytes + c.above_frame);
    const std::int32_t free_before = TotalFreeMemory();
    EXPECT_EQ(RunKeyLoop(m), 0);
    if (c.fits) {
        EXPECT_TRUE(SameScreen(CurrentScreen(), figure.screen));
    } else {
        // Nothing gives the view back: the box stays after its key.
        EXPECT_TRUE(BoxShown(CurrentScreen(), kCgaBox));
        EXPECT_TRUE(SameOutsideView(CurrentScreen(), figure.screen));
    }
    // Whether saved or not, the pool is as it was: no block kept.
    EXPECT_EQ(TotalFreeMemory(), free_before);
    EXPECT_EQ(LargestFreeBlock(), FrameBytes + c.above_frame);
    GiveBackHeld(held);
}

INSTANTIATE_TEST_SUITE_P(Reserve, AboutMemory, ::testing::ValuesIn(testing_support::kReserveCases),
                         testing_support::ReserveCaseName);

// With the view not saved, the text stays: the figure drawn later lies over it, and erasing
// the figure wipes the text's pixels along its lines.
TEST(AboutMemory, UnsavedBoxTextStaysUnderLaterFigures) {
    Machine m(Fitted("cga"), "Va");
    auto held = HoldUntilLargestIs(FrameBytes + 100);
    RunKeyLoop(m);
    ASSERT_TRUE(BoxShown(CurrentScreen(), kCgaBox));
    GiveBackHeld(held);
    DrawCube(EraseColor);
    RotatePlane(1, 2, +1);
    DrawCube(DrawColor);
    const platform::Screen expected = CurrentScreen();

    Machine again(Fitted("cga"), "Va1");
    held = HoldUntilLargestIs(FrameBytes + 100);
    RunKeyLoop(again);
    EXPECT_TRUE(SameScreen(CurrentScreen(), expected));
    // Line 1 lies above the turned figure; line 2 lost the pixels under the old top edge.
    EXPECT_TRUE(TextAt(CurrentScreen(), 86, 59, "Quenlor Graphics"));
    EXPECT_FALSE(TextAt(CurrentScreen(), 54, 79, "Software for Mathematics"));
    GiveBackHeld(held);
}

}  // namespace
