// The frame recorder: its states and every transition between them, the counter line, the
// three ways a recording stops, play back, and the frames' blocks in the pool.
#include "recorder/recorder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "panel/panel.hpp"
#include "param_names.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"
#include "screen_checks.hpp"
#include "shell/layout.hpp"

namespace {

using platform::Screen;
using testing_support::BlankScreen;
using testing_support::CountSet;
using testing_support::CurrentScreen;
using testing_support::Fitted;
using testing_support::GiveBackHeld;
using testing_support::GlyphPixels;
using testing_support::HoldUntilLargestIs;
using testing_support::HoldUntilTotalIs;
using testing_support::Machine;
using testing_support::OutlineAt;
using testing_support::OutlinePixels;
using testing_support::PathAfter;
using testing_support::RunKeyLoop;
using testing_support::RunProgram;
using testing_support::SameScreen;
using testing_support::SameView;
using testing_support::TextAt;
using testing_support::TraceCount;

// The slot invariant: a slot holds a block exactly when it lies within the frames stored.
::testing::AssertionResult SlotsHold(int stored) {
    for (int i = 1; i <= kFrameSlots; ++i) {
        if ((Frames[i] != nullptr) != (i <= stored))
            return ::testing::AssertionFailure()
                   << "slot " << i << (Frames[i] ? " holds a block" : " is empty") << " with "
                   << stored << " frames stored";
    }
    return ::testing::AssertionSuccess();
}

bool CounterBlank(const Screen& s) {
    return CountSet(s, CounterBox.x1, CounterBox.y1, CounterBox.x2, CounterBox.y2) == 0;
}

::testing::AssertionResult CounterReads(const Screen& s, const std::string& text) {
    if (auto r = TextAt(s, CounterBox.x1 + 10, CounterBox.y1 + 2, text); !r) return r;
    const int n = CountSet(s, CounterBox.x1, CounterBox.y1, CounterBox.x2, CounterBox.y2);
    if (n != GlyphPixels(text))
        return ::testing::AssertionFailure() << "the counter strip holds " << n << " pixels, \""
                                             << text << "\" has " << GlyphPixels(text);
    return ::testing::AssertionSuccess();
}

std::string Counter(int frame, int left) {
    return "Frame # " + std::to_string(frame) + "  (" + std::to_string(left) + " left)";
}

// A button shows its frame, its key and exactly this caption.
::testing::AssertionResult ButtonReads(const Screen& s, int x, const char* key,
                                       const std::string& caption) {
    const int y = View.y2 + 20;
    if (auto r = OutlineAt(s, x, y, x + 120, y + 20); !r) return r;
    if (auto r = TextAt(s, x + 56, y + 2, key); !r) return r;
    if (auto r = TextAt(s, x + 10, y + 11, caption); !r) return r;
    if (CountSet(s, x, y, x + 120, y + 20) !=
        OutlinePixels(x, y, x + 120, y + 20) + GlyphPixels(key) + GlyphPixels(caption))
        return ::testing::AssertionFailure()
               << "button " << key << " holds more than \"" << caption << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RecordButtonReads(const Screen& s, const std::string& caption) {
    return ButtonReads(s, View.x1 + 130, "X", caption);
}
::testing::AssertionResult PlayBackButtonReads(const Screen& s, const std::string& caption) {
    return ButtonReads(s, View.x1 + 260, "C", caption);
}

// The pictures the stored frames hold, each put on a blank screen. Needs a live machine: the
// host of a finished RunProgram is gone.
std::vector<Screen> StoredPictures(int count) {
    std::vector<Screen> out;
    for (int i = 1; i <= count; ++i) {
        BlankScreen();
        putimage(View.x1, View.y1, Frames[i], ReplacePixels);
        out.push_back(CurrentScreen());
    }
    return out;
}

// The pool bytes the graphics driver takes from a pool of this adapter.
std::int32_t DriverBytes(const char* adapter) {
    Machine m(Fitted(adapter));
    return platform::TheMachine().pool.size() - TotalFreeMemory();
}

// Snapshots of the screen as the host is shown it: at each putimage of a play back, and at
// the beep's wait (the tone is on then).
struct Watch {
    std::vector<Screen> played;
    std::vector<Screen> at_beep;
    explicit Watch(Machine& m) {
        auto& host = m.host();
        host.on_show = [this, &host](const Screen& s, platform::ShowReason reason, std::int64_t) {
            if (reason == platform::ShowReason::kPlayback) played.push_back(s);
            const auto& trace = host.trace();
            if (reason == platform::ShowReason::kWaiting && !trace.empty() &&
                trace.back().ends_with(" tone 440 Hz"))
                at_beep.push_back(s);
        };
    }
};

// The beep: a 440 Hz tone, a 300 ms wait, the tone off 300 ms later, as many times as asked.
::testing::AssertionResult Beeped(const std::vector<std::string>& trace, int times) {
    int found = 0;
    for (std::size_t i = 0; i + 2 < trace.size(); ++i) {
        if (!trace[i].ends_with(" tone 440 Hz")) continue;
        const long on = std::stol(trace[i]);
        if (!trace[i + 1].ends_with(" wait 300 ms") || std::stol(trace[i + 1]) != on ||
            trace[i + 2] != std::to_string(on + 300) + " tone off")
            return ::testing::AssertionFailure() << "a tone that is not the beep at line " << i;
        ++found;
    }
    if (TraceCount(trace, "tone off") != found)
        return ::testing::AssertionFailure() << "a tone off without its beep";
    if (found != times) return ::testing::AssertionFailure() << found << " beeps, want " << times;
    return ::testing::AssertionSuccess();
}

// ---- Start-up enters Empty.

TEST(EmptyState, AfterStartUp) {
    for (const char* adapter : {"cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const auto r = RunProgram("", Fitted(adapter));
        EXPECT_FALSE(Recording);
        EXPECT_EQ(FrameCount, 1);
        EXPECT_TRUE(SlotsHold(0));
        EXPECT_TRUE(CounterBlank(r.screen));
        EXPECT_TRUE(RecordButtonReads(r.screen, "Start Record"));
        EXPECT_TRUE(PlayBackButtonReads(r.screen, "  Play Back  "));
    }
}

// ---- Empty or Stopped, record key: FreeFrames, then StartRecording.

TEST(RecordKeyWhenNotRecording, StartsWithFrameOneAndTheRecordingScreen) {
    for (const char* adapter : {"cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const auto r = RunProgram("X", Fitted(adapter));
        EXPECT_TRUE(Recording);
        EXPECT_EQ(FrameCount, 1);
        EXPECT_TRUE(SlotsHold(0));
        EXPECT_TRUE(CounterReads(r.screen, Counter(1, TotalFreeMemory() / FrameBytes)));
        EXPECT_TRUE(RecordButtonReads(r.screen, " Stop Record"));
        EXPECT_TRUE(PlayBackButtonReads(r.screen, ""));
        EXPECT_EQ(getcolor(), 1);
    }
}

TEST(RecordKeyWhenNotRecording, GivesBackThePreviousFramesFirst) {
    RunProgram("");
    const std::int32_t start = TotalFreeMemory();
    const auto r = RunProgram("X12Z3XX");
    EXPECT_TRUE(Recording);
    EXPECT_EQ(FrameCount, 1);
    EXPECT_TRUE(SlotsHold(0));
    EXPECT_EQ(TotalFreeMemory(), start);
    EXPECT_TRUE(CounterReads(r.screen, Counter(1, start / FrameBytes)));
}

// ---- Recording, rotation or reset key: one capture of the view as it stood before the key.

TEST(KeyWhileRecording, RotationAndResetEachStoreTheViewBeforeTheKey) {
    Machine m(Fitted("cga"), "X1Z2ab<F1>");
    RunKeyLoop(m);
    const Screen r = CurrentScreen();
    EXPECT_TRUE(Recording);
    EXPECT_EQ(FrameCount, 4) << "only the rotations and the reset store frames";
    EXPECT_TRUE(SlotsHold(3));
    // The counter was last drawn at the third capture.
    const std::int32_t free_now = TotalFreeMemory();
    EXPECT_TRUE(CounterReads(r, Counter(3, (free_now + FrameBytes) / FrameBytes)));
    const auto pictures = StoredPictures(3);
    const char* before[] = {"", "1", "1Z"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameView(pictures[i], RunProgram(before[i]).screen)) << "frame " << i + 1;
}

// The counter shows frame 1 at the start and again at the first capture; after the k-th
// capture it still shows k.
TEST(KeyWhileRecording, CounterShowsTheFrameBeingTaken) {
    RunProgram("");
    const std::int32_t free_start = TotalFreeMemory();
    const int left = free_start / FrameBytes;
    EXPECT_TRUE(CounterReads(RunProgram("X1").screen, Counter(1, left)));
    EXPECT_TRUE(
        CounterReads(RunProgram("X12").screen, Counter(2, (free_start - FrameBytes) / FrameBytes)));
    EXPECT_TRUE(CounterReads(RunProgram("X12z").screen,
                             Counter(3, (free_start - 2 * FrameBytes) / FrameBytes)));
}

TEST(KeyWhileRecording, AboutAndOtherKeysStoreNothing) {
    RunProgram("X1Va?<Ins>");
    EXPECT_TRUE(Recording);
    EXPECT_EQ(FrameCount, 3) << "the Ins key's code is R, a rotation";
    EXPECT_TRUE(SlotsHold(2));
}

// ---- Recording, record key: StopRecording, with the frames taken so far.

TEST(RecordKeyWhileRecording, StopsAndKeepsTheFrames) {
    for (const char* adapter : {"cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const auto r = RunProgram("X12X", Fitted(adapter));
        EXPECT_FALSE(Recording);
        EXPECT_EQ(FrameCount, 2);
        EXPECT_TRUE(SlotsHold(2));
        EXPECT_TRUE(CounterBlank(r.screen));
        EXPECT_TRUE(RecordButtonReads(r.screen, "Start Record"));
        EXPECT_TRUE(PlayBackButtonReads(r.screen, "  Play Back  "));
        EXPECT_EQ(TraceCount(r.trace, "tone off"), 0) << "stopping by the key does not beep";
    }
}

TEST(RecordKeyWhileRecording, TwiceInARowLeavesNoFramesAndPlaysNothing) {
    const auto r = RunProgram("XX");
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 0);
    EXPECT_TRUE(SlotsHold(0));
    const auto played = RunProgram("XXC");
    EXPECT_EQ(played.playback_frames, 0);
    EXPECT_EQ(FrameCount, 0);
    EXPECT_TRUE(NeedClear);
}

// ---- Empty or Stopped, play-back key: record caption blanked, PlayBack, record button back.

TEST(PlayBackKey, ShowsTheFramesInOrderWithTheRecordCaptionBlanked) {
    Machine m(Fitted("cga"), "X12XC");
    Watch watch(m);
    RunKeyLoop(m);
    ASSERT_EQ(watch.played.size(), 2u);
    const auto views = std::vector<Screen>{RunProgram("").screen, RunProgram("1").screen};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(SameView(watch.played[i], views[i]));
        EXPECT_TRUE(RecordButtonReads(watch.played[i], ""));
        EXPECT_TRUE(PlayBackButtonReads(watch.played[i], "  Play Back  "));
    }
}

TEST(PlayBackKey, LeavesTheStateAndTheLastFrameInTheView) {
    const auto stopped = RunProgram("X12X");
    const auto r = RunProgram("X12XC");
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 2);
    EXPECT_TRUE(SlotsHold(2));
    EXPECT_TRUE(NeedClear);
    EXPECT_TRUE(SameView(r.screen, RunProgram("1").screen)) << "the view keeps frame 2";
    EXPECT_TRUE(testing_support::SameOutsideView(r.screen, stopped.screen));
    // Played again, it shows the same frames.
    EXPECT_EQ(RunProgram("X12XCC").playback_frames, 4);
}

TEST(PlayBackKey, FourRotationsEndOnTheViewBeforeTheFourth) {
    const auto r = RunProgram("X1234XC");
    EXPECT_EQ(r.playback_frames, 4);
    EXPECT_TRUE(SameView(r.screen, RunProgram("123").screen));
}

TEST(PlayBackKey, OneFrameRecordingPlaysNothing) {
    const auto r = RunProgram("X1XC");
    EXPECT_EQ(FrameCount, 1);
    EXPECT_TRUE(SlotsHold(1));
    EXPECT_EQ(r.playback_frames, 0);
    EXPECT_TRUE(NeedClear);
}

// Before any recording nothing is shown, yet the next figure drawing blanks and reframes the
// view: a stray pixel in the view goes, where without the play back it stays.
TEST(PlayBackKey, BeforeAnyRecordingShowsNothingButTheNextDrawingClearsTheView) {
    const auto start = RunProgram("");
    const auto played = RunProgram("C");
    EXPECT_EQ(played.playback_frames, 0);
    EXPECT_TRUE(NeedClear);
    EXPECT_TRUE(SameScreen(played.screen, start.screen));

    for (const char* keys : {"C1", "1"}) {
        SCOPED_TRACE(keys);
        Machine m(Fitted("cga"), keys);
        CurrentScreen().Put(60, 60, 1);
        RunKeyLoop(m);
        EXPECT_FALSE(NeedClear);
        EXPECT_EQ(CurrentScreen().At(60, 60), keys[0] == 'C' ? 0 : 1);
        EXPECT_TRUE(OutlineAt(CurrentScreen(), View.x1, View.y1, View.x2, View.y2));
    }
}

// ---- Recording, play-back key: nothing at all.

TEST(PlayBackKeyWhileRecording, DoesNothing) {
    const auto before = RunProgram("X1");
    const auto r = RunProgram("X1C");
    EXPECT_TRUE(SameScreen(r.screen, before.screen));
    EXPECT_EQ(r.playback_frames, 0);
    EXPECT_TRUE(Recording);
    EXPECT_EQ(FrameCount, 2);
    EXPECT_FALSE(NeedClear);
}

// ---- Recording, shortage of memory at a capture: beep, Stopped with the frames taken.

class MemoryTest : public ::testing::TestWithParam<testing_support::ReserveCase> {};

// The capture goes ahead only when the largest free block is more than FrameBytes + 100; on
// either outcome the colour is the one passed in again.
TEST_P(MemoryTest, CapturesOnlyAboveTheReserve) {
    const testing_support::ReserveCase& c = GetParam();
    Machine m(Fitted("cga"));
    FreeFrames();
    StartRecording();
    auto held = HoldUntilLargestIs(FrameBytes + c.above_frame);
    const std::int32_t free_before = TotalFreeMemory();
    CaptureFrame(0);
    EXPECT_EQ(getcolor(), 0);
    EXPECT_EQ(Recording, c.fits);
    EXPECT_EQ(FrameCount, c.fits ? 2 : 0);
    EXPECT_TRUE(SlotsHold(c.fits ? 1 : 0));
    EXPECT_EQ(TotalFreeMemory(), free_before - (c.fits ? FrameBytes : 0));
    EXPECT_TRUE(Beeped(m.host().trace(), c.fits ? 0 : 1));
    GiveBackHeld(held);
}

INSTANTIATE_TEST_SUITE_P(Reserve, MemoryTest, ::testing::ValuesIn(testing_support::kReserveCases),
                         testing_support::ReserveCaseName);

// The failed capture beeps with the counter still up, stops the recording, blanks the counter
// strip, gives the buttons their captions back, blanks and reframes the view; the key is
// still carried out.
TEST(MemoryShortage, StopsBlanksAndReframesAndTheKeyStillTurns) {
    Machine m(Fitted("cga"), "X1");
    Watch watch(m);
    auto held = HoldUntilLargestIs(FrameBytes + 100);
    const std::int32_t left = TotalFreeMemory() / FrameBytes;
    CurrentScreen().Put(60, 60, 1);  // something in the view that is not the figure
    RunKeyLoop(m);
    EXPECT_TRUE(Beeped(m.host().trace(), 1));
    ASSERT_EQ(watch.at_beep.size(), 1u);
    EXPECT_TRUE(CounterReads(watch.at_beep[0], Counter(1, left)));
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 0);
    EXPECT_TRUE(SlotsHold(0));
    const Screen after = CurrentScreen();
    EXPECT_TRUE(CounterBlank(after));
    EXPECT_TRUE(RecordButtonReads(after, "Start Record"));
    EXPECT_TRUE(PlayBackButtonReads(after, "  Play Back  "));
    EXPECT_EQ(testing_support::CopyPath(), PathAfter({{1, 2, +1}}));
    // The view is blank but for its frame and the turned figure.
    Rect view = View;
    ClearRect(view);
    DrawFrame(view);
    DrawCube(DrawColor);
    EXPECT_TRUE(SameView(after, CurrentScreen()));
    EXPECT_EQ(after.At(60, 60), 0);
    GiveBackHeld(held);
}

// A pool that holds three frames above the reserve: the fourth capture finds exactly
// FrameBytes + 100 and fails, though the counter still reads one frame left.
TEST(MemoryShortage, SmallPoolKeepsTheFramesTakenAndPlaysThemBack) {
    RunProgram("");
    const std::int32_t frame = FrameBytes;
    const std::int32_t pool = DriverBytes("cga") + 4 * frame + 100;
    Machine m(Fitted("cga", pool), "X12345C");
    Watch watch(m);
    RunKeyLoop(m);
    EXPECT_TRUE(Beeped(m.host().trace(), 1));
    ASSERT_EQ(watch.at_beep.size(), 1u);
    EXPECT_TRUE(CounterReads(watch.at_beep[0], Counter(4, 1)));
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 3);
    EXPECT_TRUE(SlotsHold(3));
    ASSERT_EQ(watch.played.size(), 3u);
    const char* before[] = {"", "1", "12"};
    const Screen last = CurrentScreen();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            SameView(watch.played[static_cast<std::size_t>(i)], RunProgram(before[i]).screen))
            << "frame " << i + 1;
    EXPECT_TRUE(CounterBlank(last));
    EXPECT_TRUE(RecordButtonReads(last, "Start Record"));
    RunProgram("12345");
    const auto turned = testing_support::CopyPath();
    RunProgram("X12345", Fitted("cga", pool));
    EXPECT_EQ(testing_support::CopyPath(), turned) << "a key was lost to the shortage";
}

