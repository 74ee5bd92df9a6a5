#pragma once
// A check shared by the query's test and its fuzzer, kept apart from the program's own
// cleaning so that it judges that code instead of repeating it.
#include <cstddef>
#include <string>

// Whether every byte of a message is printable text: ASCII or whole UTF-8 characters.
inline bool IsCleanText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7f) {
            ++i;
            continue;
        }
        const std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        i += length;
    }
    return true;
}
