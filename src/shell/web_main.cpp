#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "platform/start/entry.hpp"
#include "shell/layout.hpp"
#include "shell/main_loop.hpp"
#include "shell/rotation_keys.hpp"

namespace {

// What the pad says below each of the key loop's own keys, and to a screen reader.
struct PadWords {
    const char* label;
    const char* name;
};
PadWords WordsOf(LoopAction action) {
    switch (action) {
        case LoopAction::kReset:
            return {"reset", "reset"};
        case LoopAction::kRecord:
            return {"record", "record"};
        case LoopAction::kPlay:
            return {"play", "play back"};
        case LoopAction::kAbout:
            return {"about", "about"};
        case LoopAction::kEnd:
            return {"end", "end"};
    }
    return {"", ""};
}

// The page's key pad, laid out as the panel's legend: the rotation keys, the positive row
// above the other, then the keys of the key loop, from their tables.
std::vector<platform::PadKey> PadKeys() {
    std::vector<platform::PadKey> pad;
    for (const RotationKey& k : RotationKeyTable) {
        const std::string plane = PlaneLabel(k);
        pad.push_back({std::string(1, static_cast<char>(Lower(static_cast<unsigned char>(k.key)))),
                       std::string(1, k.key), plane, "turn " + plane, true});
    }
    for (const LoopKey& k : LoopKeyTable) {
        const PadWords words = WordsOf(k.action);
        const bool esc = k.key == 27;
        pad.push_back({esc ? "<Esc>" : std::string(1, static_cast<char>(Lower(k.key))),
                       esc ? "Esc" : std::string(1, static_cast<char>(k.key)), words.label,
                       words.name, false});
    }
    return pad;
}

}  // namespace

int main() { return platform::WebMain(RunHypercube, PadKeys(), KeysActedOn(), kStepsPerTurn); }
