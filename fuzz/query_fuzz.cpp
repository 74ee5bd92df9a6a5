// The page's query string from any bytes: the parser never faults, a refusal is one clean
// line, and an accepted query's link gives the same choices and keys back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clean_text.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/start/query.hpp"

namespace {

void Require(bool holds) {
    if (!holds) __builtin_trap();
}

// The characters the program reads, a run of zeros counted as one (a 0 is a key that does
// nothing, so the link may write one more).
std::vector<int> Characters(const std::vector<platform::KeyPress>& keys) {
    std::vector<int> out;
    for (const auto& k : keys) {
        for (const int c : {static_cast<int>(k.character), static_cast<int>(k.scan)}) {
            if (!(c == 0 && !out.empty() && out.back() == 0)) out.push_back(c);
            if (k.character != 0) break;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const auto parsed = platform::ParsePageQuery(query);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        Require(!message->empty() && IsCleanText(*message));
        // A key-script error names a place in the script; anything else shows at most 60
        // characters of a value.
        Require(message->rfind("keys: ", 0) == 0 || message->size() < 400);
        return 0;
    }
    const auto& choices = std::get<platform::PageChoices>(parsed);
    const auto again = platform::ParsePageQuery(platform::PageQueryWithKeys(choices, choices.keys));
    const auto* back = std::get_if<platform::PageChoices>(&again);
    Require(back != nullptr);
    Require(back->machine.adapter_driver == choices.machine.adapter_driver &&
            back->machine.adapter_mode == choices.machine.adapter_mode &&
            back->machine.pool_bytes == choices.machine.pool_bytes &&
            back->palette == choices.palette);
    Require(Characters(back->keys) == Characters(choices.keys));
    return 0;
}
