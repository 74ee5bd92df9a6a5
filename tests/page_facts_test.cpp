// The page's facts: what its controls are built from, taken from the program's own tables and
// defaults (a changed default reaches the page through them), as JSON a browser reads.
#include "platform/start/page_facts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/host.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/phosphor.hpp"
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

// The facts as the page's script reads them: one JSON document, parsed whole.
nlohmann::json Facts(const std::vector<PadKey>& pad = kPad, int steps = kSteps) {
    const std::string text = platform::PageFacts(pad, steps);
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
    return nlohmann::json::parse(text, nullptr, false);
}

TEST(PageFacts, HoldTheDefaultsAndLimitsThePageOffers) {
    const nlohmann::json facts = Facts();
    EXPECT_EQ(facts["memory"]["min"], 1);
    EXPECT_EQ(facts["memory"]["max"], platform::Pool::kMaxSize);
    EXPECT_EQ(facts["memory"]["default"], platform::kDefaultPoolBytes);
    EXPECT_EQ(facts["playbackFps"], platform::kDefaultPlaybackFps);
    // The default adapter is the one a fresh machine has, as a link writes it out.
    const auto link = platform::PageQueryWithKeys(platform::PageChoices{}, {});
    const std::string adapter = facts["defaultAdapter"];
    EXPECT_EQ(link.rfind("?adapter=" + adapter + "&", 0), 0U) << link;
    EXPECT_EQ(adapter, platform::DefaultAdapterName());
}

TEST(PageFacts, ListEveryPaletteAndEveryCardInOrder) {
    const nlohmann::json facts = Facts();
    ASSERT_EQ(facts["palettes"].size(), platform::kPhosphors.size());
    for (std::size_t i = 0; i < platform::kPhosphors.size(); ++i) {
        const platform::Phosphor& p = platform::kPhosphors[i];
        const std::string colour = facts["palettes"][i]["colour"];
        unsigned r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(colour.c_str(), "#%2x%2x%2x", &r, &g, &b), 3) << colour;
        EXPECT_EQ(facts["palettes"][i]["name"], p.name);
        EXPECT_EQ((std::array{r, g, b}),
                  (std::array<unsigned, 3>{p.colour.r, p.colour.g, p.colour.b}))
            << p.name;
    }
    // Every card is offered by its name and label, in the table's order; "none" fits no card
    // and is no choice.
    std::vector<std::pair<std::string, std::string>> offered, cards;
    for (const auto& card : facts["adapters"]) offered.emplace_back(card["name"], card["label"]);
    for (const platform::AdapterName& a : platform::kAdapters)
        if (a.driver >= 0) cards.emplace_back(a.name, a.label);
    EXPECT_EQ(offered, cards);
}

TEST(PageFacts, GiveThePadAndItsHint) {
    const nlohmann::json facts = Facts();
    ASSERT_EQ(facts["pad"].size(), kPad.size());
    for (std::size_t i = 0; i < kPad.size(); ++i) {
        const nlohmann::json& key = facts["pad"][i];
        EXPECT_EQ(key["key"], kPad[i].script);
        EXPECT_EQ(key["cap"], kPad[i].cap);
        EXPECT_EQ(key["label"], kPad[i].label);
        EXPECT_EQ(key["name"], kPad[i].name);
        EXPECT_EQ(key["repeat"], kPad[i].repeat);
    }
    EXPECT_EQ(facts["hint"], "1 Q turn, Z reset, Esc end");
}

// The step of a rotation key as the program hands it over, and the degrees the guide writes.
TEST(PageFacts, GiveTheStepOfATurnInPressesAndDegrees) {
    for (const int steps : {48, 24, 7}) {
        const nlohmann::json facts = Facts(kPad, steps);
        EXPECT_EQ(facts["turnSteps"], steps);
        EXPECT_NEAR(facts["turnDegrees"].get<double>(), 360.0 / steps, 1e-4) << steps;
    }
}

TEST(PageFacts, EscapeWhatJsonCannotHoldAsItIs) {
    const std::vector<PadKey> pad = {{"\"", "\\", "a\nb\x01", "x", false}};
    const nlohmann::json facts = Facts(pad);
    EXPECT_EQ(facts["pad"][0]["key"], "\"");
    EXPECT_EQ(facts["pad"][0]["cap"], "\\");
    EXPECT_EQ(facts["pad"][0]["label"], "a\nb\x01");
}

}  // namespace
