// Key scripts: characters, named keys as the PC keyboard gives them, and the errors, each
// naming the place in the script.
#include "platform/keys/keyscript.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "param_names.hpp"
#include "pc_keyboard.hpp"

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

// <name>, built in steps (a concatenation of temporaries confuses a compiler's overlap check).
std::string InBrackets(std::string_view name) {
    std::string out = "<";
    out += name;
    out += '>';
    return out;
}

// The names a script writes for the PC's keys, each with the key's name on the PC keyboard
// (tests/pc_keyboard.hpp); the codes come from there, never from the program's table.
const std::pair<std::string_view, std::string_view> kScriptNames[] = {
    {"Esc", "Escape"}, {"Enter", "Enter"},    {"Tab", "Tab"},        {"BS", "Backspace"},
    {"F1", "F1"},      {"F2", "F2"},          {"F3", "F3"},          {"F4", "F4"},
    {"F5", "F5"},      {"F6", "F6"},          {"F7", "F7"},          {"F8", "F8"},
    {"F9", "F9"},      {"F10", "F10"},        {"F11", "F11"},        {"F12", "F12"},
    {"Up", "ArrowUp"}, {"Down", "ArrowDown"}, {"Left", "ArrowLeft"}, {"Right", "ArrowRight"},
    {"Home", "Home"},  {"End", "End"},        {"PgUp", "PageUp"},    {"PgDn", "PageDown"},
    {"Ins", "Insert"}, {"Del", "Delete"},
};

// What the PC keyboard gives for the key of that name: a control character and its scan code,
// or 0 and the extended code; nullopt when the keyboard has no such key.
std::optional<KeyPress> PcKey(std::string_view pc_name) {
    for (const auto& k : pc_keyboard::ControlKeys())
        if (k.browser == pc_name)
            return KeyPress{static_cast<std::uint8_t>(k.character),
                            static_cast<std::uint8_t>(k.scan)};
    for (const auto& k : pc_keyboard::ExtendedKeys())
        if (k.browser == pc_name) return KeyPress{0, static_cast<std::uint8_t>(k.plain)};
    return std::nullopt;
}

// The program's one table against the PC keyboard: a key left out, added or given another code
// shows here. <lt> is the character "<" as a script types any character.
TEST(KeyScript, TheNamedKeyTableIsThePCs) {
    std::map<std::string, KeyPress> expected;
    for (const auto& [script_name, pc_name] : kScriptNames) {
        const auto key = PcKey(pc_name);
        ASSERT_TRUE(key.has_value()) << pc_name << " is not a PC key";
        expected[std::string(script_name)] = *key;
    }
    expected["lt"] = KeyPress{'<', 0};  // as "<" typed: a character with no scan code
    std::map<std::string, KeyPress> table;
    for (const platform::NamedKey& n : platform::KeyScriptNamedKeys()) {
        EXPECT_TRUE(table.emplace(std::string(n.name), n.key).second) << n.name << " twice";
    }
    for (const auto& [name, key] : expected) {
        const auto found = table.find(name);
        if (found == table.end()) {
            ADD_FAILURE() << "<" << name << "> is missing";
            continue;
        }
        EXPECT_EQ(int(found->second.character), int(key.character)) << "<" << name << ">";
        EXPECT_EQ(int(found->second.scan), int(key.scan)) << "<" << name << ">";
    }
    for (const auto& [name, key] : table)
        EXPECT_TRUE(expected.count(name)) << "<" << name << "> is no PC key the script names";
}

TEST(KeyScript, EveryNamedKey) {
    for (const platform::NamedKey& n : platform::KeyScriptNamedKeys()) {
        const std::string script = InBrackets(n.name);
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
    for (const platform::NamedKey& n : platform::KeyScriptNamedKeys())
        EXPECT_NE(names.find(InBrackets(n.name)), std::string::npos) << n.name;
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

// A held key: <key*count> is the key, a name or one character, pressed count times.
TEST(KeyScript, ARepeatCountPressesTheKeyThatOften) {
    struct Case {
        std::string script;
        std::string same;  // the script written out without counts
    };
    const Case cases[] = {
        {"<1*3>", "111"},
        {"<1*1>", "1"},
        {"x<Right*2>y", "x<Right><Right>y"},
        {"<Esc*2><F9*3>", "<Esc><Esc><F9><F9><F9>"},
        {"<lt*2>", "<lt><lt>"},
        {"<**3>", "***"},
        {"< *2>", "  "},
        {"<<*2>", "<lt><lt>"},
        {"<1*010>", "1111111111"},
        {"<w*2><1*2>w", "ww11w"},
    };
    for (const Case& c : cases) EXPECT_EQ(Keys(c.script), Keys(c.same)) << c.script;

    // The largest count there is, and that many keys in all.
    const std::string most = std::to_string(platform::kMaxScriptKeys);
    const auto held = Keys("<q*" + most + ">");
    ASSERT_EQ(held.size(), platform::kMaxScriptKeys);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](KeyPress k) {
        return k == KeyPress{'q', 0};
    }));
    EXPECT_EQ(Keys("ab<c*" + std::to_string(platform::kMaxScriptKeys - 2) + ">").size(),
              platform::kMaxScriptKeys);
}

