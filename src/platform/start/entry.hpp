#pragma once
// The start-up of the platform: reads the host's options, builds the host, boots the
// emulated PC, runs the program on it and hands its outputs over.
#include <bitset>
#include <string>
#include <vector>

namespace platform {

// A key of the page's key pad, as the program names it.
struct PadKey {
    std::string script;  // the key as a key script writes it: "1", "<Esc>"
    std::string cap;     // what its cap shows: "1", "Esc"
    std::string label;   // below it: "x-y", "reset"
    std::string name;    // for a screen reader: "turn x-y"
    bool repeat;         // held, it types again, as a held key does
};

int Main(int argc, const char* const* argv, void (*program)());

// The same for the web page, with its choices from the page's query string (web build only).
// A bad choice is refused with the command line's message; the page then, as after any end,
// offers to run again, so this never returns.
// `pad` is the page's key pad; `acted_on`, the characters the program does something with: a
// key with Ctrl, Alt or Meta, or a function key, is the program's only where the PC gives one of
// them for it, and the browser's otherwise. `steps_per_turn` is the presses of a rotation key in
// a whole turn.
int WebMain(void (*program)(), const std::vector<PadKey>& pad, const std::bitset<256>& acted_on,
            int steps_per_turn);

}  // namespace platform
