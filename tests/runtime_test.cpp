// Run-time checks: a failed check ends the program at once with its error number as exit
// code and the console line "Runtime error NNN at PLACE.", the display left as it was.
#include "platform/pc/runtime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "harness.hpp"
#include "platform/pc/machine.hpp"

namespace {

using platform::CheckedArray;
using platform::Div;
using platform::Narrow;
using platform::TruncToInt16;
using testing_support::Machine;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// "file.cpp:123." : a file name, a colon, a line number and the closing full stop.
bool IsPlace(const std::string& place) {
    // The last colon is the one before the line number. The length test asks for at least one
    // digit and the full stop after it: "a.cpp:7." has its colon at 5 and is exactly 8 characters
    // long.
    const std::size_t colon = place.rfind(':');
    if (colon == std::string::npos || colon == 0 || place.size() < colon + 3) return false;
    if (place.back() != '.') return false;
    // The loop stops one short of the end, where the full stop has already been checked.
    for (std::size_t i = colon + 1; i + 1 < place.size(); ++i)
        if (place[i] < '0' || place[i] > '9') return false;
    return place.find(' ') == std::string::npos;
}

// One failing call. The code is expected twice over: as the exit code and as the number in the
// console line.
struct Failing {
    const char* what;
    int code;
    std::function<void()> call;
};

TEST(RuntimeChecks, FailuresEndTheProgramWithTheirNumber) {
    // The last three cases hold this array by reference, so it has to outlive the table.
    CheckedArray<int, 1, 33> path{};
    const Failing cases[] = {
        {"narrow 40000 to int16", 201, [] { (void)Narrow<std::int16_t>(40000); }},
        {"narrow -32769 to int16", 201, [] { (void)Narrow<std::int16_t>(-32769); }},
        {"narrow -1 to uint16", 201, [] { (void)Narrow<std::uint16_t>(-1); }},
        {"narrow 65536 to uint16", 201, [] { (void)Narrow<std::uint16_t>(65536); }},
        {"narrow 2^31 to int32", 201, [] { (void)Narrow<std::int32_t>(std::int64_t{1} << 31); }},
        {"divide by zero", 200, [] { (void)Div(5, 0); }},
        {"divide 0 by zero", 200, [] { (void)Div<std::int32_t>(0, 0); }},
        {"truncate NaN", 207, [] { (void)TruncToInt16(kNaN); }},
        {"truncate infinity", 205, [] { (void)TruncToInt16(kInf); }},
        {"truncate minus infinity", 205, [] { (void)TruncToInt16(-kInf); }},
        {"truncate 32768.0", 201, [] { (void)TruncToInt16(32768.0); }},
        {"truncate -32769.0", 201, [] { (void)TruncToInt16(-32769.0); }},
        {"truncate 1e300", 201, [] { (void)TruncToInt16(1e300); }},
        {"index 0 of 1..33", 201, [&path] { (void)path[0]; }},
        {"index 34 of 1..33", 201, [&path] { (void)path[34]; }},
        {"index -1 of 1..33", 201, [&path] { path[-1] = 7; }},
    };
    for (const Failing& c : cases) {
        // A machine for each case keeps the console to this one failure; with a shared one the
        // count of lines below would grow from case to case.
        Machine m;
        m.screen().Put(3, 4, 1);
        // A copy taken before the call, after a pixel was put by hand, so that the picture
        // compared at the end includes a mark the test made itself.
        const platform::Screen before = m.screen();
        EXPECT_EQ(m.Call(c.call), c.code) << c.what;
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_EQ(m.host().console().size(), 1u) << c.what;
        const std::string& text = m.host().console()[0];
        const std::string head = "Runtime error " + std::to_string(c.code) + " at ";
        // rfind with start 0 can match only at the very beginning, so this is a test for the
        // prefix. Just the form of the place is checked after it; the exact line is the next
        // test's matter.
        ASSERT_EQ(text.rfind(head, 0), 0u) << c.what << ": " << text;
        EXPECT_TRUE(IsPlace(text.substr(head.size()))) << c.what << ": " << text;
        // Graphics are left on, the picture as it was.
        EXPECT_TRUE(platform::TheMachine().graph.active) << c.what;
        EXPECT_EQ(m.screen().bits, before.bits) << c.what;
    }
}

// The place is where the check was made in the program: the caller's file and line.
TEST(RuntimeChecks, ThePlaceIsTheCallersFileAndLine) {
    Machine m;
    int line = 0;
    // Called outside a test macro, which would fold its lines into one.
    int code = m.Call([&] {
        // The failing statement must stay on the line directly below this one, since the expected
        // number is this line plus one.
        line = __LINE__ + 1;
        (void)Narrow<std::uint8_t>(256);
    });
    EXPECT_EQ(code, 201);
    ASSERT_EQ(m.host().console().size(), 1u);
    EXPECT_EQ(m.host().console()[0],
              "Runtime error 201 at runtime_test.cpp:" + std::to_string(line) + ".");
    code = m.Call([&] {
        line = __LINE__ + 1;
        (void)Div<std::int16_t>(1, 0);
    });
    EXPECT_EQ(code, 200);
    // The machine is kept for all three failures, so the newest console line is the last one.
    EXPECT_EQ(m.host().console().back(),
              "Runtime error 200 at runtime_test.cpp:" + std::to_string(line) + ".");
    CheckedArray<int, 1, 33> points{};
    code = m.Call([&] {
        line = __LINE__ + 1;
        (void)points[34];
    });
    EXPECT_EQ(code, 201);
    EXPECT_EQ(m.host().console().back(),
              "Runtime error 201 at runtime_test.cpp:" + std::to_string(line) + ".");
}

TEST(RuntimeChecks, ValuesInRangePass) {
    Machine m;
    // Call gives -1 when the function returns without ending the program, so a check that failed
    // wrongly would show here as 200 or more.
    EXPECT_EQ(m.Call([] {
        EXPECT_EQ(Narrow<std::int16_t>(32767), 32767);
        EXPECT_EQ(Narrow<std::int16_t>(-32768), -32768);
        EXPECT_EQ(Narrow<std::uint16_t>(65535), 65535);
        EXPECT_EQ(Narrow<std::uint8_t>(0u), 0);
        EXPECT_EQ(Div(7, 2), 3);
        EXPECT_EQ(Div(-7, 2), -3);  // toward zero
        EXPECT_EQ(Div(7, -2), -3);
        // The fraction is dropped before the range is checked: 32767.9 becomes 32767 and fits,
        // while 32768.0 in the failing cases does not.
        EXPECT_EQ(TruncToInt16(32767.9), 32767);
        EXPECT_EQ(TruncToInt16(-32768.9), -32768);
        EXPECT_EQ(TruncToInt16(-0.5), 0);
        EXPECT_EQ(TruncToInt16(183.999), 183);
        EXPECT_EQ(TruncToInt16(-183.999), -183);
        // Both ends of the range are written and read back, as an index off by one would fail at 1
        // or at 300.
        CheckedArray<int, 1, 300> slots{};
        slots[1] = 1;
        slots[300] = 300;
        EXPECT_EQ(slots[1] + slots[300], 301);
        EXPECT_EQ(slots.first(), 1);
        EXPECT_EQ(slots.last(), 300);
    }),
              -1);
    EXPECT_TRUE(m.host().console().empty());
}

}  // namespace
