// The control panel: every worked position in both layouts, the colours the helpers leave
// behind, buttons redrawn over themselves, key caps and centred text.
#include "panel/panel.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/machine.hpp"
#include "screen_checks.hpp"
#include "shell/layout.hpp"

namespace {

using testing_support::BlankScreen;
using testing_support::CountSet;
using testing_support::CurrentScreen;
using testing_support::Fitted;
using testing_support::GlyphPixels;
using testing_support::Machine;
using testing_support::OutlineAt;
using testing_support::OutlinePixels;
using testing_support::SameRegion;
using testing_support::SameScreen;
using testing_support::TextAt;

// Expected place of one key cap. (x1, y1) is the top left and (x2, y2) the bottom right pixel of
// the outline, both part of it, so a cap 40 by 20 apart covers 41 by 21 pixels.
struct Cap {
    const char* key;
    const char* label;
    int x1, y1, x2, y2;
};

// Expected place of one button: its outline corners as in Cap, then the starting points of its two
// texts.
struct Button {
    const char* key;
    const char* caption;
    int x1, y1, x2, y2;
    int key_x, key_y, caption_x, caption_y;
};

struct PanelLayout {
    const char* adapter;
    std::vector<Cap> caps;
    int title_x, title_y;
    std::vector<Button> buttons;
    int right, bottom;  // the panel's farthest pixels
};

// x is the left edge of cap "1". The caps are 41 pixels wide and 45 apart, which leaves 4 blank
// columns between neighbours, so no pixel belongs to two caps and their counts can simply be added
// up.
std::vector<Cap> Caps(int x) {
    // The worked corner tables: the first row from x, the second 10 further right, 45 apart.
    return {{"1", "x-y", x, 50, x + 40, 70},        {"2", "x-z", x + 45, 50, x + 85, 70},
            {"3", "y-z", x + 90, 50, x + 130, 70},  {"4", "x-t", x + 135, 50, x + 175, 70},
            {"5", "y-t", x + 180, 50, x + 220, 70}, {"6", "z-t", x + 225, 50, x + 265, 70},
            {"Q", "y-x", x + 10, 75, x + 50, 95},   {"W", "z-x", x + 55, 75, x + 95, 95},
            {"E", "z-y", x + 100, 75, x + 140, 95}, {"R", "t-x", x + 145, 75, x + 185, 95},
            {"T", "t-y", x + 190, 75, x + 230, 95}, {"Y", "t-z", x + 235, 75, x + 275, 95}};
}

// A caption starts 10 right of and 11 below the corner whatever its length, so its leading spaces
// are part of the layout. The key is centred on x + 60 instead: "Esc" is 24 pixels wide and starts
// at 50 + 60 - 12 = 98, a single letter at 50 + 60 - 4 = 106.
std::vector<Button> Buttons(int lower) {
    // lower: the top of the four buttons under the view.
    return {{"Esc", "End Program!", 50, 5, 170, 25, 98, 7, 60, 16},
            {"Z", "  Reset Cube", 50, lower, 170, lower + 20, 106, lower + 2, 60, lower + 11},
            {"X", "Start Record", 180, lower, 300, lower + 20, 236, lower + 2, 190, lower + 11},
            {"C", "  Play Back  ", 310, lower, 430, lower + 20, 366, lower + 2, 320, lower + 11},
            {"V", "   Quenlor", 440, lower, 560, lower + 20, 496, lower + 2, 450, lower + 11}};
}

// The farthest pixels follow from the two arguments: the "Y" cap ends at 315 + 275 = 590 and the
// lower buttons at 169 + 20 = 189.
const PanelLayout kCga{"cga", Caps(315), 330, 100, Buttons(169), 590, 189};
const PanelLayout kHercules{"hercules", Caps(365), 380, 100, Buttons(293), 640, 313};

// GoogleTest finds this by the argument's type and prints the adapter's name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const PanelLayout& p, std::ostream* os) { *os << p.adapter; }

class PanelAt : public ::testing::TestWithParam<PanelLayout> {};

TEST_P(PanelAt, KeyCapsStandAtTheWorkedCorners) {
    const PanelLayout& p = GetParam();
    // Building the machine already leaves the panel on the screen, so this test draws nothing
    // itself. Tests that need an empty picture call BlankScreen first.
    Machine m(Fitted(p.adapter));
    const auto& s = CurrentScreen();
    for (const Cap& c : p.caps) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(OutlineAt(s, c.x1, c.y1, c.x2, c.y2));
        EXPECT_TRUE(TextAt(s, c.x1 + 15, c.y1 + 2, c.key));
        EXPECT_TRUE(TextAt(s, c.x1 + 10, c.y1 + 11, c.label));
        // The cap holds its outline and its two texts, and nothing else.
        EXPECT_EQ(
            CountSet(s, c.x1, c.y1, c.x2, c.y2),
            OutlinePixels(c.x1, c.y1, c.x2, c.y2) + GlyphPixels(c.key) + GlyphPixels(c.label));
    }
}