std::string LongName() { return InBrackets(std::string(100000, 'a')); }

struct Bad {
    std::string script;
    const char* position;  // "line L, column C", 1-based, columns in characters
    std::string says;      // what the message must name
};

void PrintTo(const Bad& b, std::ostream* os) { *os << '"' << b.script.substr(0, 40) << '"'; }

class KeyScriptErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(KeyScriptErrors, NameThePlaceAndTheFault) {
    const Bad& b = GetParam();
    auto parsed = ParseKeyScript(b.script);
    const auto* error = std::get_if<KeyScriptError>(&parsed);
    ASSERT_NE(error, nullptr) << "\"" << b.script << "\" was accepted";
    EXPECT_NE(error->message.find(b.position), std::string::npos) << error->message;
    EXPECT_NE(error->message.find(b.says), std::string::npos) << error->message;
    // However long the bad name, the message stays a line's worth.
    EXPECT_LT(error->message.size(), 160u) << error->message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyScriptErrors,
    ::testing::Values(
        Bad{"<Foo>", "line 1, column 1:", "<Foo>"}, Bad{"12<F13>3", "line 1, column 3:", "<F13>"},
        Bad{"x<Escape>", "line 1, column 2:", "<Escape>"},
        Bad{"<Esc><PageDown>", "line 1, column 6:", "<PageDown>"},
        Bad{"ab<Esc", "line 1, column 3:", "not closed"},
        Bad{"<", "line 1, column 1:", "not closed"},
        Bad{"1111<", "line 1, column 5:", "not closed"}, Bad{"x<>", "line 1, column 2:", "empty"},
        Bad{"<>", "line 1, column 1:", "empty"}, Bad{"<Esc><>", "line 1, column 6:", "empty"},
        Bad{"<<Esc>", "line 1, column 1:", "<<Esc>"},
        Bad{"11\n22<Foo>", "line 2, column 3:", "<Foo>"},
        Bad{"1\n2\n\xc3\xa9\xc3\xa9<x>", "line 3, column 3:", "<x>"},
        Bad{"<Esc\n>", "line 1, column 1:", "not closed"},
        Bad{"<esc>", "line 1, column 1:", "did you mean <Esc>?"},
        Bad{"a<PGDN>", "line 1, column 2:", "did you mean <PgDn>?"},
        Bad{LongName(), "line 1, column 1:", "<aaaaaaaaaaaaaaaaaaaa...>"},
        // Repeat counts: a whole number from 1, after a name or one character.
        Bad{"1<1*0>", "line 1, column 2:", "repeat count \"0\" is not from 1 to"},
        Bad{"<1*>", "line 1, column 1:", "repeat count \"\" is not a whole number"},
        Bad{"<Up*x>", "line 1, column 1:", "repeat count \"x\" is not a whole number"},
        Bad{"<Up*+3>", "line 1, column 1:", "repeat count \"+3\""},
        Bad{"<Up*-3>", "line 1, column 1:", "repeat count \"-3\" is not from 1 to"},
        Bad{"<Up* 3>", "line 1, column 1:", "repeat count \" 3\""},
        Bad{"<Up*0x10>", "line 1, column 1:", "repeat count \"0x10\""},
        Bad{"<1*" + std::string(100, '9') + ">", "line 1, column 1:", "repeat count \"999"},
        Bad{"<1*8388609>", "line 1, column 1:", "is not from 1 to 8388608"},
        Bad{"<Foo*3>", "line 1, column 1:", "unknown key name <Foo>"},
        Bad{"<esc*3>", "line 1, column 1:", "did you mean <Esc>?"},
        Bad{"<12*3>", "line 1, column 1:", "unknown key name <12>"},
        Bad{"<*3>", "line 1, column 1:", "unknown key name <*3>"},
        Bad{"<1>", "line 1, column 1:", "unknown key name <1>"},
        Bad{"<1*3\n>", "line 1, column 1:", "not closed"},
        // However the keys are given, no more than a long key file holds.
        Bad{"<1*8000000>\n<2*388609>", "line 2, column 1:", "more than 8388608 keys"},
        Bad{"<1*8388608>z", "line 1, column 12:", "more than 8388608 keys"}),
    [](const auto& param_info) {
        return testing_support::ParamName(std::string_view(param_info.param.script).substr(0, 24));
    });

}  // namespace