// ---- Recording, store full after a key: beep, StopRecording, 299 frames.

constexpr std::int32_t kRoomyPool = 1500000;  // more than a PC has: the store fills first

TEST(FullStore, The299thCaptureEndsTheRecordingWithABeepAfterTheRedraw) {
    {
        Machine m(Fitted("cga", kRoomyPool), std::string("X").append(298, '1'));
        RunKeyLoop(m);
        EXPECT_TRUE(Recording);
        EXPECT_EQ(FrameCount, 299);
        EXPECT_TRUE(Beeped(m.host().trace(), 0));
    }
    Machine m(Fitted("cga", kRoomyPool), std::string("X").append(299, '1'));
    Watch watch(m);
    RunKeyLoop(m);
    EXPECT_TRUE(Beeped(m.host().trace(), 1));
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 299);
    EXPECT_TRUE(SlotsHold(299));
    EXPECT_EQ(Frames[300], nullptr);
    ASSERT_EQ(watch.at_beep.size(), 1u);
    // At the beep the figure is already turned and drawn, and the counter still stands.
    EXPECT_TRUE(SameView(watch.at_beep[0], CurrentScreen()));
    EXPECT_TRUE(TextAt(watch.at_beep[0], CounterBox.x1 + 10, CounterBox.y1 + 2, "Frame # 299  ("));
    EXPECT_TRUE(CounterBlank(CurrentScreen()));
}

