#include "platform/start/query.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/keys/keyscript.hpp"
#include "platform/pc/phosphor.hpp"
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

namespace {

// Every fault of a query, in its order: those of the names first, then those of the values.
// A fault of a value leaves that choice at its default.
struct Read {
    PageChoices choices;
    // Names the page does not know (false) or given again (true), in the query's order.
    std::vector<std::pair<bool, std::string>> names;
    std::vector<std::string> refused;  // values that would be refused
};

Read ReadQuery(std::string_view query) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    Read read;
    PageChoices& choices = read.choices;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view part = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (part.empty()) continue;
        const std::size_t equals = std::min(part.find('='), part.size());
        std::string name = Decode(part.substr(0, equals));
        std::string value = Decode(part.substr(std::min(equals + 1, part.size())));
        if (std::find(kChoices.begin(), kChoices.end(), name) == kChoices.end()) {
            read.names.emplace_back(false,
                                    "unknown choice \"" + Shown(name) +
                                        "\" (the page takes adapter, memory, palette and keys)");
        } else if (std::any_of(choices.given.begin(), choices.given.end(),
                               [&](const auto& g) { return g.first == name; })) {
            read.names.emplace_back(true, name + ": given more than once");
        } else {
            choices.given.emplace_back(std::move(name), std::move(value));
        }
    }

    for (const auto& [name, value] : choices.given) {
        if (name == "adapter") {
            const auto machine = AdapterByName(value, choices.machine);
            if (!machine) {
                read.refused.push_back("adapter: " + Requoted(AdapterRefusal(value), value));
                continue;
            }
            choices.machine = *machine;
        } else if (name == "memory") {
            const auto size = PoolSizeFromText(value);
            if (const auto* error = std::get_if<std::string>(&size)) {
                read.refused.push_back("memory: " + Requoted(*error, value));
                continue;
            }
            choices.machine.pool_bytes = std::get<std::int32_t>(size);
        } else if (name == "palette") {
            if (PhosphorByName(value) == nullptr) {
                read.refused.push_back("palette: \"" + Shown(value) + "\" is not one of " +
                                       PhosphorNames());
                continue;
            }
            choices.palette = value;
        } else {
            auto parsed = ParseKeyScript(value);
            if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
                read.refused.push_back("keys: " + Clean(error->message));
                continue;
            }
            choices.keys = std::get<std::vector<KeyPress>>(std::move(parsed));
        }
    }
    // A link to the page repeats only what was taken.
    std::erase_if(choices.given, [&](const auto& g) {
        return std::any_of(read.refused.begin(), read.refused.end(), [&](const std::string& r) {
            return r.compare(0, g.first.size() + 1, g.first + ":") == 0;
        });
    });
    return read;
}

}  // namespace

std::variant<PageChoices, std::string> ParsePageQuery(std::string_view query) {
    Read read = ReadQuery(query);
    if (!read.names.empty()) return read.names.front().second;
    if (!read.refused.empty()) return read.refused.front();
    return std::move(read.choices);
}

PageChoices ReadPageQuery(std::string_view query) {
    Read read = ReadQuery(query);
    PageChoices choices = std::move(read.choices);
    for (std::string& fault : read.refused) choices.not_taken.push_back(std::move(fault));
    for (auto& [repeated, fault] : read.names)
        if (repeated) choices.not_taken.push_back(std::move(fault) + ", the first taken");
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
                                    std::string(kPhosphors[0].name)};
    for (std::size_t i = 0; i + 1 < kChoices.size(); ++i) {
        const auto found = std::find_if(choices.given.begin(), choices.given.end(),
                                        [&](const auto& g) { return g.first == kChoices[i]; });
        add(kChoices[i], found != choices.given.end() ? found->second : defaults[i]);
    }
    if (!keys.empty()) add("keys", KeyScriptOf(keys));
    return query;
}

}  // namespace platform
