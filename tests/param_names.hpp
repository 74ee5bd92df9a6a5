#pragma once
// Names for parameterised cases: a test list and a failure then say which case it is, not
// "/7". GoogleTest takes letters, digits and '_' only, so everything else is spelled out.
#include <cstdio>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string ParamName(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += ch;
        } else if (ch == ' ' || ch == '_') {
            out += '_';
        } else if (ch == '<') {
            out += "Lt";
        } else if (ch == '>') {
            out += "Gt";
        } else if (ch == '*') {
            out += "Times";
        } else if (ch == '\n') {
            out += "Nl";
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "x%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "empty" : out;
}

// A signed amount as a name: 100 "plus100", -1 "minus1".
inline std::string SignedName(long long n) {
    return n < 0 ? "minus" + std::to_string(-n) : "plus" + std::to_string(n);
}

}  // namespace testing_support