TEST(FullStore, NoFurtherCaptureAndPlayBackShows299Frames) {
    const auto r = RunProgram("X" + std::string(305, 'w') + "C", Fitted("cga", kRoomyPool));
    EXPECT_TRUE(Beeped(r.trace, 1));
    EXPECT_EQ(FrameCount, 299);
    EXPECT_TRUE(SlotsHold(299));
    EXPECT_EQ(r.playback_frames, 299);
}

// Any mix of rotations and resets stops at 299 too, also when a reset takes the 299th frame.
TEST(FullStore, ResetsCountLikeRotations) {
    std::string keys = "X";
    for (int i = 0; i < 160; ++i) keys += "3z";
    RunProgram(keys, Fitted("cga", kRoomyPool));
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 299);
    EXPECT_TRUE(SlotsHold(299));

    const auto r = RunProgram("X" + std::string(298, '5') + "z", Fitted("cga", kRoomyPool));
    EXPECT_TRUE(Beeped(r.trace, 1));
    EXPECT_FALSE(Recording);
    EXPECT_EQ(FrameCount, 299);
    EXPECT_TRUE(CounterBlank(r.screen));
    EXPECT_EQ(testing_support::CopyPath(), testing_support::StartingPath());
}

// ---- Frames in the pool: each block given back exactly once.

