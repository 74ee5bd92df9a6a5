#pragma once
// The web page's choices, read from its query string ("?adapter=hercules&keys=12w"): the
// command line's options under their bare names, checked by the same rules and refused with
// the same messages. Plain C++, so the native tests and the fuzzer check it too.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/host.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/phosphor.hpp"

namespace platform {

// The names the query takes, in a link's order: the choices a page remembers, then the keys.
inline constexpr std::array<std::string_view, 4> kPageChoices{"adapter", "memory", "palette",
                                                              "keys"};

struct PageChoices {
    MachineConfig machine;
    std::string palette{kPhosphors[0].name};
    std::vector<KeyPress> keys;  // typed first, as --keys does
    // The choices as they were given (name and decoded value), in the query's order: a link
    // to the page repeats them.
    std::vector<std::pair<std::string, std::string>> given;
    // What was not taken, each as ParsePageQuery would refuse it ("memory: ..."); that choice
    // keeps its default. Only ReadPageQuery fills it.
    std::vector<std::string> not_taken;
};

// `query` is the page's raw search string, with or without its "?". Values are
// percent-decoded to bytes ("+" is a blank); empty parts ("a=1&&b=2") are skipped.
// The message names the choice and shows its value cleaned: any byte that is not
// printable text as %XX, at most 80 characters (the rule of every message, shown.hpp).
std::variant<PageChoices, std::string> ParsePageQuery(std::string_view query);

// The same query read as a link is opened: it always starts. A name the page does not know
// (a link's tracking parts, "fbclid", "utm_source") is passed over; a known name with a value
// that would be refused keeps its default and says why in `not_taken`, as does a name given
// again (the first is taken).
PageChoices ReadPageQuery(std::string_view query);

// The longest link the page hands out: browsers and servers take far longer ones, but a link
// is for pasting and sharing, and held keys keep one short (<1*1000>).
constexpr std::size_t kLongestLink = 8000;

// A query string that gives the same choices, every one written out, and types `keys` first:
// "?adapter=ega&memory=548864&palette=white&keys=12".
std::string PageQueryWithKeys(const PageChoices& choices, const std::vector<KeyPress>& keys);

// The key script that types `keys` with the same effect on the program: characters as
// themselves, named keys by name, another extended key as the character 0 and its code.
std::string KeyScriptOf(const std::vector<KeyPress>& keys);

}  // namespace platform
