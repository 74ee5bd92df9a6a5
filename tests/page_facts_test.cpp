// The page's facts: what its controls are built from, taken from the program's own tables and
// defaults (a changed default reaches the page through them), as JSON a browser reads.
#include "platform/start/page_facts.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/host.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/palette.hpp"
#include "platform/pc/pool.hpp"
#include "platform/start/machine_choice.hpp"
#include "platform/start/query.hpp"

namespace {

using platform::PadKey;

const std::vector<PadKey> kPad = {
    {"1", "1", "x-y", "turn x-y", true},
    {"q", "Q", "y-x", "turn y-x", true},
    {"z", "Z", "reset", "reset", false},
    {"<Esc>", "Esc", "end", "end", false},
};
constexpr int kSteps = 48;

TEST(PageFacts, HoldTheDefaultsAndLimitsThePageOffers) {
    const std::string facts = platform::PageFacts(kPad, kSteps);
    const std::string memory =
        "\"memory\":{\"min\":1,\"max\":" + std::to_string(platform::Pool::kMaxSize) +
        ",\"default\":" + std::to_string(platform::kDefaultPoolBytes) + "}";
    EXPECT_NE(facts.find(memory), std::string::npos) << facts;
    EXPECT_NE(facts.find("\"playbackFps\":" + std::to_string(platform::kDefaultPlaybackFps)),
              std::string::npos)
        << facts;
    // The default adapter is the one a fresh machine has, as a link writes it out.
    const auto link = platform::PageQueryWithKeys(platform::PageChoices{}, {});
    const std::string adapter(platform::DefaultAdapterName());
    EXPECT_EQ(link.rfind("?adapter=" + adapter + "&", 0), 0U) << link;
    EXPECT_NE(facts.find("\"defaultAdapter\":\"" + adapter + "\""), std::string::npos) << facts;
}

TEST(PageFacts, ListEveryPaletteAndEveryCardInOrder) {
    const std::string facts = platform::PageFacts(kPad, kSteps);
    std::string palettes = "\"palettes\":[";
    for (const platform::Palette& p : platform::kPalettes) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", p.colour.r, p.colour.g, p.colour.b);
        if (palettes.back() != '[') palettes += ',';
        palettes.append("{\"name\":\"").append(p.name).append("\",\"colour\":\"");
        palettes.append(colour).append("\"}");
    }
    EXPECT_NE(facts.find(palettes + "]"), std::string::npos) << facts;
    // Every card is offered by its name and label; "none" fits no card and is no choice.
    for (const platform::AdapterName& a : platform::kAdapters) {
        const std::string entry =
            "{\"name\":\"" + std::string(a.name) + "\",\"label\":\"" + std::string(a.label) + "\"}";
        EXPECT_EQ(facts.find(entry) != std::string::npos, a.driver >= 0) << a.name << " " << facts;
    }
}

TEST(PageFacts, GiveThePadAndItsHint) {
    const std::string facts = platform::PageFacts(kPad, kSteps);
    EXPECT_NE(facts.find("\"pad\":[{\"key\":\"1\",\"cap\":\"1\",\"label\":\"x-y\",\"name\":\"turn "
                         "x-y\",\"repeat\":true},"),
              std::string::npos)
        << facts;
    EXPECT_NE(facts.find("{\"key\":\"<Esc>\",\"cap\":\"Esc\",\"label\":\"end\",\"name\":\"end\","
                         "\"repeat\":false}]"),
              std::string::npos)
        << facts;
    EXPECT_NE(facts.find("\"hint\":\"1 Q turn, Z reset, Esc end\"}"), std::string::npos) << facts;
}

// The step of a rotation key as the program hands it over, and the degrees the guide writes.
TEST(PageFacts, GiveTheStepOfATurnInPressesAndDegrees) {
    const struct {
        int steps;
        const char* fact;
    } cases[] = {
        {48, "\"turnSteps\":48,\"turnDegrees\":7.5,"},
        {24, "\"turnSteps\":24,\"turnDegrees\":15,"},
        {7, "\"turnSteps\":7,\"turnDegrees\":51.4286,"},
    };
    for (const auto& c : cases) {
        const std::string facts = platform::PageFacts(kPad, c.steps);
        EXPECT_NE(facts.find(c.fact), std::string::npos) << c.steps << ": " << facts;
    }
}

TEST(PageFacts, EscapeWhatJsonCannotHoldAsItIs) {
    const std::vector<PadKey> pad = {{"\"", "\\", "a\nb", "x", false}};
    const std::string facts = platform::PageFacts(pad, kSteps);
    EXPECT_NE(facts.find("{\"key\":\"\\\"\",\"cap\":\"\\\\\",\"label\":\"a\\u000ab\""),
              std::string::npos)
        << facts;
}

}  // namespace