TEST_P(PanelAt, TitleAndButtonsStandAtTheWorkedPoints) {
    const PanelLayout& p = GetParam();
    Machine m(Fitted(p.adapter));
    const auto& s = CurrentScreen();
    EXPECT_TRUE(TextAt(s, p.title_x, p.title_y, "Rotation keys"));
    for (const Button& b : p.buttons) {
        SCOPED_TRACE(b.key);
        EXPECT_TRUE(OutlineAt(s, b.x1, b.y1, b.x2, b.y2));
        EXPECT_TRUE(TextAt(s, b.key_x, b.key_y, b.key));
        EXPECT_TRUE(TextAt(s, b.caption_x, b.caption_y, b.caption));
        // The counts add up because the parts never share a pixel: the key's 8 rows start 2 below
        // the top edge, the caption's 11 below, and the longest caption, 13 characters or 104
        // pixels, ends before the right edge.
        EXPECT_EQ(
            CountSet(s, b.x1, b.y1, b.x2, b.y2),
            OutlinePixels(b.x1, b.y1, b.x2, b.y2) + GlyphPixels(b.key) + GlyphPixels(b.caption));
    }
}

// The panel lies wholly on the screen: its outermost pixels are the rightmost cap's right
// edge and the lower buttons' bottom edge, and nothing else is drawn yet.
TEST_P(PanelAt, EveryElementIsInsideTheScreen) {
    const PanelLayout& p = GetParam();
    Machine m(Fitted(p.adapter));
    const auto& s = CurrentScreen();
    ASSERT_LT(p.right, s.width);
    ASSERT_LT(p.bottom, s.height);
    // The minima start beyond the screen and the maxima before it, so the first lit pixel sets all
    // four. On a blank screen they stay there and the checks below fail.
    int min_x = s.width, min_y = s.height, max_x = -1, max_y = -1;
    int total = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (!s.At(x, y)) continue;
            ++total;
            min_x = std::min(min_x, x);
            min_y = std::min(min_y, y);
            max_x = std::max(max_x, x);
            max_y = std::max(max_y, y);
        }
    }
    EXPECT_EQ(min_x, 50);
    EXPECT_EQ(min_y, 5);
    EXPECT_EQ(max_x, p.right);
    EXPECT_EQ(max_y, p.bottom);
    // The extremes alone would miss a stray pixel between the elements; the total catches it.
    int want = GlyphPixels("Rotation keys");
    for (const Cap& c : p.caps)
        want += OutlinePixels(c.x1, c.y1, c.x2, c.y2) + GlyphPixels(c.key) + GlyphPixels(c.label);
    for (const Button& b : p.buttons)
        want += OutlinePixels(b.x1, b.y1, b.x2, b.y2) + GlyphPixels(b.key) + GlyphPixels(b.caption);
    EXPECT_EQ(total, want) << "the panel draws something beyond its caps, title and buttons";
}

