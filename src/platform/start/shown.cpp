#include "platform/start/shown.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {
namespace {

std::vector<std::string> g_given;

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Length of the well-formed UTF-8 sequence of a printable character at `i`, 0 if there is none.
std::size_t TextCharacterAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7f) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2;
        code = b & 0x1fU;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3;
        code = b & 0x0fU;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4;
        code = b & 0x07U;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3fU);
    }
    // Overlong forms, surrogates, beyond Unicode and the C1 controls are not text.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || code < 0xa0) return 0;
    return length;
}

// Every byte that is not printable text as %XX; after `most` characters, cut with "...".
std::string Cleaned(std::string_view text, std::size_t most) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        if (characters == most) {
            out += "...";
            break;
        }
        const std::size_t length = TextCharacterAt(text, i);
        if (length == 0) {
            AppendHex(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// Text of the message's own, cleaned; a run without a space longer than a value may be shown
// (a path made of what the disk gave: a link's text, a name read) is cut as a value is.
std::string CleanWords(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t space = std::min(text.find(' ', i), text.size());
        const std::string_view word = text.substr(i, space - i);
        out += Cleaned(word, word.size() > kShownCharacters ? kShownCharacters : word.size());
        if (space < text.size()) out += ' ';
        i = space + 1;
    }
    return out;
}

}  // namespace

std::string Shown(std::string_view value) { return Cleaned(value, kShownCharacters); }

std::string CleanText(std::string_view text) { return Cleaned(text, std::string_view::npos); }

std::string ForMessage(std::string_view message, const std::vector<std::string>& given) {
    // Only a value that would be cut needs finding; the rest is cleaned byte by byte the same.
    std::vector<std::string_view> long_values;
    for (const std::string& value : given)
        if (value.size() > kShownCharacters) long_values.emplace_back(value);
    std::string out;
    std::size_t plain = 0;  // where the text not yet cleaned starts
    for (std::size_t i = 0; i < message.size();) {
        std::size_t matched = 0;
        for (const std::string_view value : long_values)
            if (value.size() > matched && message.substr(i, value.size()) == value)
                matched = value.size();
        if (matched == 0) {
            ++i;
            continue;
        }
        out += CleanWords(message.substr(plain, i - plain));
        out += Shown(message.substr(i, matched));
        i += matched;
        plain = i;
    }
    out += CleanWords(message.substr(plain));
    return out;
}

void SetGiven(std::vector<std::string> given) { g_given = std::move(given); }

void AddGiven(std::string value) { g_given.push_back(std::move(value)); }

std::string ForNotice(std::string_view line) { return ForMessage(line, g_given); }

}  // namespace platform
