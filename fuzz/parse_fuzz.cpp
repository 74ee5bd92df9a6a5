// libFuzzer target for what the user types: the key-script parser, the command line and the
// settings file.
//
// Input format:
//   byte 0 % 4 == 0  the rest is a key script
//   byte 0 % 4 == 2  the rest is a settings file, read through --config from a file in
//                    memory (memfd), with a headless command line that touches no file
//   byte 0 odd       the rest is a command line, its arguments separated by NUL bytes;
//                    options that read or write files (--keys-file, --screenshot, --trace,
//                    --gif, --config) are dropped with their values, so a run touches no file
// Whatever is accepted must hold what the help promises: numbers in their ranges, keys that
// a script of that length can give.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keys/keyscript.hpp"
#include "platform/start/options.hpp"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

void KeyScript(std::string_view script) {
    const auto parsed = platform::ParseKeyScript(script);
    if (const auto* error = std::get_if<platform::KeyScriptError>(&parsed)) {
        Check(error->message.rfind("key script, line ", 0) == 0);
        Check(error->message.size() < 200);  // a bad name is cut short
        return;
    }
    const auto& keys = std::get<std::vector<platform::KeyPress>>(parsed);
    Check(keys.size() <= platform::kMaxScriptKeys);
    // Only a repeat count gives more keys than the script has characters.
    if (script.find('*') == std::string_view::npos) Check(keys.size() <= script.size());
    // A script without "<" is its characters, one key each.
    if (script.find('<') == std::string_view::npos) {
        Check(keys.size() == script.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            Check(keys[i].character == static_cast<std::uint8_t>(script[i]) && keys[i].scan == 0);
    }
}

bool TouchesFiles(std::string_view arg) {
    for (std::string_view option :
         {"--keys-file", "--screenshot", "--trace", "--gif", "--config", "--capture-dir"})
        if (arg.substr(0, option.size()) == option) return true;
    return false;
}

// What any parse that was accepted must hold.
void CheckAccepted(const std::variant<platform::Options, platform::OptionsExit>& parsed) {
    if (const auto* exit = std::get_if<platform::OptionsExit>(&parsed)) {
        Check(exit->code == 0 || exit->code == 2 || exit->code == platform::kExitOutputFailed);
        return;
    }
    const auto& o = std::get<platform::Options>(parsed);
    Check(o.scale == 0 || (o.scale >= 1 && o.scale <= 16));
    Check(o.playback_fps >= 1 && o.playback_fps <= 1000);
    Check(o.machine.pool_bytes >= 1 && o.machine.pool_bytes <= 655360);
    Check(o.screenshot.empty() && o.trace.empty() && o.gif.empty());
}

// A settings file as the user might write one, held in memory so nothing touches the disk.
void SettingsFile(std::string_view text) {
    const int fd = memfd_create("settings", MFD_CLOEXEC);
    if (fd < 0) return;
    for (std::string_view left = text; !left.empty();) {
        const ssize_t n = write(fd, left.data(), left.size());
        if (n <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const char* argv[] = {"hypercube", "--headless", "--config", path.c_str()};
    const auto parsed = platform::ParseOptions(4, argv);
    close(fd);
    // A file past the limit is never accepted, whatever it holds.
    if (text.size() > platform::kMaxSettingsBytes)
        Check(std::holds_alternative<platform::OptionsExit>(parsed));
    CheckAccepted(parsed);
}

void CommandLine(std::string_view text) {
    std::vector<std::string> args{"hypercube"};
    bool drop_next = false;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view arg = text.substr(start, end - start);
        start = end + 1;
        if (drop_next) {
            drop_next = false;
            continue;
        }
        if (TouchesFiles(arg)) {
            drop_next = arg.find('=') == std::string_view::npos;
            continue;
        }
        args.emplace_back(arg);
    }
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    CheckAccepted(platform::ParseOptions(static_cast<int>(argv.size()), argv.data()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The messages of refused command lines would drown the fuzzer's own report.
    static const bool quiet = [] {
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    if (!quiet || size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1)
        CommandLine(rest);
    else if (data[0] % 4 == 2)
        SettingsFile(rest);
    else
        KeyScript(rest);
    return 0;
}