TEST(FrameBlocks, RepeatedRecordingsGiveEveryBlockBack) {
    Machine m(Fitted("cga"));
    const std::int32_t start = TotalFreeMemory();
    for (const int frames : {3, 0, 7, 1, 2, 12}) {
        SCOPED_TRACE(frames);
        FreeFrames();
        EXPECT_EQ(TotalFreeMemory(), start);
        EXPECT_EQ(platform::TheMachine().pool.free_ranges().size(), 1u);
        StartRecording();
        for (int k = 0; k < frames; ++k) DrawCube(EraseColor);
        StopRecording();
        EXPECT_EQ(FrameCount, frames);
        EXPECT_TRUE(SlotsHold(frames));
        EXPECT_EQ(TotalFreeMemory(), start - frames * FrameBytes);
    }
    FreeFrames();
    EXPECT_EQ(TotalFreeMemory(), start);
    EXPECT_TRUE(SlotsHold(0));
    EXPECT_EQ(FrameCount, 1);
}

// A block given back twice would end the run with a run-time error.
TEST(FrameBlocks, WholeRunsOfRecordingsEndCleanly) {
    RunProgram("");
    const std::int32_t start = TotalFreeMemory();
    Machine m(Fitted("cga"), "X123XX1XXZZZZXCX12X1X34");
    EXPECT_EQ(RunKeyLoop(m), 0);
    EXPECT_TRUE(m.host().console().empty());
    EXPECT_TRUE(Recording);
    FreeFrames();
    EXPECT_EQ(TotalFreeMemory(), start);
}

