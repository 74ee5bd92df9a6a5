// The screen's record of its texts: what each drawing call does to it, the whole program's
// panel, counter and about box as a reader gets them, and what a change announces.
#include "platform/pc/screen_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.hpp"
#include "param_names.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"
#include "platform/picture/screen_reading.hpp"
#include "screen_checks.hpp"
#include "shell/layout.hpp"

namespace {

using platform::Phrases;
using platform::ScreenTexts;
using platform::TextRun;
using testing_support::Fitted;
using testing_support::Machine;
using testing_support::RunProgram;
using Runs = std::vector<TextRun>;

}  // namespace

namespace platform {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in TextRun's own
// namespace. In the unnamed namespace a failed comparison of runs would not pick it up.
void PrintTo(const TextRun& run, std::ostream* os) {
    *os << '"' << run.text << "\" at (" << run.x << ", " << run.y << ")";
}
}  // namespace platform

namespace {

// ---- The record on its own, on a 640 x 200 screen.

struct RecordCase {
    // Becomes part of the test's name through ParamName, so two cases of one suite must not share
    // it: GoogleTest refuses duplicate parameter names.
    const char* name;
    // Runs on an empty record, so a case has to draw whatever it wants covered later.
    std::function<void(ScreenTexts&)> draw;
    // Compared as a vector with runs(), so the order counts too: pieces of an older text come
    // before a text drawn after it.
    Runs left;
};

// The name stands for the whole case, since a std::function has no readable value to print.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// Feeds the record directly and draws no pixels. The last two arguments are the screen size that
// the clipping cases count on. A character's cell is 8 x 8, so character i covers columns x + 8i
// to x + 8i + 7.
void Text(ScreenTexts& t, int x, int y, const char* text, int ink = 1) {
    t.Drawn(x, y, text, static_cast<std::uint8_t>(ink), 640, 200);
}

// The parameterized tests register as Drawing/Record, which is why the plain TEST(Record, ...)
// further down can use the same suite name without this fixture.
class Record : public ::testing::TestWithParam<RecordCase> {};

// Checks the stored runs themselves, not the joined and sorted reading order, so a run cut in two
// shows as two entries, each with its own x.
TEST_P(Record, KeepsWhatStillStands) {
    ScreenTexts texts;
    GetParam().draw(texts);
    EXPECT_EQ(texts.runs(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, Record,
    ::testing::Values(RecordCase{"text",
                                 [](ScreenTexts& texts) { Text(texts, 60, 16, "End Program!"); },
                                 {{"End Program!", 60, 16}}},
                      RecordCase{"a bar over all of it",
                                 [](ScreenTexts& texts) {
                                     // Twelve cells from x = 60 span columns 60 to 155 and rows 16
                                     // to 23, all inside the bar.
                                     Text(texts, 60, 16, "End Program!");
                                     texts.Covered(50, 5, 170, 25);
                                 },
                                 {}},
                      // Cells 3 to 5 ("Pro" of "End Program!" lies at 4..6) meet columns 84..107.
                      RecordCase{"a bar over the middle leaves the two ends",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 60, 16, "End Program!");
                                     // Both corners belong to the bar. Column 91 is the last of
                                     // cell 3 (the blank) and column 108 the first of cell 6 (the
                                     // "o"), so cells 3 to 6 go. What is left on the right starts
                                     // at 60 + 7 * 8 = 116. Row 16, the bar's bottom row, is the
                                     // text's top row, and that one row is enough.
                                     texts.Covered(91, 0, 108, 16);
                                 },
                                 {{"End", 60, 16}, {"gram!", 116, 16}}},
                      RecordCase{"the pieces a bar leaves are taken by later bars",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 60, 16, "End Program!");
                                     texts.Covered(91, 0, 108, 16);
                                     // One pixel each: the lower left corner of the "E" cell, then
                                     // the upper left corner of the "g" cell. Both pieces lose
                                     // their first letter and move 8 to the right, to 68 and 124,
                                     // which shows that a piece is cut like a text drawn whole.
                                     texts.Covered(60, 23, 60, 23);
                                     texts.Covered(116, 16, 116, 16);
                                 },
                                 {{"nd", 68, 16}, {"ram!", 124, 16}}},
                      RecordCase{"a bar one pixel into the first cell takes it",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 60, 16, "End");
                                     // The bar and the run share the single pixel (60, 23), the
                                     // corner of the first cell.
                                     texts.Covered(0, 23, 60, 30);
                                 },
                                 {{"nd", 68, 16}}},
                      RecordCase{"a bar from one pixel before the run into its first cell takes it",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 60, 16, "End");
                                     // The bar starts left of the run, so its offset from the
                                     // run's x is -1. The case guards the rounding of that
                                     // negative offset to a cell.
                                     texts.Covered(59, 16, 62, 23);
                                 },
                                 {{"nd", 68, 16}}},
                      RecordCase{"a bar just beside or below the cells takes nothing",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 60, 16, "End");
                                     // "End" covers columns 60 to 83 and rows 16 to 23. The three
                                     // bars stop at column 59, start at column 84 and start at row
                                     // 24, each one pixel clear of it.
                                     texts.Covered(0, 0, 59, 199);
                                     texts.Covered(84, 0, 639, 199);
                                     texts.Covered(0, 24, 639, 199);
                                 },
                                 {{"End", 60, 16}}},
                      RecordCase{"a piece of blanks alone is dropped",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 60, 180, "  Reset Cube");
                                     // Two leading blanks fill columns 60 to 75 and the "R" starts
                                     // at 76, so the bar takes all the letters and leaves two
                                     // blank cells, which must not stay as a run.
                                     texts.Covered(76, 180, 200, 187);
                                 },
                                 {}},
                      RecordCase{
                          "text over text takes the letters under its lit cells, not under blanks",
                          [](ScreenTexts& texts) {
                              Text(texts, 10, 10, "abcdef");
                              // The lit cells are 2 and 3, columns 26 to 41, so "c" and "d" go and
                              // "ef" starts at 10 + 4 * 8 = 42. The new run keeps its leading
                              // blanks and its x of 10, so it overlaps "ab", which still stands.
                              Text(texts, 10, 10, "  XY");
                          },
                          {{"ab", 10, 10}, {"ef", 42, 10}, {"  XY", 10, 10}}},
                      RecordCase{"text in ink 0 erases and stands for nothing",
                                 [](ScreenTexts& texts) {
                                     Text(texts, 10, 10, "abc");
                                     // Ink 0 is the background. The cell covers rows 14 to 21 and
                                     // meets the text's rows 10 to 17 in part, which is enough to
                                     // take the "b"; no new run is added.
                                     Text(texts, 18, 14, "b", 0);
                                 },
                                 {{"a", 10, 10}, {"c", 26, 10}}},
                      RecordCase{"only the cells that reach the screen",
                                 [](ScreenTexts& texts) {
                                     // "a" covers columns -12 to -5 and is dropped, while "b"
                                     // covers -4 to 3 and stays because part of it shows. The kept
                                     // run may therefore have a negative x.
                                     Text(texts, -12, 0, "abcd");
                                     // "y" covers columns 636 to 643 and is kept for its first
                                     // four; "z" would start at 644, past the edge.
                                     Text(texts, 620, 192, "wxyz");
                                     // Rows 200 to 207 and rows -8 to -1 lie just outside the 200
                                     // rows, so neither text leaves a run.
                                     Text(texts, 0, 200, "below");
                                     Text(texts, 0, -8, "above");
                                 },
                                 {{"bcd", -4, 0}, {"wxy", 620, 192}}},
                      RecordCase{"blanks alone stand for nothing",
                                 [](ScreenTexts& texts) { Text(texts, 0, 0, "   "); },
                                 {}}),
    [](const auto& param) { return testing_support::ParamName(param.param.name); });

