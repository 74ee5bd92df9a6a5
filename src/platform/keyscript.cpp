/*
 * Turns a key script into key presses by one table of names, which also supplies the list for help
 * texts, so the two cannot disagree. The parser goes from left to right, taking each character as
 * itself or looking up a bracketed name. The first mistake ends it with a message, and the keys
 * gathered so far are dropped.
 */
#include "platform/keyscript.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {
namespace {

struct NamedKey {
    std::string_view name;
    // Read as found->key; cppcheck does not follow the table's deduced type.
    // cppcheck-suppress unusedStructMember
    KeyPress key;
};

// Keys with a character give it; the others give 0 and their scan code, as the PC does.
constexpr std::array kNamedKeys{
    NamedKey{"Esc", {27, 1}},  NamedKey{"Enter", {13, 28}}, NamedKey{"Tab", {9, 15}},
    NamedKey{"BS", {8, 14}},   NamedKey{"F1", {0, 59}},     NamedKey{"F2", {0, 60}},
    NamedKey{"F3", {0, 61}},   NamedKey{"F4", {0, 62}},     NamedKey{"F5", {0, 63}},
    NamedKey{"F6", {0, 64}},   NamedKey{"F7", {0, 65}},     NamedKey{"F8", {0, 66}},
    NamedKey{"F9", {0, 67}},   NamedKey{"F10", {0, 68}},    NamedKey{"F11", {0, 133}},
    NamedKey{"F12", {0, 134}}, NamedKey{"Up", {0, 72}},     NamedKey{"Down", {0, 80}},
    NamedKey{"Left", {0, 75}}, NamedKey{"Right", {0, 77}},  NamedKey{"Home", {0, 71}},
    NamedKey{"End", {0, 79}},  NamedKey{"PgUp", {0, 73}},   NamedKey{"PgDn", {0, 81}},
    NamedKey{"Ins", {0, 82}},  NamedKey{"Del", {0, 83}},    NamedKey{"lt", {'<', 0}},
};

}  // namespace

std::variant<std::vector<KeyPress>, KeyScriptError> ParseKeyScript(std::string_view script) {
    std::vector<KeyPress> keys;
    // Each key uses up at least one character of the script, so this is room enough.
    keys.reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c != '<') {
            // The byte goes in unchanged with scan code 0. A ">" outside a name is an ordinary
            // key, and a newline gives character 10, not the 13 of <Enter>.
            keys.push_back({static_cast<std::uint8_t>(c), 0});
            continue;
        }
        const std::size_t close = script.find('>', i + 1);
        // Positions are told from 1 and count bytes: a "<" at index 2 is reported as character 3.
        const std::string where = "key script, character " + std::to_string(i + 1);
        if (close == std::string_view::npos)
            return KeyScriptError{where +
                                  R"(: "<" is not closed by ">" (write <lt> for a literal "<"))"};
        const std::string_view name = script.substr(i + 1, close - i - 1);
        if (name.empty()) return KeyScriptError{where + ": empty key name \"<>\""};
        // The match is exact, case included: <Esc> is known, <esc> is not.
        const auto* found = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                         [&](const NamedKey& k) { return k.name == name; });
        if (found == kNamedKeys.end())
            return KeyScriptError{where + ": unknown key name <" + std::string(name) + ">"};
        keys.push_back(found->key);
        // Stops on the ">" so that the loop's own step passes it: in "a<F1>b" i goes from 1 to 4,
        // and the next round reads "b" at 5.
        i = close;
    }
    return keys;
}

std::string KeyScriptNames() {
    std::string out;
    for (const auto& k : kNamedKeys) {
        if (!out.empty()) out += ' ';
        out += '<';
        out += k.name;
        out += '>';
    }
    return out;
}

}  // namespace platform
