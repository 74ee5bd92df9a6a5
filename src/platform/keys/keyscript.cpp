/*
 * Turns the text of a key script into the list of key presses it stands for, or into one message
 * that says where the script is wrong. The parser goes through the text once: a plain byte becomes
 * a key at once, while a name in angle brackets is split from its count, looked up in the constant
 * table and added that many times. The first error ends the parse and no keys are returned. The
 * same table serves the parser, its spelling hints and the list of names for help texts, so a new
 * row reaches all three.
 */
#include "platform/keys/keyscript.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/keys/decimal.hpp"

namespace platform {
namespace {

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

// A bad name is shown, but never at any length.
constexpr std::size_t kExcerptBytes = 20;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first: std::equal reads as many bytes from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for a negative char, hence the casts for bytes from 128
               // up.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Excerpt(std::string_view name) {
    if (name.size() <= kExcerptBytes) return std::string(name);
    // name[cut] is the first byte left out. If a two-byte character fills bytes 19 and 20, the cut
    // moves back to 19 and drops it whole.
    std::size_t cut = kExcerptBytes;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "...";
}

// Line and column of a byte, both from 1; columns count characters (UTF-8), not bytes.
std::string Where(std::string_view script, std::size_t at) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        const auto c = static_cast<unsigned char>(script[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "key script, line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::variant<std::vector<KeyPress>, KeyScriptError> ParseKeyScript(std::string_view script) {
    std::vector<KeyPress> keys;
    // Only a first guess: repeat counts can give more keys than the script has bytes.
    keys.reserve(std::min(script.size(), kMaxScriptKeys));
    auto too_many = [&](std::size_t at) {
        return KeyScriptError{Where(script, at) + ": the script gives more than " +
                              std::to_string(kMaxScriptKeys) + " keys"};
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c != '<') {
            // Tested before the push, so the list never grows past the limit.
            if (keys.size() == kMaxScriptKeys) return too_many(i);
            // One key a byte, with scan code 0; a line break or a lone ">" goes through like any
            // other character.
            keys.push_back({static_cast<std::uint8_t>(c), 0});
            continue;
        }
        // A name ends on its line.
        const std::size_t close = script.find_first_of(">\n", i + 1);
        // The npos test must come first, since script[close] is read only when something was
        // found.
        if (close == std::string_view::npos || script[close] != '>')
            return KeyScriptError{Where(script, i) +
                                  R"(: "<" is not closed by ">" (write <lt> for a literal "<"))"};
        const std::string_view inside = script.substr(i + 1, close - i - 1);
        if (inside.empty()) return KeyScriptError{Where(script, i) + ": empty key name \"<>\""};
        // <key*count>: the last "*" starts the count, so <**3> is three "*".
        std::string_view name = inside;
        std::size_t count = 1;
        // A star in first place is no count mark, so <*> keeps its star as the name and is refused
        // below as unknown.
        const std::size_t star = inside.rfind('*');
        if (star != std::string_view::npos && star > 0) {
            name = inside.substr(0, star);
            const std::string_view digits = inside.substr(star + 1);
            const auto parsed = ParseDecimal(digits, 1, static_cast<long long>(kMaxScriptKeys));
            if (const auto* error = std::get_if<DecimalError>(&parsed)) {
                return KeyScriptError{
                    Where(script, i) + ": repeat count \"" + Excerpt(digits) + "\" " +
                    (*error == DecimalError::kOutOfRange ? "is not " : "is not a whole number ") +
                    "from 1 to " + std::to_string(kMaxScriptKeys)};
            }
            // ParseDecimal has held the value to 1 up to the limit, so the cast loses nothing.
            count = static_cast<std::size_t>(std::get<long long>(parsed));
        }
        const auto* found = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                         [&](const NamedKey& k) { return k.name == name; });
        KeyPress key;
        if (found != kNamedKeys.end()) {
            // The match is exact in case; <lt*3> gives three "<" this way.
            key = found->key;
        } else if (name.size() == 1 && name.size() != inside.size()) {
            // With a count, one character stands for itself.
            key = {static_cast<std::uint8_t>(name[0]), 0};
        } else {
            std::string message = Where(script, i) + ": unknown key name <" + Excerpt(name) + ">";
            // A second search only for the hint: <esc> is still an error, but the message offers
            // <Esc>.
            const auto* near =
                std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                             [&](const NamedKey& k) { return SameIgnoringCase(k.name, name); });
            if (near != kNamedKeys.end())
                message += "; did you mean <" + std::string(near->name) + ">?";
            return KeyScriptError{message};
        }
        // Written as a subtraction, which cannot wrap because the list never exceeds the limit,
        // and done before any key of this name is added.
        if (count > kMaxScriptKeys - keys.size()) return too_many(i);
        keys.insert(keys.end(), count, key);
        // The loop's own step then moves past the ">".
        i = close;
    }
    return keys;
}

std::span<const NamedKey> KeyScriptNamedKeys() { return kNamedKeys; }

// Names come in table order with one blank between them, starting "<Esc> <Enter> <Tab>".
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