// A bar that meets no text and a text of blanks must leave the version alone, so that an equal
// version can be read as unchanged texts. The last bar takes one cell by one pixel. The test asks
// for a different version, not for a larger one.
TEST(Record, ChangesItsVersionOnlyWhenItChanges) {
    ScreenTexts texts;
    Text(texts, 60, 16, "abc");
    const auto drawn = texts.version();
    texts.Covered(0, 100, 639, 199);
    Text(texts, 60, 30, "   ");
    EXPECT_EQ(texts.version(), drawn);
    texts.Covered(60, 16, 60, 16);
    EXPECT_NE(texts.version(), drawn);
}

TEST(Record, ReadsTextsApartByTopThenLeftJoiningTextThatGoesOn) {
    ScreenTexts texts;
    Text(texts, 100, 50, "right");
    Text(texts, 10, 50, "left");
    // The three pieces join because each starts at the column where the one before ends: 10 + 8 *
    // 8 = 74, then 74 + 2 * 8 = 90. "left" and "right" share a row too, but with a gap between
    // them, so they stay apart.
    Text(texts, 10, 20, "Frame # ");
    Text(texts, 74, 20, "12");
    Text(texts, 90, 20, "  (85 left)");
    Text(texts, 200, 51, "lower");
    EXPECT_EQ(texts.InReadingOrder(), (Runs{{"Frame # 12  (85 left)", 10, 20},
                                            {"left", 10, 50},
                                            {"right", 100, 50},
                                            {"lower", 200, 51}}));
    // Phrases also runs blanks together: the joined run has two before the bracket, the phrase
    // one. Expected phrases elsewhere in these tests are written with single blanks for this
    // reason.
    EXPECT_EQ(Phrases(texts),
              (std::vector<std::string>{"Frame # 12 (85 left)", "left", "right", "lower"}));
}

