// The key loop: the key table, keys that do nothing, Escape, reset and extended keys.
#include "shell/main_loop.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "panel/panel.hpp"
#include "recorder/recorder.hpp"
#include "screen_checks.hpp"
#include "shell/layout.hpp"

namespace {

using testing_support::BlankScreen;
using testing_support::CopyPath;
using testing_support::CurrentScreen;
using testing_support::Fitted;
using testing_support::Machine;
using testing_support::PathAfter;
using testing_support::RunProgram;
using testing_support::SameScreen;
using testing_support::StartingPath;
using testing_support::Turn;

struct KeyTurn {
    char key;
    Turn turn;
};

// The key table: plane (a, b) and direction of every rotation key.
const std::vector<KeyTurn> kRotationKeys = {
    {'1', {1, 2, +1}}, {'q', {1, 2, -1}}, {'Q', {1, 2, -1}}, {'2', {1, 3, +1}}, {'w', {1, 3, -1}},
    {'W', {1, 3, -1}}, {'3', {2, 3, +1}}, {'e', {2, 3, -1}}, {'E', {2, 3, -1}}, {'4', {1, 4, +1}},
    {'r', {1, 4, -1}}, {'R', {1, 4, -1}}, {'5', {2, 4, +1}}, {'t', {2, 4, -1}}, {'T', {2, 4, -1}},
    {'6', {3, 4, +1}}, {'y', {3, 4, -1}}, {'Y', {3, 4, -1}}};

void PrintTo(const KeyTurn& k, std::ostream* os) {
    *os << "'" << k.key << "' plane " << k.turn.a << "-" << k.turn.b << " dir " << k.turn.dir;
}

class RotationKey : public ::testing::TestWithParam<KeyTurn> {};

TEST_P(RotationKey, TurnsItsPlaneInItsDirection) {
    const KeyTurn& k = GetParam();
    RunProgram(std::string(1, k.key) + "<Esc>");
    const auto after_key = CopyPath();
    EXPECT_EQ(after_key, PathAfter({k.turn}));
    // Two presses build on each other.
    RunProgram(std::string(2, k.key));
    EXPECT_EQ(CopyPath(), PathAfter({k.turn, k.turn}));
}

// The old figure is erased completely and the new one drawn: the screen equals the panel,
// the framed view and the turned figure drawn afresh.
TEST_P(RotationKey, ErasesTheOldFigureAndDrawsTheNew) {
    const KeyTurn& k = GetParam();
    const auto r = RunProgram(std::string("5") + k.key);
    Machine m(Fitted("vga"));
    testing_support::TurnFromStart({{2, 4, +1}, k.turn});
    DrawCube(DrawColor);
    DrawFrame(View);
    EXPECT_TRUE(SameScreen(r.screen, CurrentScreen()));
}

INSTANTIATE_TEST_SUITE_P(
    KeyTable, RotationKey, ::testing::ValuesIn(kRotationKeys), [](const auto& param_info) {
        const char c = param_info.param.key;
        return std::string(c >= 'a' ? "lower_" : c >= 'A' ? "upper_" : "digit_") + c;
    });

TEST(RotationKeys, TheSetHoldsExactlyTheEighteenKeys) {
    RunProgram("");
    std::string in_set;
    for (int c = 0; c < 256; ++c)
        if (RotationKeys.test(static_cast<std::size_t>(c))) in_set += static_cast<char>(c);
    EXPECT_EQ(in_set, "123456EQRTWYeqrtwy");
}

// The plane comes from the table for every key of the set, and a key outside it is a fault of
// the program (run-time error 201), never some plane.
TEST(RotationKeys, TurnOfAnswersTheSetsKeysAndRefusesEveryOther) {
    RunProgram("");
    Machine m;
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const auto key = static_cast<unsigned char>(c);
        const ::RotationKey* row = nullptr;
        const int code = m.Call([&] { row = &TurnOf(key); });
        if (!RotationKeys.test(key)) {
            EXPECT_EQ(code, 201);
            continue;
        }
        ASSERT_EQ(code, -1);
        bool found = false;
        for (const KeyTurn& k : kRotationKeys) {
            if (static_cast<unsigned char>(k.key) != key) continue;
            found = true;
            EXPECT_EQ(row->a, k.turn.a);
            EXPECT_EQ(row->b, k.turn.b);
            EXPECT_EQ(row->dir, k.turn.dir);
        }
        EXPECT_TRUE(found);
    }
}

