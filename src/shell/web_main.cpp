#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "platform/start/entry.hpp"
#include "shell/layout.hpp"
#include "shell/main_loop.hpp"
#include "shell/rotation_keys.hpp"

namespace {

// The page's key pad, laid out as the panel's legend: the rotation keys, the positive row
// above the other, then the keys of the key loop.
std::vector<platform::PadKey> PadKeys() {
    std::vector<platform::PadKey> pad;
    for (const RotationKey& k : RotationKeyTable) {
        const std::string plane = PlaneLabel(k);
        const char typed =
            k.key >= 'A' && k.key <= 'Z' ? static_cast<char>(k.key - 'A' + 'a') : k.key;
        pad.push_back({std::string(1, typed), std::string(1, k.key), plane, "turn " + plane, true});
    }
    pad.push_back({"z", "Z", "reset", "reset", false});
    pad.push_back({"x", "X", "record", "record", false});
    pad.push_back({"c", "C", "play", "play back", false});
    pad.push_back({"v", "V", "about", "about", false});
    pad.push_back({"<Esc>", "Esc", "end", "end", false});
    return pad;
}

}  // namespace

int main() { return platform::WebMain(RunHypercube, PadKeys(), KeysActedOn(), kStepsPerTurn); }
