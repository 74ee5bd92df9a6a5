#pragma once
// Key scripts: characters as typed, named keys in angle brackets (<Esc>, <F1>, <PgDn>, ...),
// <lt> for a literal "<".
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host.hpp"

namespace platform {

struct KeyScriptError {
    std::string message;  // names the script position and what is wrong there
};

std::variant<std::vector<KeyPress>, KeyScriptError> ParseKeyScript(std::string_view script);

// The named keys of a script, for help texts.
std::string KeyScriptNames();

}  // namespace platform