std::string ScriptFor(int c) { return c == '<' ? "<lt>" : std::string(1, static_cast<char>(c)); }

// Every character the table does not name is read and changes nothing: not the screen, not the
// path, not the recorder.
TEST(OtherCharacters, ChangeNothing) {
    const std::string named = "1qQ2wW3eE4rR5tT6yYxXcCvVzZ\x1b";
    const auto start = RunProgram("");
    for (int c = 0; c < 256; ++c) {
        if (named.find(static_cast<char>(c)) != std::string::npos) continue;
        SCOPED_TRACE(c);
        const auto r = RunProgram(ScriptFor(c) + "1");
        // The key after it still turns the figure from the starting position.
        EXPECT_EQ(CopyPath(), PathAfter({{1, 2, +1}}));
        const auto alone = RunProgram(ScriptFor(c));
        EXPECT_TRUE(SameScreen(alone.screen, start.screen));
        EXPECT_EQ(CopyPath(), StartingPath());
        EXPECT_FALSE(Recording);
        EXPECT_FALSE(NeedClear);
        EXPECT_EQ(FrameCount, 1);
        EXPECT_EQ(alone.playback_frames, 0);
        EXPECT_EQ(r.exit_code, 0);
    }
}

// The characters the program says it acts on, the set the page's keys are held to, are found by
// pressing each: after a recording of two turns, a character then "1" against "1" alone. Those
// that change the screen, the path, the trace or the end are exactly the set.
TEST(KeysActedOn, AreTheCharactersThatChangeARun) {
    const std::string recorded = "X22X";
    const auto without = RunProgram(recorded + "1");
    const auto path_without = CopyPath();
    std::string differ;
    for (int c = 0; c < 256; ++c) {
        const auto with = RunProgram(recorded + ScriptFor(c) + "1");
        if (with.exit_code != without.exit_code || with.trace != without.trace ||
            with.playback_frames != without.playback_frames ||
            !SameScreen(with.screen, without.screen) || !(CopyPath() == path_without))
            differ += static_cast<char>(c);
    }
    std::string acted_on;
    const auto set = KeysActedOn();
    for (int c = 0; c < 256; ++c)
        if (set.test(static_cast<std::size_t>(c))) acted_on += static_cast<char>(c);
    EXPECT_EQ(differ, acted_on);
    EXPECT_EQ(acted_on.size(), 18U + 8U + 1U) << "the rotation keys, z x c v in either case, Esc";
}

TEST(Escape, EndsTheLoopWithExitCodeZero) {
    const auto r = RunProgram("12<Esc>34");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(CopyPath(), PathAfter({{1, 2, +1}, {1, 3, +1}})) << "keys after Escape were read";
    EXPECT_TRUE(SameScreen(r.screen, RunProgram("12").screen)) << "Escape drew something";
}

TEST(ResetKey, GivesBackTheStartingFigureAndPicture) {
    const auto start = RunProgram("");
    for (const char* keys : {"123Z", "qwertyz", "Z", "5555zZ"}) {
        SCOPED_TRACE(keys);
        const auto r = RunProgram(keys);
        EXPECT_EQ(CopyPath(), StartingPath());
        EXPECT_TRUE(SameScreen(r.screen, start.screen));
    }
    // Reset builds on nothing: the key after it turns from the start.
    RunProgram("44z1");
    EXPECT_EQ(CopyPath(), PathAfter({{1, 2, +1}}));
}

struct Extended {
    const char* key;
    const char* acts_as;
};

// An extended key comes as the character 0 and then its code; the 0 does nothing and the code
// acts as the character with that number.
TEST(ExtendedKeys, CodeActsAsItsCharacter) {
    for (const Extended& e :
         {Extended{"<PgDn>", "Q"}, Extended{"<Ins>", "R"}, Extended{"X1<Up>2X<F9>", "X1H2XC"},
          Extended{"X12X<F9>", "X12XC"}, Extended{"<Home>", "G"}, Extended{"<Del>", "S"}}) {
        SCOPED_TRACE(e.key);
        const auto extended = RunProgram(e.key);
        const auto extended_path = CopyPath();
        const auto plain = RunProgram(e.acts_as);
        EXPECT_EQ(extended_path, CopyPath());
        EXPECT_TRUE(SameScreen(extended.screen, plain.screen));
        EXPECT_EQ(extended.playback_frames, plain.playback_frames);
    }
    // F9 is the play-back key: two frames were recorded and shown.
    EXPECT_EQ(RunProgram("X12X<F9>").playback_frames, 2);
}

}  // namespace
