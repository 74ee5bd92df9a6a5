#include "platform/start/query.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/keys/keyscript.hpp"
#include "platform/pc/palette.hpp"
#include "platform/start/machine_choice.hpp"
#include "platform/start/shown.hpp"

namespace platform {
namespace {

constexpr const auto& kChoices = kPageChoices;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// As browsers decode a query: "+" a blank, %XX a byte, a "%" not followed by two hex
// digits kept as it is.
std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

std::string Clean(std::string_view text) { return CleanText(text); }

// The shared checks quote the value they were given; the message shows it cleaned and cut.
std::string Requoted(const std::string& message, const std::string& value) {
    return ForMessage(message, {value});
}

}  // namespace

std::variant<PageChoices, std::string> ParsePageQuery(std::string_view query) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    PageChoices choices;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view part = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (part.empty()) continue;
        const std::size_t equals = std::min(part.find('='), part.size());
        std::string name = Decode(part.substr(0, equals));
        std::string value = Decode(part.substr(std::min(equals + 1, part.size())));
        if (std::find(kChoices.begin(), kChoices.end(), name) == kChoices.end())
            return "unknown choice \"" + Shown(name) +
                   "\" (the page takes adapter, memory, palette and keys)";
        if (std::any_of(choices.given.begin(), choices.given.end(),
                        [&](const auto& g) { return g.first == name; }))
            return name + ": given more than once";
        choices.given.emplace_back(std::move(name), std::move(value));
    }

    for (const auto& [name, value] : choices.given) {
        if (name == "adapter") {
            const auto machine = AdapterByName(value, choices.machine);
            if (!machine) return "adapter: " + Requoted(AdapterRefusal(value), value);
            choices.machine = *machine;
        } else if (name == "memory") {
            const auto size = PoolSizeFromText(value);
            if (const auto* error = std::get_if<std::string>(&size))
                return "memory: " + Requoted(*error, value);
            choices.machine.pool_bytes = std::get<std::int32_t>(size);
        } else if (name == "palette") {
            if (PaletteByName(value) == nullptr)
                return "palette: \"" + Shown(value) + "\" is not one of " + PaletteNames();
            choices.palette = value;
        } else {
            auto parsed = ParseKeyScript(value);
            if (const auto* error = std::get_if<KeyScriptError>(&parsed))
                return "keys: " + Clean(error->message);
            choices.keys = std::get<std::vector<KeyPress>>(std::move(parsed));
        }
    }
    return choices;
}

std::string KeyScriptOf(const std::vector<KeyPress>& keys) {
    const auto named = KeyScriptNamedKeys();
    auto by_key = [&](auto&& matches) -> const NamedKey* {
        const auto found = std::find_if(named.begin(), named.end(),
                                        [&](const NamedKey& n) { return matches(n.key); });
        return found == named.end() ? nullptr : &*found;
    };
    // What one key is in a script, and what stands for it before a repeat count ("" when it
    // cannot be repeated: an extended key without a name is two characters).
    struct Written {
        std::string text;
        std::string held;
    };
    // Built in steps: GCC's overlap check misreads a chain of temporaries.
    auto by_name = [](std::string_view name) {
        Written w{"<", std::string(name)};
        w.text += name;
        w.text += '>';
        return w;
    };
    auto character = [&](std::uint8_t c) -> Written {
        // "<" and the control characters with a name (Esc, Enter, Tab, BS) by their name.
        if (const NamedKey* name =
                c == '<' || c < 32 ? by_key([&](KeyPress k) { return k.character == c; }) : nullptr)
            return by_name(name->name);
        const std::string alone(1, static_cast<char>(c));
        // ">" and a line end would end the brackets.
        return {alone, c == '>' || c == '\n' ? "" : alone};
    };
    auto written = [&](const KeyPress& key) -> Written {
        if (key.character != 0) return character(key.character);
        if (const NamedKey* name = by_key([&](KeyPress k) { return k == key; }))
            return by_name(name->name);
        // The program reads an extended key as the character 0, then its code: the script's
        // own 0 gives a second 0, which is a key that does nothing.
        std::string text(1, '\0');
        if (key.scan != 0) text += character(key.scan).text;
        return {text, ""};
    };
    std::string out;
    for (std::size_t i = 0; i < keys.size();) {
        const Written one = written(keys[i]);
        std::size_t run = 1;
        while (i + run < keys.size() && written(keys[i + run]).text == one.text) ++run;
        i += run;
        // A held key as one <key*count> where that is the shorter.
        std::string held = "<";
        held += one.held;
        held += '*';
        held += std::to_string(run);
        held += '>';
        if (!one.held.empty() && held.size() < one.text.size() * run) {
            out += held;
        } else {
            for (std::size_t k = 0; k < run; ++k) out += one.text;
        }
    }
    return out;
}

std::string PageQueryWithKeys(const PageChoices& choices, const std::vector<KeyPress>& keys) {
    auto encode = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                               (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                               b == '~';
            if (plain) {
                out += c;
            } else {
                AppendHex(out, b);
            }
        }
        return out;
    };
    std::string query;
    auto add = [&](std::string_view name, std::string_view value) {
        query += query.empty() ? '?' : '&';
        query += name;
        query += '=';
        query += encode(value);
    };
    // Every choice written out, defaults too: the link must not depend on what the page that
    // opens it would pick by itself.
    const std::string defaults[] = {std::string(DefaultAdapterName()),
                                    std::to_string(kDefaultPoolBytes),
                                    std::string(kPalettes[0].name)};
    for (std::size_t i = 0; i + 1 < kChoices.size(); ++i) {
        const auto found = std::find_if(choices.given.begin(), choices.given.end(),
                                        [&](const auto& g) { return g.first == kChoices[i]; });
        add(kChoices[i], found != choices.given.end() ? found->second : defaults[i]);
    }
    if (!keys.empty()) add("keys", KeyScriptOf(keys));
    return query;
}

}  // namespace platform
