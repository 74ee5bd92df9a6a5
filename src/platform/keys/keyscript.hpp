#pragma once
// Key scripts: characters as typed, named keys in angle brackets (<Esc>, <F1>, <PgDn>, ...),
// <lt> for a literal "<", and a key held down as a key and a count: <Right*20>, <1*1000>.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/host.hpp"

namespace platform {

struct KeyScriptError {
    std::string message;  // names the line and column and what is wrong there
};

// A script gives at most this many keys, repeat counts included: as many as the longest key
// file holds characters, so a short script never costs more memory than a long file could.
constexpr std::size_t kMaxScriptKeys = std::size_t{8} << 20;

// Two bytes a key, nothing else kept: the script's text can be let go once it is read.
std::variant<std::vector<KeyPress>, KeyScriptError> ParseKeyScript(std::string_view script);

struct NamedKey {
    std::string_view name;
    KeyPress key;  // a character, or 0 and the PC's scan code
};

// The one table of named keys.
std::span<const NamedKey> KeyScriptNamedKeys();

// The named keys of a script, for help texts.
std::string KeyScriptNames();

}  // namespace platform