// ---- The counter line.

struct CounterCase {
    const char* adapter;
    std::int16_t frame;
    int left;
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.adapter << ", frame " << c.frame << ", " << c.left << " left";
}

class CounterLine : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterLine, ReadsTheFrameAndFramesLeftAtItsPlace) {
    const CounterCase& c = GetParam();
    Machine m(Fitted(c.adapter));
    auto held = HoldUntilTotalIs(c.left * FrameBytes + FrameBytes - 1);
    ASSERT_EQ(TotalFreeMemory(), c.left * FrameBytes + FrameBytes - 1) << "the pool is too small";
    setfillstyle(SolidPattern, 1);
    bar3d(CounterBox.x1, CounterBox.y1, CounterBox.x2, CounterBox.y2, 0, false);  // old ink
    FrameCount = c.frame;
    setcolor(0);
    ShowFrameCounter();
    EXPECT_EQ(getcolor(), 1);
    const std::string text = Counter(c.frame, c.left);
    EXPECT_TRUE(CounterReads(CurrentScreen(), text));
    EXPECT_EQ(getx(), CounterBox.x1 + 10 + 8 * static_cast<int>(text.size()));
    EXPECT_EQ(gety(), CounterBox.y1 + 2);
    GiveBackHeld(held);
}

INSTANTIATE_TEST_SUITE_P(Texts, CounterLine,
                         ::testing::Values(CounterCase{"cga", 12, 85},
                                           CounterCase{"hercules", 12, 75},
                                           CounterCase{"cga", 1, 0}, CounterCase{"cga", 299, 7},
                                           CounterCase{"hercules", 100, 80}),
                         [](const auto& param_info) {
                             const CounterCase& c = param_info.param;
                             return std::string(c.adapter) + "_frame" + std::to_string(c.frame) +
                                    "_" + std::to_string(c.left) + "_left";
                         });

