#pragma once
// The host's options: which machine is emulated and how it is shown. Parsed once, before
// the program starts; the program itself never sees them.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/pc/host.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/start/machine_choice.hpp"

namespace platform {

struct Options {
    bool headless = false;
    MachineConfig machine;
    std::optional<std::vector<KeyPress>> keys;  // a key script, typed before the user's keys
    std::string screenshot;                     // PNG at the end of a headless run
    std::string trace;                          // speaker, wait, console and end events
    std::string gif;                            // animated GIF of everything shown
    int scale = 0;                              // window size; 0 picks one that fits
    bool fullscreen = false;
    std::string palette{kPhosphors.front().name};
    std::string scaling{kScalings[0].name};  // a name of kScalings
    std::string capture = "raw";             // raw or shown: what the window's screenshots record
    std::string capture_dir;  // where the window's host keys save; empty: the current one
    int playback_fps = kDefaultPlaybackFps;
    int max_pictures = kDefaultMaxPictures;     // headless: pictures before the run stops
    int max_output_mib = kDefaultMaxOutputMiB;  // headless: a trace's or a GIF's size
};

struct OptionsExit {
    int code;  // 0 after --help or --version, 2 after bad input, 3 when they cannot be written
};

// A key file may hold as many bytes as a script may give keys; a longer one (or an endless
// stream) is refused.
constexpr std::size_t kMaxKeyScriptBytes = kMaxScriptKeys;
// The same in MiB, for messages.
constexpr std::size_t kMaxKeyScriptMiB = kMaxKeyScriptBytes >> 20;
// A settings file may hold this many bytes, and a line of it this many.
constexpr std::size_t kMaxSettingsBytes = std::size_t{64} << 10;
constexpr std::size_t kMaxSettingsLineBytes = std::size_t{4} << 10;

// Every name of every option the command line takes, -h and --help among them.
std::vector<std::string> OptionNames();

// Reads the command line; prints help or the error itself.
std::variant<Options, OptionsExit> ParseOptions(int argc, const char* const* argv);

}  // namespace platform
