// Keyboard, console, speaker and time services on the booted machine with the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"

namespace {

using testing_support::Machine;
using testing_support::Setup;

// Reads keys until the script is used up; the codes read, and how the run ended.
std::vector<int> ReadAll(Machine& m, int& exit_code) {
    std::vector<int> read;
    exit_code = m.Call([&] {
        // Far more reads than the scripts here hold keys: a run that never ends shows as -1.
        for (int i = 0; i < 100; ++i) read.push_back(ReadKeyChar());
    });
    return read;
}

TEST(Keyboard, ExtendedKeysGiveZeroThenTheirScanCode) {
    Machine m({}, "a<PgDn>b<F1><Up>Z<Del>");
    int code = -1;
    EXPECT_EQ(ReadAll(m, code), (std::vector<int>{'a', 0, 81, 'b', 0, 59, 0, 72, 'Z', 0, 83}));
    EXPECT_EQ(code, 0);
}

TEST(Keyboard, PendingScanCodeComesWithoutWaiting) {
    Machine m({}, "<PgDn>");
    EXPECT_EQ(ReadKeyChar(), 0);
    // No key is queued any more, yet the code is there and waiting.
    EXPECT_EQ(m.host().keys_left(), 0u);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    // If the read waited for a key, the used-up script would end the program here.
    int got = -1;
    EXPECT_EQ(m.Call([&] { got = ReadKeyChar(); }), -1);
    EXPECT_EQ(got, 81);
    // Nothing pending now: the next read waits, and as no key will come, the run ends.
    EXPECT_EQ(m.Call([] { ReadKeyChar(); }), 0);
}

TEST(Keyboard, KeyWaitingReadsNothing) {
    Machine m({}, "xy");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(m.host().keys_left(), 2u);
    EXPECT_EQ(ReadKeyChar(), 'x');
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKeyChar(), 'y');
}

TEST(Keyboard, EndOfKeysEndsTheProgramNormally) {
    {
        Machine m;
        EXPECT_EQ(m.Call([] { ReadKeyChar(); }), 0);
    }
    {
        Machine m;
        EXPECT_EQ(m.Call([] { KeyWaiting(); }), 0);
    }
    {
        // A polling loop, as the about box runs, ends too instead of spinning.
        Machine m({}, "<Esc>");
        EXPECT_EQ(ReadKeyChar(), 27);
        EXPECT_EQ(m.Call([] {
            while (!KeyWaiting()) {
            }
        }),
                  0);
    }
}

TEST(Console, LinesGoToTheConsoleAndReadingNeverHangs) {
    // No input at all: end of input counts as Enter.
    Machine m({.console_input = ""});
    EXPECT_EQ(m.Call([] {
        WriteConsoleLine("Don't recognize graphics hardware.");
        ReadConsoleLine();
        ReadConsoleLine();
    }),
              -1);
    ASSERT_EQ(m.host().console().size(), 1u);
    EXPECT_EQ(m.host().console()[0], "Don't recognize graphics hardware.");
    const auto& trace = m.host().trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "0 console read"), trace.end());
}

TEST(Console, EndProgramEndsWithItsCode) {
    Machine m;
    for (int code : {0, 1, 3, 201}) EXPECT_EQ(m.Call([code] { EndProgram(code); }), code);
}

TEST(Console, PlaceTextCursorInsideTheWindowOnly) {
    Machine m;
    struct Case {
        int column, row;
        int want_column, want_row;  // where the cursor is afterwards
    };
    const Case cases[] = {
        {1, 1, 1, 1},     {80, 25, 80, 25}, {0, 5, 80, 25},   {81, 5, 80, 25}, {10, 0, 80, 25},
        {10, 26, 80, 25}, {40, 12, 40, 12}, {-1, -1, 40, 12}, {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        PlaceTextCursor(c.column, c.row);
        EXPECT_EQ(platform::TheMachine().cursor_column, c.want_column) << c.column << "," << c.row;
        EXPECT_EQ(platform::TheMachine().cursor_row, c.want_row) << c.column << "," << c.row;
    }
}

std::vector<std::string> TraceSince(Machine& m, std::size_t from) {
    const auto& t = m.host().trace();
    return {t.begin() + static_cast<std::ptrdiff_t>(from), t.end()};
}

TEST(SpeakerAndTime, TheBeepIsTracedOnTheVirtualClock) {
    Machine m({}, "12");
    const std::size_t from = m.host().trace().size();
    const auto start = m.host().clock_ms();
    ToneOn(440);
    WaitMilliseconds(300);
    ToneOff();
    EXPECT_EQ(m.host().clock_ms(), start + 300);
    const std::string t0 = std::to_string(start);
    const std::string t1 = std::to_string(start + 300);
    EXPECT_EQ(
        TraceSince(m, from),
        (std::vector<std::string>{t0 + " tone 440 Hz", t0 + " wait 300 ms", t1 + " tone off"}));
    // Keys typed meanwhile stay queued.
    EXPECT_EQ(m.host().keys_left(), 2u);
}

TEST(SpeakerAndTime, WaitsAddUpAndZeroReturnsAtOnce) {
    Machine m;
    const auto start = m.host().clock_ms();
    const std::size_t from = m.host().trace().size();
    WaitMilliseconds(0);
    WaitMilliseconds(-5);
    EXPECT_EQ(m.host().clock_ms(), start);
    EXPECT_TRUE(TraceSince(m, from).empty());
    WaitMilliseconds(1);
    WaitMilliseconds(250);
    WaitMilliseconds(30000);
    EXPECT_EQ(m.host().clock_ms(), start + 30251);
    EXPECT_EQ(TraceSince(m, from).size(), 3u);
}

}  // namespace