TEST(CounterLine, ExampleLineAtTheWorkedPlace) {
    Machine m(Fitted("cga"));
    auto held = HoldUntilTotalIs(85 * FrameBytes + 1000);
    FrameCount = 12;
    ShowFrameCounter();
    EXPECT_TRUE(TextAt(CurrentScreen(), 60, 31, "Frame # 12  (85 left)"));
    GiveBackHeld(held);
}

// At a capture the frames left are counted before the frame's own block is taken.
TEST(CounterLine, CaptureCountsTheFrameItTakes) {
    Machine m(Fitted("cga"));
    FreeFrames();
    StartRecording();
    auto held = HoldUntilTotalIs(85 * FrameBytes + 1000);
    FrameCount = 12;
    CaptureFrame(0);
    EXPECT_EQ(FrameCount, 13);
    EXPECT_EQ(TotalFreeMemory(), 84 * FrameBytes + 1000);
    EXPECT_TRUE(CounterReads(CurrentScreen(), "Frame # 12  (85 left)"));
    GiveBackHeld(held);
    GiveBackBlock(Frames[12], static_cast<std::uint16_t>(FrameBytes));
    Frames[12] = nullptr;
}

TEST(CounterLine, BlankedWhenTheRecordingStops) {
    EXPECT_FALSE(CounterBlank(RunProgram("X12").screen));
    EXPECT_TRUE(CounterBlank(RunProgram("X12X").screen));
}

// ---- A recording right after a play back: its first frame is the blank, framed view.

TEST(RecordAfterPlayBack, FirstFrameIsTheBlankFramedView) {
    Machine m(Fitted("cga"), "X12XCX34X");
    RunKeyLoop(m);
    ASSERT_EQ(FrameCount, 2);
    const auto pictures = StoredPictures(2);
    const Screen& first = pictures[0];
    EXPECT_TRUE(OutlineAt(first, View.x1, View.y1, View.x2, View.y2));
    EXPECT_EQ(CountSet(first, 0, 0, first.width - 1, first.height - 1),
              OutlinePixels(View.x1, View.y1, View.x2, View.y2));
    EXPECT_TRUE(SameView(pictures[1], RunProgram("123").screen));
}

}  // namespace