// Texts that stand together read as a block; blocks by their top edge, then left edge.
struct OrderCase {
    const char* name;
    // The cases draw in an order other than the expected one wherever they can tell the two apart,
    // so that returning runs as drawn would fail.
    std::function<void(ScreenTexts&)> draw;
    Runs read;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class Order : public ::testing::TestWithParam<OrderCase> {};

// Checks text and position together, so a joined line must also carry the x and y of its leftmost
// piece.
TEST_P(Order, ReadsEachBlockWhole) {
    ScreenTexts texts;
    GetParam().draw(texts);
    EXPECT_EQ(texts.InReadingOrder(), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, Order,
    ::testing::Values(
        OrderCase{"two columns side by side read column by column",
                  [](ScreenTexts& texts) {
                      // The right column is drawn first in each row. Both columns begin at row 20,
                      // so the left edge decides between them, and the wide gap from column 57 to
                      // 300 keeps them separate blocks.
                      for (int row = 0; row < 3; ++row) {
                          const std::string n = std::to_string(row + 1);
                          Text(texts, 300, 20 + 12 * row, ("right " + n).c_str());
                          Text(texts, 10, 20 + 12 * row, ("left " + n).c_str());
                      }
                  },
                  {{"left 1", 10, 20},
                   {"left 2", 10, 32},
                   {"left 3", 10, 44},
                   {"right 1", 300, 20},
                   {"right 2", 300, 32},
                   {"right 3", 300, 44}}},
        // The about box beside the legend: the column begins higher, so it reads first.
        OrderCase{"a box beside a column that begins higher reads after it",
                  [](ScreenTexts& texts) {
                      // The box's lines have 12 blank rows between them and still form one block.
                      // The column's top is 10 against the box's 17, so it goes first although it
                      // lies further right and was drawn later.
                      Text(texts, 20, 17, "box one");
                      Text(texts, 20, 37, "box two");
                      Text(texts, 20, 57, "box three");
                      Text(texts, 300, 10, "a");
                      Text(texts, 300, 19, "b");
                      Text(texts, 300, 35, "c");
                      Text(texts, 300, 44, "d");
                  },
                  {{"a", 300, 10},
                   {"b", 300, 19},
                   {"c", 300, 35},
                   {"d", 300, 44},
                   {"box one", 20, 17},
                   {"box two", 20, 37},
                   {"box three", 20, 57}}},
        OrderCase{
            "a box over a column reads with it before a text beside them",
            [](ScreenTexts& texts) {
                // The three texts near x = 60 form one block whose top is that of "Esc", row 7.
                // The block therefore comes whole before "beside" at row 10, although two of its
                // lines lie lower than that.
                Text(texts, 60, 16, "End Program!");
                Text(texts, 98, 7, "Esc");
                Text(texts, 60, 31, "Frame # 1");
                Text(texts, 400, 10, "beside");
            },
            {{"Esc", 98, 7}, {"End Program!", 60, 16}, {"Frame # 1", 60, 31}, {"beside", 400, 10}}},
        OrderCase{"near columns in rows read row by row",
                  [](ScreenTexts& texts) {
                      // The integer division gives the digits: 330 / 45 - 6 = 1, 375 / 45 - 6 = 2
                      // and 420 / 45 - 6 = 3. The labels leave 21 blank columns between them (348
                      // to 370), close enough to make one block, so the rows are read across
                      // although the drawing goes column by column.
                      for (const int x : {330, 375, 420}) {
                          Text(texts, x, 52, std::to_string(x / 45 - 6).c_str());
                          Text(texts, x - 5, 61, "x-y");
                      }
                      // Columns 330 to 433 run under all three digits, and the line still belongs
                      // to their block.
                      Text(texts, 330, 75, "Rotation keys");
                  },
                  {{"1", 330, 52},
                   {"2", 375, 52},
                   {"3", 420, 52},
                   {"x-y", 325, 61},
                   {"x-y", 370, 61},
                   {"x-y", 415, 61},
                   {"Rotation keys", 330, 75}}},
        OrderCase{"one line drawn in pieces out of order reads joined",
                  [](ScreenTexts& texts) {
                      // Drawn last piece first, so the joining must depend on position and not on
                      // the order of the calls. "far" is on the same row but well past the end of
                      // the line at column 177, so it stays a phrase of its own.
                      Text(texts, 90, 20, "  (85 left)");
                      Text(texts, 10, 20, "Frame # ");
                      Text(texts, 74, 20, "12");
                      Text(texts, 400, 20, "far");
                  },
                  {{"Frame # 12  (85 left)", 10, 20}, {"far", 400, 20}}}),
    [](const auto& param) { return testing_support::ParamName(param.param.name); });

// ---- Through the graphics calls, on the panel the program drew.

std::vector<std::string> ShownPhrases() { return Phrases(platform::TheMachine().screen.texts); }

// Compares whole phrases, not parts of them: "ion keys" is not found while "Rotation keys" still
// stands, which is what lets a test see a text being cut.
bool Shows(const std::string& phrase) {
    const auto phrases = ShownPhrases();
    return std::find(phrases.begin(), phrases.end(), phrase) != phrases.end();
}

// "Rotation keys" stands at (330, 100) in the CGA mode; the End button is (50, 5)-(170, 25).
TEST(GraphicsCalls, ABarOrAnImagePutTakesTheTextUnderIt) {
    Machine m(Fitted("cga"));
    ASSERT_TRUE(Shows("Rotation keys"));
    setfillstyle(SolidPattern, 0);
    // Columns 330 to 369 are the first five cells, "Rotat", and row 100 is the top row of the
    // text. The cut has to come from the bar's area, since its fill colour is the background's.
    bar3d(330, 95, 369, 100, 0, false);
    EXPECT_FALSE(Shows("Rotation keys"));
    EXPECT_TRUE(Shows("ion keys")) << "the cells right of the bar still stand";

    ASSERT_TRUE(Shows("End Program!"));
    // The block is 200 x 30 like the area copied into it, and put at (0, 0) it covers the whole
    // End button. The image is empty, so the texts go because they are covered, not because
    // something else is drawn there.
    std::vector<std::uint8_t> block(imagesize(0, 0, 199, 29));
    getimage(400, 110, 599, 139, block.data());  // an empty part of the screen
    putimage(0, 0, block.data(), ReplacePixels);
    EXPECT_FALSE(Shows("Esc"));
    EXPECT_FALSE(Shows("End Program!"));
    EXPECT_TRUE(Shows("ion keys")) << "what lies beside the image stands";
}

TEST(GraphicsCalls, LinesAndOutlinesAcrossATextLeaveIt) {
    Machine m(Fitted("cga"));
    const auto before = ShownPhrases();
    const auto version = platform::TheMachine().screen.texts.version();
    // Even in the background colour, a line through the middle of the text (rows 100 to 107) does
    // not count as covering it. The rectangle passes around the text. The version must stay the
    // same as well, or the calls would pass for a change of the texts.
    setcolor(0);
    moveto(320, 104);
    lineto(450, 104);
    rectangle(325, 98, 440, 109);
    EXPECT_EQ(ShownPhrases(), before);
    EXPECT_EQ(platform::TheMachine().screen.texts.version(), version);
}

TEST(GraphicsCalls, ANewModeStartsWithNoText) {
    Machine m(Fitted("cga"));
    // Without text on the screen beforehand, the check after initgraph would prove nothing.
    ASSERT_FALSE(ShownPhrases().empty());
    int driver = CGA, mode = 4;
    initgraph(driver, mode, "C:\\TP");
    EXPECT_TRUE(ShownPhrases().empty());
}

// ---- The whole program.

// Each key's cap is read with its label, the positive row before the other, then the key loop's.
const std::vector<std::string> kPanel = {"Esc",
                                         "End Program!",
                                         "1",
                                         "x-y",
                                         "2",
                                         "x-z",
                                         "3",
                                         "y-z",
                                         "4",
                                         "x-t",
                                         "5",
                                         "y-t",
                                         "6",
                                         "z-t",
                                         "Q",
                                         "y-x",
                                         "W",
                                         "z-x",
                                         "E",
                                         "z-y",
                                         "R",
                                         "t-x",
                                         "T",
                                         "t-y",
                                         "Y",
                                         "t-z",
                                         "Rotation keys",
                                         "Z",
                                         "Reset Cube",
                                         "X",
                                         "Start Record",
                                         "C",
                                         "Play Back",
                                         "V",
                                         "Quenlor"};

// Each call is a complete run of the program from its start, and the phrases are those on the
// screen once the keys have run out. Two calls share no recording or figure, so a test compares
// states by giving a longer string of keys.
std::vector<std::string> Read(const std::string& keys, const std::string& adapter = "cga") {
    return Phrases(RunProgram(keys, Fitted(adapter)).screen.texts);
}

// Written the way Phrases gives it, with one blank before the bracket.
std::string Counter(int frame, int left) {
    return "Frame # " + std::to_string(frame) + " (" + std::to_string(left) + " left)";
}

// Returns all the counters found, so a remnant of an old value that still begins with "Frame #"
// shows up as an extra entry instead of going unnoticed.
std::vector<std::string> CountersIn(const std::vector<std::string>& phrases) {
    std::vector<std::string> counters;
    for (const auto& phrase : phrases)
        if (phrase.starts_with("Frame #")) counters.push_back(phrase);
    return counters;
}

TEST(ProgramTexts, StartsWithThePanelsTextsInReadingOrder) {
    for (const char* adapter : {"cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        EXPECT_EQ(Read("", adapter), kPanel);
        // Six turns redraw the figure in the view, and the list must still equal the panel
        // exactly.
        EXPECT_EQ(Read("123qwe", adapter), kPanel) << "the figure is no text";
    }
}

const std::vector<std::string> kAboutBox = {"Quenlor Graphics", "Software for Mathematics",
                                            "1234 Tesseract Avenue", "Polytope, ZZ 01234",
                                            "Tel. (555) 555-0142"};

// Each standing thing is read whole: the box beside the legend comes after it, line by line.
TEST(ProgramTexts, TheAboutBoxReadsItsLinesTogetherAfterTheLegend) {
    auto expected = kPanel;
    // The box goes in front of "Z", the first entry after the legend's "Rotation keys". The search
    // is for the whole string, so labels such as "z-x" do not match.
    expected.insert(std::find(expected.begin(), expected.end(), "Z"), kAboutBox.begin(),
                    kAboutBox.end());
    for (const char* adapter : {"vga", "cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        EXPECT_EQ(Read("12v", adapter), expected);
    }
}

TEST(ProgramTexts, TheCounterReadsItsNewValueAndNoOldOne) {
    // The run with no keys is made for what it leaves behind: the pool as it is at rest, from
    // which TotalFreeMemory gives the base for the counts below. It has to come before the reading
    // of free_start.
    RunProgram("");
    const std::int32_t free_start = TotalFreeMemory();
    const auto recording = Read("X");
    EXPECT_EQ(CountersIn(recording), std::vector<std::string>{Counter(1, free_start / FrameBytes)});
    EXPECT_EQ(recording[2], Counter(1, free_start / FrameBytes)) << "it reads after the End button";
    // At frame n the memory of n - 1 stored frames is gone, so frame 2 has one FrameBytes less to
    // divide. The division rounds down to whole frames.
    EXPECT_EQ(CountersIn(Read("X12")),
              std::vector<std::string>{Counter(2, (free_start - FrameBytes) / FrameBytes)});
    // Four keys follow the X, and the reset "z" counts as a frame like the turns do: frame 4, with
    // three frames' memory taken.
    EXPECT_EQ(CountersIn(Read("X12z3")),
              std::vector<std::string>{Counter(4, (free_start - 3 * FrameBytes) / FrameBytes)});
}

// Under the End button in the one mode, beside the legend's first rows in the other: either
// way it reads whole, apart from the legend's rows.
TEST(ProgramTexts, TheCounterReadsAfterTheThingAboveOrBesideIt) {
    // The layouts put the counter in different places, so the phrase expected just before it
    // differs by adapter.
    for (const auto& [adapter, after] :
         {std::pair{"cga", "End Program!"}, std::pair{"hercules", "Rotation keys"}}) {
        SCOPED_TRACE(adapter);
        const auto shown = Read("X", adapter);
        const auto counter = std::find_if(shown.begin(), shown.end(),
                                          [](const auto& p) { return p.starts_with("Frame #"); });
        ASSERT_NE(counter, shown.end());
        // Together with the check against end(), this makes the step back to counter - 1 valid.
        ASSERT_NE(counter, shown.begin());
        EXPECT_EQ(*(counter - 1), after);
    }
}

TEST(ProgramTexts, TheButtonsReadTheirCaptionsOfTheMoment) {
    const auto shown = Read("X1");
    auto without_counter = shown;
    // The counter's place and value have their own tests; without it the rest can be compared with
    // the panel entry by entry.
    std::erase_if(without_counter, [](const auto& p) { return p.starts_with("Frame #"); });
    // The same order as at rest: the X's caption of the moment, the C without one.
    auto expected = kPanel;
    *std::find(expected.begin(), expected.end(), "Start Record") = "Stop Record";
    // Removes the caption alone. The "C" stays in the list, so the key's cap is still expected
    // while recording.
    std::erase(expected, "Play Back");
    EXPECT_EQ(without_counter, expected);
    EXPECT_EQ(Read("X1X"), kPanel) << "stopped: the counter gone, the captions back";
    EXPECT_EQ(Read("X12Xc"), kPanel) << "after a play back";
}

TEST(ProgramTexts, TheAboutBoxReadsWhileShownAndIsGoneWhenClosed) {
    const auto open = Read("12v");
    // The box adds five lines, and a panel text lost or cut into two would upset the total.
    EXPECT_EQ(open.size(), kPanel.size() + 5);
    EXPECT_TRUE(
        platform::News(kPanel, open).starts_with("Quenlor Graphics, Software for Mathematics, "))
        << platform::News(kPanel, open);
    // The "q" closes the box. It is also a turn key, but either way no text of the box may remain.
    EXPECT_EQ(Read("12vq"), kPanel);
}

// Too little memory to save the view: the box's lines stay, and the figure drawn over them
// does not take them, until the view is next cleared.
TEST(ProgramTexts, AnAboutBoxNotPutBackStaysUntilTheViewIsCleared) {
    RunProgram("");
    // What the program takes from the default pool by the time it is at rest. Adding FrameBytes +
    // 100 to it gives a pool with that much left free: enough for the view itself, but the case
    // depends on 100 not exceeding kFrameReserve, or the view would be saved after all.
    const std::int32_t driver_and_start = platform::kDefaultPoolBytes - TotalFreeMemory();
    auto setup = Fitted("cga", driver_and_start + FrameBytes + 100);
    // The blank closes the box and the three turns then draw over its place, yet its five lines
    // must still be read.
    const auto kept = Phrases(RunProgram("v 123", setup).screen.texts);
    EXPECT_EQ(kept.size(), kPanel.size() + 5);
    EXPECT_EQ(Phrases(RunProgram("v 123xx c4", setup).screen.texts), kPanel);
}

// ---- What a reader is told.

TEST(Reading, TheLabelNamesThePictureThenItsTexts) {
    // With no texts the label ends without a colon or a trailing separator.
    EXPECT_EQ(platform::ScreenLabel({}), "hypercube, the four-dimensional cube");
    EXPECT_EQ(platform::ScreenLabel({"Esc", "End Program!"}),
              "hypercube, the four-dimensional cube: Esc, End Program!");
}

TEST(Reading, AChangeAnnouncesWhatAppearedOnly) {
    RunProgram("");
    const std::int32_t free_start = TotalFreeMemory();
    const auto start = Read("");
    // Three turns change the picture but no text, so there is nothing to tell.
    EXPECT_EQ(platform::News(start, Read("123")), "");
    EXPECT_EQ(platform::News(start, Read("X")),
              Counter(1, free_start / FrameBytes) + ", Stop Record")
        << "the X redrawn with its button is not news";
    // The old counter has gone and the new one is a different phrase, so the new one alone is
    // news.
    EXPECT_EQ(platform::News(Read("X12"), Read("X123")),
              Counter(3, (free_start - 2 * FrameBytes) / FrameBytes));
    // The counter's disappearance is not reported; the captions that came back are, in reading
    // order.
    EXPECT_EQ(platform::News(Read("X1"), Read("X1X")), "Start Record, Play Back");
    // Phrases are counted, not just looked up: three against two leaves one to announce. A plain
    // membership test would say nothing here.
    EXPECT_EQ(platform::News({"1", "1"}, {"1", "1", "1"}), "1") << "as often as it appeared";
}

// What a key did comes first: its words when the picture changed, a recording's start when
// its counter appears, its stop (at the frame last shown) when the counter goes.
TEST(Reading, AKeysAnnouncementSaysWhatItDidThenWhatAppeared) {
    RunProgram("");
    const std::int32_t free_start = TotalFreeMemory();
    const auto start = Read("");
    struct Case {
        const char* name;
        const char* words;
        // When false, the announcement is empty even though the key has words.
        bool changed;
        std::vector<std::string> before, now;
        std::string said;
    };
    // "record" is never part of an expected text: the counter's appearing or going replaces it
    // with the start or stop wording. The stop takes its frame number from the phrases before the
    // key, since the counter is no longer among those after it.
    const std::vector<Case> cases = {
        {"a turn", "turned x-y", true, start, Read("1"), "turned x-y"},
        {"a key that changed nothing", "turned x-y", false, start, start, ""},
        {"a turn while recording", "turned x-z", true, Read("X1"), Read("X12"),
         "turned x-z, " + Counter(2, (free_start - FrameBytes) / FrameBytes)},
        {"a recording started", "record", true, start, Read("X"),
         "recording started, " + Counter(1, free_start / FrameBytes) + ", Stop Record"},
        {"a recording stopped", "record", true, Read("X12"), Read("X12X"),
         "recording stopped at Frame # 2, Start Record, Play Back"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::KeyAnnouncement(c.words, c.changed, c.before, c.now), c.said) << c.name;
    // One frame takes the singular.
    EXPECT_EQ(platform::PlayBackEnded(1), "play back ended, 1 frame");
    EXPECT_EQ(platform::PlayBackEnded(12), "play back ended, 12 frames");
}

}  // namespace
