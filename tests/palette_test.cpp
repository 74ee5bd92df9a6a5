// The one palette table: the command line takes exactly its names, names them in its help, and
// the window is given each one's colour.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/pc/phosphor.hpp"
#include "platform/start/make_host.hpp"
#include "platform/start/options.hpp"

namespace {

using platform::Options;
using platform::OptionsExit;

bool SameColour(platform::Rgb a, platform::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::variant<Options, OptionsExit> Parse(std::vector<std::string> args) {
    // The program's name goes in front as argv[0], and before any pointer is taken: a later insert
    // could move the strings and leave argv dangling.
    args.insert(args.begin(), "hypercube");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    // The messages of a refusal are not this test's business.
    std::ostringstream quiet;
    auto* old = std::cerr.rdbuf(quiet.rdbuf());
    auto parsed = platform::ParseOptions(static_cast<int>(argv.size()), argv.data());
    // The old buffer is put back before quiet is destroyed at the return; otherwise std::cerr
    // would go on writing to a buffer that no longer exists.
    std::cerr.rdbuf(old);
    return parsed;
}

// Walks the table itself, so a palette added there is tested here without a new case.
TEST(Palettes, EachNameIsTakenAndTheWindowGetsItsColour) {
    ASSERT_FALSE(platform::kPhosphors.empty());
    for (const auto& palette : platform::kPhosphors) {
        const std::string name(palette.name);
        SCOPED_TRACE(name);
        const auto parsed = Parse({"--palette", name});
        ASSERT_TRUE(std::holds_alternative<Options>(parsed));
        const auto settings = platform::WindowSettingsOf(std::get<Options>(parsed));
        EXPECT_TRUE(SameColour(settings.phosphor, palette.colour));
    }
    // No choice is the first palette's colour.
    const auto plain = Parse({});
    ASSERT_TRUE(std::holds_alternative<Options>(plain));
    const auto settings = platform::WindowSettingsOf(std::get<Options>(plain));
    EXPECT_TRUE(SameColour(settings.phosphor, platform::kPhosphors.front().colour));
}

TEST(Palettes, OtherNamesAreRefusedAndTheHelpNamesEveryPalette) {
    // An unknown colour, an empty name, a capital and a trailing blank: the match must be exact,
    // with no folding of case and no trimming.
    for (const char* name : {"blue", "", "White", "amber "}) {
        SCOPED_TRACE(name);
        const auto parsed = Parse({"--palette", name});
        ASSERT_TRUE(std::holds_alternative<OptionsExit>(parsed));
        EXPECT_EQ(std::get<OptionsExit>(parsed).code, 2);
    }
    EXPECT_EQ(platform::PhosphorNames(), "white, green or amber");
    EXPECT_EQ(platform::PhosphorNames(true), "white (default), green or amber");
    std::ostringstream help;
    // Parse silences std::cerr only, so the help written to std::cout is caught here. Its result
    // is dropped, as just the text counts.
    auto* old = std::cout.rdbuf(help.rdbuf());
    Parse({"--help"});
    std::cout.rdbuf(old);
    EXPECT_NE(help.str().find(platform::PhosphorNames(true)), std::string::npos) << help.str();
}

}  // namespace
