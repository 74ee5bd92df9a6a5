// Key scripts: characters, named keys as the PC keyboard gives them, and the errors, each
// naming the place in the script.
#include "platform/keyscript.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using platform::KeyPress;
using platform::KeyScriptError;
using platform::ParseKeyScript;

std::vector<KeyPress> Keys(const std::string& script) {
    auto parsed = ParseKeyScript(script);
    if (const auto* e = std::get_if<KeyScriptError>(&parsed)) {
        ADD_FAILURE() << "\"" << script << "\": " << e->message;
        return {};
    }
    return std::get<std::vector<KeyPress>>(parsed);
}

struct Named {
    const char* name;
    KeyPress key;  // character, or 0 and the PC scan code
};

// Keys with a character give it; the others give 0 and the scan code of a PC keyboard.
const Named kNamed[] = {
    {"Esc", {27, 1}},  {"Enter", {13, 28}}, {"Tab", {9, 15}},  {"BS", {8, 14}},
    {"F1", {0, 59}},   {"F2", {0, 60}},     {"F3", {0, 61}},   {"F4", {0, 62}},
    {"F5", {0, 63}},   {"F6", {0, 64}},     {"F7", {0, 65}},   {"F8", {0, 66}},
    {"F9", {0, 67}},   {"F10", {0, 68}},    {"F11", {0, 133}}, {"F12", {0, 134}},
    {"Up", {0, 72}},   {"Down", {0, 80}},   {"Left", {0, 75}}, {"Right", {0, 77}},
    {"Home", {0, 71}}, {"End", {0, 79}},    {"PgUp", {0, 73}}, {"PgDn", {0, 81}},
    {"Ins", {0, 82}},  {"Del", {0, 83}},    {"lt", {'<', 0}},
};

TEST(KeyScript, EveryNamedKey) {
    for (const Named& n : kNamed) {
        const std::string script = std::string("<") + n.name + ">";
        const auto keys = Keys(script);
        ASSERT_EQ(keys.size(), 1u) << script;
        EXPECT_EQ(keys[0].character, n.key.character) << script;
        if (n.key.character == 0) {
            EXPECT_EQ(keys[0].scan, n.key.scan) << script;
        }
    }
}

TEST(KeyScript, EveryNamedKeyIsListedForTheHelp) {
    const std::string names = platform::KeyScriptNames();
    for (const Named& n : kNamed)
        EXPECT_NE(names.find(std::string("<") + n.name + ">"), std::string::npos) << n.name;
}

TEST(KeyScript, CharactersAsTyped) {
    const std::string typed = "1qQ X zZ~>\t!\x7f\xe9";
    const auto keys = Keys(typed);
    ASSERT_EQ(keys.size(), typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(keys[i].character, static_cast<unsigned char>(typed[i])) << "character " << i;
    EXPECT_TRUE(Keys("").empty());
}

TEST(KeyScript, CharactersAndNamedKeysMixed) {
    const auto keys = Keys("a<Esc>b<lt>c<PgDn><lt><F1>>");
    const std::vector<std::uint8_t> characters{'a', 27, 'b', '<', 'c', 0, '<', 0, '>'};
    ASSERT_EQ(keys.size(), characters.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i].character, characters[i]) << "key " << i;
    EXPECT_EQ(keys[5].scan, 81);
    EXPECT_EQ(keys[7].scan, 59);
}

struct Bad {
    const char* script;
    const char* position;  // "character N", 1-based
    const char* says;      // what the message must name
};

void PrintTo(const Bad& b, std::ostream* os) { *os << '"' << b.script << '"'; }

class KeyScriptErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(KeyScriptErrors, NameThePlaceAndTheFault) {
    const Bad& b = GetParam();
    auto parsed = ParseKeyScript(b.script);
    const auto* error = std::get_if<KeyScriptError>(&parsed);
    ASSERT_NE(error, nullptr) << "\"" << b.script << "\" was accepted";
    EXPECT_NE(error->message.find(b.position), std::string::npos) << error->message;
    EXPECT_NE(error->message.find(b.says), std::string::npos) << error->message;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyScriptErrors,
                         ::testing::Values(Bad{"<Foo>", "character 1:", "<Foo>"},
                                           Bad{"12<F13>3", "character 3:", "<F13>"},
                                           Bad{"x<Escape>", "character 2:", "<Escape>"},
                                           Bad{"<Esc><PageDown>", "character 6:", "<PageDown>"},
                                           Bad{"ab<Esc", "character 3:", "not closed"},
                                           Bad{"<", "character 1:", "not closed"},
                                           Bad{"1111<", "character 5:", "not closed"},
                                           Bad{"x<>", "character 2:", "empty"},
                                           Bad{"<>", "character 1:", "empty"},
                                           Bad{"<Esc><>", "character 6:", "empty"},
                                           Bad{"<<Esc>", "character 1:", "<<Esc>"}));

}  // namespace