TEST_P(PanelAt, LeavesColourOne) {
    Machine m(Fitted(GetParam().adapter));
    BlankScreen();
    setcolor(7);  // whatever the colour before, the last button leaves 1
    DrawControlPanel();
    EXPECT_EQ(getcolor(), 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PanelAt, ::testing::Values(kCga, kHercules),
                         [](const auto& param_info) {
                             // This becomes the end of the test's name, so it must be unique in
                             // the list and hold only letters, digits or '_'.
                             return std::string(param_info.param.adapter);
                         });

// The worked text points of cap "1", as quoted.
TEST(KeyCap, FirstCapTextsAtTheQuotedPoints) {
    // The first CGA cap has its corner at (315, 50): the key stands at 315 + 15 and 50 + 2, the
    // label at 315 + 10 and 50 + 11.
    Machine m(Fitted("cga"));
    EXPECT_TRUE(TextAt(CurrentScreen(), 330, 52, "1"));
    EXPECT_TRUE(TextAt(CurrentScreen(), 325, 61, "x-y"));
}

TEST(KeyCap, CutsKeyToOneCharacterAndLabelToThree) {
    Machine m(Fitted("cga"));
    BlankScreen();
    DrawKeyCap(100, 120, "AB", "abcd");
    const platform::Screen cut = CurrentScreen();
    BlankScreen();
    DrawKeyCap(100, 120, "A", "abc");
    EXPECT_TRUE(SameScreen(cut, CurrentScreen()));
    // The comparison sees the texts: without them the screens differ.
    BlankScreen();
    DrawKeyCap(100, 120, "", "");
    EXPECT_FALSE(SameScreen(cut, CurrentScreen()));
}

TEST(KeyCap, DrawsInTheCurrentColourAndLeavesIt) {
    Machine m(Fitted("cga"));
    BlankScreen();
    // Drawing in 0 on a blank screen lights nothing. A key cap never picks a colour itself, unlike
    // DrawButton, so its caller must set one first.
    setcolor(0);
    DrawKeyCap(100, 120, "A", "abc");
    EXPECT_EQ(getcolor(), 0);
    EXPECT_EQ(CountSet(CurrentScreen(), 0, 0, 639, 199), 0);
}

struct Redraw {
    const char* first;
    const char* second;
};

// Whatever the button showed before, frame and texts included, is gone after the redraw.
TEST(Button, RedrawnOverItselfEqualsOneDrawnOnAnEmptyScreen) {
    Machine m(Fitted("cga"));
    const int x = 180, y = 169;
    // The pairs replace a caption by another, by nothing, and nothing by a caption.
    for (const Redraw& r : {Redraw{"Start Record", " Stop Record"}, Redraw{" Stop Record", ""},
                            Redraw{"", "Start Record"}, Redraw{"  Play Back  ", "   Quenlor"}}) {
        SCOPED_TRACE(std::string(r.first) + " -> " + r.second);
        BlankScreen();
        DrawButton(x, y, "X", r.second);
        const platform::Screen clean = CurrentScreen();
        BlankScreen();
        // "Esc" is wider than "X": it covers 228 to 251, the new key only 236 to 243, so its outer
        // letters would show if the button did not clear its ground.
        DrawButton(x, y, "Esc", r.first);
        DrawButton(x, y, "X", r.second);
        EXPECT_TRUE(SameScreen(clean, CurrentScreen()));
    }
}

TEST(Button, BlanksEverythingUnderIt) {
    Machine m(Fitted("cga"));
    BlankScreen();
    DrawButton(310, 169, "C", "  Play Back  ");
    const platform::Screen clean = CurrentScreen();
    // A screen full of ink under the button's rectangle.
    setfillstyle(SolidPattern, 1);
    // The ink reaches past the button on all four sides and stays there, which is why only the
    // button's own rectangle is compared.
    bar3d(300, 160, 440, 195, 0, false);
    DrawButton(310, 169, "C", "  Play Back  ");
    EXPECT_TRUE(SameRegion(clean, CurrentScreen(), 310, 169, 430, 189));
    EXPECT_EQ(getcolor(), 1);
}

TEST(Button, EmptyCaptionShowsFrameAndKeyOnly) {
    Machine m(Fitted("cga"));
    BlankScreen();
    DrawButton(180, 169, "X", "");
    const auto& s = CurrentScreen();
    EXPECT_TRUE(OutlineAt(s, 180, 169, 300, 189));
    EXPECT_TRUE(TextAt(s, 236, 171, "X"));
    EXPECT_EQ(CountSet(s, 0, 0, 639, 199), OutlinePixels(180, 169, 300, 189) + GlyphPixels("X"));
}

// The key text starts at x + 60 minus half its width, the half rounded down.
TEST(Button, KeyTextCentredWithHalfWidthRoundedDown) {
    Machine m(Fitted("cga"));
    // With the button at x 0 the text's start is the offset itself: "Long key!" is 72 pixels wide,
    // and 60 - 36 gives 24. It also shows that a button, unlike a key cap, does not cut its key.
    for (const auto& [key, at] : std::vector<std::pair<std::string, int>>{
             {"X", 56}, {"Esc", 48}, {"Ab", 52}, {"Long key!", 24}}) {
        BlankScreen();
        DrawButton(0, 100, key, "");
        EXPECT_TRUE(TextAt(CurrentScreen(), at, 102, key)) << key;
    }
}

// These functions take no position: on the Hercules layout they must find the row at 293
// themselves. The blank ones still draw frame and key, only without a caption.
TEST(Button, DrawersUseTheirPositionsAndCaptions) {
    Machine m(Fitted("hercules"));
    struct Drawer {
        void (*draw)();
        const char* key;
        const char* caption;
        int x;
    };
    for (const Drawer& d : {Drawer{DrawStartRecordButton, "X", "Start Record", 180},
                            Drawer{DrawRecordBlank, "X", "", 180},
                            Drawer{DrawPlayBackButton, "C", "  Play Back  ", 310},
                            Drawer{DrawPlayBackBlank, "C", "", 310}}) {
        SCOPED_TRACE(d.caption);
        BlankScreen();
        // Starting from 0 shows that the drawer sets colour 1 itself.
        setcolor(0);
        d.draw();
        EXPECT_EQ(getcolor(), 1);
        const auto& s = CurrentScreen();
        EXPECT_TRUE(OutlineAt(s, d.x, 293, d.x + 120, 313));
        EXPECT_TRUE(TextAt(s, d.x + 56, 295, d.key));
        EXPECT_TRUE(TextAt(s, d.x + 10, 304, d.caption));
        EXPECT_EQ(CountSet(s, 0, 0, 719, 347), OutlinePixels(d.x, 293, d.x + 120, 313) +
                                                   GlyphPixels(d.key) + GlyphPixels(d.caption));
    }
}

TEST(Rectangles, ClearRectBlanksBorderIncludedAndLeavesColourAndFillZero) {
    Machine m(Fitted("cga"));
    // Screen, fill colour and drawing colour all start at 1, so each 0 found afterwards is
    // ClearRect's doing. Whoever draws after it has to set a colour again.
    setfillstyle(SolidPattern, 1);
    bar3d(0, 0, 639, 199, 0, false);
    setcolor(1);
    Rect r;
    SetRect(r, 100, 50, 200, 120);
    ClearRect(r);
    EXPECT_EQ(getcolor(), 0);
    EXPECT_EQ(platform::TheMachine().graph.fill_pattern, SolidPattern);
    EXPECT_EQ(platform::TheMachine().graph.fill_color, 0);
    const auto& s = CurrentScreen();
    EXPECT_EQ(CountSet(s, 100, 50, 200, 120), 0);
    // Only the rectangle: the ring around it keeps its ink.
    EXPECT_EQ(CountSet(s, 99, 49, 201, 121), OutlinePixels(99, 49, 201, 121));
}

TEST(Rectangles, DrawFrameOutlinesInColourOne) {
    Machine m(Fitted("cga"));
    BlankScreen();
    setcolor(0);
    Rect r;
    SetRect(r, 100, 50, 200, 120);
    DrawFrame(r);
    EXPECT_EQ(getcolor(), 1);
    EXPECT_TRUE(OutlineAt(CurrentScreen(), 100, 50, 200, 120));
    EXPECT_EQ(CountSet(CurrentScreen(), 0, 0, 639, 199), OutlinePixels(100, 50, 200, 120));
}

// The corners are neither swapped into order nor clipped to the screen.
TEST(Rectangles, SetRectKeepsTheValuesUnordered) {
    Rect r{};
    SetRect(r, 200, 120, 100, -5);
    EXPECT_EQ(r.x1, 200);
    EXPECT_EQ(r.y1, 120);
    EXPECT_EQ(r.x2, 100);
    EXPECT_EQ(r.y2, -5);
}

TEST(WriteCentered, CentresOnTheView) {
    Machine m(Fitted("cga"));
    BlankScreen();
    // The text is 24 characters, 192 pixels. With View from 50 to 250 it starts at (50 + 250 -
    // 192) / 2 = 54.
    WriteCentered(79, "Software for Mathematics");
    EXPECT_TRUE(TextAt(CurrentScreen(), 54, 79, "Software for Mathematics"));
    EXPECT_EQ(CountSet(CurrentScreen(), 0, 0, 639, 199), GlyphPixels("Software for Mathematics"));
}

struct Wide {
    std::int16_t view_x2;  // with x1 50: View.x1 + View.x2 - width is the difference
    int difference;
    int x;
};

// Texts wider than View.x1 + View.x2: a negative difference, halved toward zero.
TEST(WriteCentered, WideTextsTruncateTowardZero) {
    Machine m(Fitted("cga"));
    const std::string text(38, 'W');  // 304 pixels
    // The odd differences decide the rounding: -1 gives 0 and -3 gives -1, where rounding down
    // would give -1 and -2. The even -4 gives -2 either way.
    for (const Wide& w : {Wide{253, -1, 0}, Wide{251, -3, -1}, Wide{250, -4, -2}}) {
        SCOPED_TRACE(w.difference);
        View.x2 = w.view_x2;
        // Guards the worked numbers, which hold only while View.x1 is 50.
        ASSERT_EQ(View.x1 + View.x2 - 304, w.difference);
        BlankScreen();
        WriteCentered(120, text);
        const platform::Screen centred = CurrentScreen();
        BlankScreen();
        // The expected picture is drawn directly at the worked x, which may lie left of the
        // screen, so the text's first columns can be cut off.
        outtextxy(w.x, 120, text);
        EXPECT_TRUE(SameScreen(centred, CurrentScreen()));
        BlankScreen();
        outtextxy(w.x - 1, 120, text);
        EXPECT_FALSE(SameScreen(centred, CurrentScreen())) << "one pixel further left looks alike";
    }
    // View outlives this test, so its right edge is put back for whatever runs next.
    View.x2 = 250;
}

// Like a key cap, the text takes the colour it finds: in 0 nothing shows, and the colour stays 0.
TEST(WriteCentered, DrawsInTheCurrentColour) {
    Machine m(Fitted("cga"));
    BlankScreen();
    setcolor(0);
    WriteCentered(79, "Software for Mathematics");
    EXPECT_EQ(getcolor(), 0);
    EXPECT_EQ(CountSet(CurrentScreen(), 0, 0, 639, 199), 0);
}

}  // namespace
