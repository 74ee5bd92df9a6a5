#include "platform/start/options.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "platform/files/capture.hpp"
#include "platform/files/output_file.hpp"
#include "platform/pc/palette.hpp"
#include "platform/start/decimal.hpp"
#include "platform/start/keyscript.hpp"

namespace platform {

namespace {

int Fail(const std::string& message) {
    std::cerr << "hypercube: " << message << "\nRun with --help for the options.\n";
    return 2;
}

// Help and version go to standard output; a failed write there is an error like any other.
int Print(const std::string& text, const char* what) {
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::cout.clear();
    std::cerr << "hypercube: cannot write the " << what << ": " << std::strerror(error) << '\n';
    return kWriteFailed;
}

// A whole number in decimal within [low, high], handed on in plain digits (the library would
// read "010" as octal); the reason, in our words, when it is not one.
CLI::Validator Decimal(int low, int high) {
    return {[low, high](std::string& text) -> std::string {
                const auto value = ParseDecimal(text, low, high);
                if (const auto* number = std::get_if<long long>(&value)) {
                    text = std::to_string(*number);
                    return {};
                }
                if (std::get<DecimalError>(value) == DecimalError::kNotANumber)
                    return "\"" + text + "\" is not a number";
                return "\"" + text + "\" is out of range: " + std::to_string(low) + " to " +
                       std::to_string(high);
            },
            "N"};
}

struct KeyFile {
    std::string text;
    std::string error;  // why it cannot be read, when it cannot
};

// The key file, read whole but never past the limit, so an endless stream is refused too.
KeyFile ReadKeyFile(const std::string& path) {
    const auto why = [&path](int error) {
        return KeyFile{{}, "--keys-file: cannot read " + path + ": " + std::strerror(error)};
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return why(errno);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return KeyFile{{}, "--keys-file: " + path + " is a folder, not a key script"};
    }
    KeyFile file;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        file.text.reserve(
            static_cast<std::size_t>(std::min<off_t>(st.st_size, kMaxKeyScriptBytes)) + 1);
    std::vector<char> chunk(65536);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return why(error);
        }
        if (n == 0) break;
        if (file.text.size() + static_cast<std::size_t>(n) > kMaxKeyScriptBytes) {
            close(fd);
            return KeyFile{{},
                           "--keys-file: " + path + " is longer than a key script may be (" +
                               std::to_string(kMaxKeyScriptMiB) + " MiB)"};
        }
        file.text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return file;
}

// The window's options: the command line's, and the only entries a settings file may hold.
void AddWindowOptions(CLI::App& app, Options& o) {
    app.add_option("--scale", o.scale, "Window size as a multiple of the screen height, 1 to 16")
        ->type_name("N")
        ->transform(Decimal(1, 16));
    app.add_option("--scaling", o.scaling,
                   "Window picture: sharp (default; square pixels, even columns at every size), "
                   "nearest, or integer (whole multiples only, letterboxed)")
        ->type_name("FILTER")
        ->check(CLI::IsMember({"sharp", "nearest", "integer"}));
    app.add_flag("--fullscreen", o.fullscreen, "Start in full screen (Alt+Enter toggles)");
    std::vector<std::string> palettes;
    palettes.reserve(kPalettes.size());
    for (const Palette& p : kPalettes) palettes.emplace_back(p.name);
    app.add_option("--palette", o.palette, "Phosphor colour: " + PaletteNames(true))
        ->type_name("COLOUR")
        ->check(CLI::IsMember(palettes));
    app.add_option("--playback-fps", o.playback_fps,
                   "Frames a second at which a play back is shown, 1 to 1000 (default " +
                       std::to_string(kDefaultPlaybackFps) + ")")
        ->type_name("N")
        ->transform(Decimal(1, 1000));
    app.add_option("--capture", o.capture,
                   "What the window's screenshots and GIFs record: raw (default; the emulated "
                   "screen, one pixel per pixel, white on black) or shown (the phosphor colour "
                   "at 4:3)")
        ->type_name("WHAT")
        ->check(CLI::IsMember({"raw", "shown"}));
    app.add_option("--capture-dir", o.capture_dir,
                   "Folder for the screenshots and GIFs of the window's keys (default the "
                   "current folder)")
        ->type_name("DIR");
}

// Empty when captures can be made in the folder, else why not.
std::string CaptureFolderProblem(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return "folder " + folder + " does not exist";
    if (!std::filesystem::is_directory(folder, ec)) return folder + " is not a folder";
    return CheckOutputPath((folder.back() == '/' ? folder : folder + "/") + CaptureName(1, "png"));
}

// The settings file a window reads when the command line names none.
std::string DefaultSettingsPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/hypercube/hypercube.ini";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.config/hypercube/hypercube.ini";
    return {};
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Every entry of a settings file, held against the window's options alone, so a bad entry is
// refused with its file and line before the command line is read. The error, or empty.
std::string CheckSettings(const std::string& path) {
    std::ifstream in(path);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(path, ec)) return "--config: cannot read " + path;
    std::vector<std::pair<std::string, int>> entries;  // name (or [section]) and its line
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        entries.emplace_back(Trimmed(text.substr(0, text.find('='))), number);
    }
    for (const auto& [name, n] : entries)
        if (name.empty() || name[0] == '[')
            return path + ":" + std::to_string(n) + ": " +
                   (name.empty() ? "no setting name before \"=\""
                                 : "sections are not read; settings stand alone, as name = value");
    const auto at = [&](const std::string& reason) {
        // The entry the reason names (the longest name it holds, so "scale" is not "scaling").
        std::size_t best = 0;
        int number = 0;
        for (const auto& [name, n] : entries) {
            if (name.size() > best && reason.find(name) != std::string::npos) {
                best = name.size();
                number = n;
            }
        }
        return path + (number > 0 ? ":" + std::to_string(number) : std::string()) + ": " + reason;
    };
    Options scratch;
    CLI::App check;
    AddWindowOptions(check, scratch);
    check.set_config("--config");
    check.allow_config_extras(CLI::config_extras_mode::error);
    try {
        const char* args[] = {"hypercube", "--config", path.c_str()};
        check.parse(3, args);
    } catch (const CLI::ConfigError& e) {
        // An entry no window option takes: say which may be kept.
        std::string reason = e.what();
        const std::string extra = "INI was not able to parse ";
        if (reason.rfind(extra, 0) == 0)
            reason = "no window option is called \"" + reason.substr(extra.size()) + "\"";
        std::string names;
        for (const CLI::Option* option : check.get_options()) {
            const auto& long_names = option->get_lnames();
            if (long_names.empty() || long_names.front() == "config" ||
                long_names.front() == "help")
                continue;
            names += (names.empty() ? "" : ", ") + long_names.front();
        }
        return at(reason + " (a settings file holds window options only: " + names + ")");
    } catch (const CLI::ParseError& e) {
        return at(e.what());
    }
    return {};
}

// The settings file named by --config FILE or --config=FILE, if any.
std::optional<std::string> NamedSettings(int argc, const char* const* argv) {
    std::optional<std::string> named;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) named = argv[++i];
        if (arg.rfind("--config=", 0) == 0) named = arg.substr(9);
    }
    return named;
}

// What the command line's own options are read into, beside Options.
struct CommandLineText {
    std::string adapter{DefaultAdapterName()};
    std::string memory;
    std::string keys;
    std::string keys_file;
    bool version = false;
};

// Every option but --config, with the program's description: one list for parsing, --help and
// OptionNames().
void AddCommandLineOptions(CLI::App& app, Options& o, CommandLineText& text) {
    app.description(
        "hypercube: an interactive viewer of the four-dimensional cube, on an emulated PC "
        "with a two-colour graphics card.\n"
        "Keys: 1-6 and Q W E R T Y turn the cube in the six planes of 4-space, Z resets it, "
        "X starts and stops a recording, C plays it back, V shows the about box, Esc ends.");
    app.footer(
        "Keys of the window itself (never passed to the program): Alt+Enter full screen; "
        "Ctrl+F5 saves a PNG screenshot as hypercube-NNNN.png (the first free number) in the "
        "capture folder (--capture-dir, default the current folder); Ctrl+Shift+F5 (or "
        "Ctrl+Alt+F5) starts and stops an animated GIF capture, hypercube-NNNN.gif, there. "
        "A capture by key and --gif are apart: each keeps every picture of its own span.");
    // Every option is taken once; a second one is refused below in our own words.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--version", text.version, "Show the version and the licence");
    app.add_flag("--headless", o.headless, "Run with no window (keys from --keys or --keys-file)");
    app.add_option("--adapter", text.adapter,
                   "Display adapter fitted: " + AdapterNames(true) + ", or a driver number")
        ->type_name("NAME");
    app.add_option("--memory", text.memory,
                   "Bytes of memory left to the program, 1 to 655360 (default " +
                       std::to_string(kDefaultPoolBytes) + ")")
        ->type_name("BYTES");
    auto* keys_opt =
        app.add_option("--keys", text.keys,
                       "Key script typed first: characters as typed, named keys as " +
                           KeyScriptNames() + ", a key held as <key*count> (<Right*20>, <1*500>)")
            ->type_name("SCRIPT");
    auto* file_opt = app.add_option("--keys-file", text.keys_file,
                                    "Read the key script from a file (at most " +
                                        std::to_string(kMaxKeyScriptMiB) + " MiB)")
                         ->type_name("FILE");
    keys_opt->excludes(file_opt);
    app.add_option("--screenshot", o.screenshot,
                   "Write the screen as a PNG when the key script is used up or the program ends")
        ->type_name("FILE");
    app.add_option("--trace", o.trace,
                   "Headless: write speaker, wait, console and end events with their time")
        ->type_name("FILE");
    app.add_option("--gif", o.gif, "Write an animated GIF of everything shown")->type_name("FILE");
    for (CLI::Option* option : app.get_options()) option->configurable(false);
    AddWindowOptions(app, o);
}

// --config, defaulting to `settings` (empty for none).
void AddConfigOption(CLI::App& app, const std::string& settings) {
    app.set_config("--config", settings,
                   "Settings file of window options, one \"name = value\" a line (default "
                   "$XDG_CONFIG_HOME/hypercube/hypercube.ini, else ~/.config/hypercube/"
                   "hypercube.ini); the command line wins")
        ->type_name("FILE");
}

}  // namespace

std::vector<std::string> OptionNames() {
    Options o;
    CommandLineText text;
    CLI::App app;
    AddCommandLineOptions(app, o, text);
    AddConfigOption(app, "");
    std::vector<std::string> names;
    // From the names themselves: get_name() is empty for an option left out of the help.
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return names;
}

std::variant<Options, OptionsExit> ParseOptions(int argc, const char* const* argv) {
    Options o;
    CommandLineText text;
    CLI::App app;
    AddCommandLineOptions(app, o, text);

    // Settings kept for the window: the file named, else the user's own, which a headless run
    // leaves alone (its pictures stay the same on every machine). The command line wins.
    bool headless_asked = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--headless", 0) == 0) headless_asked = true;
    const std::optional<std::string> named = NamedSettings(argc, argv);
    std::string settings = named.value_or(headless_asked ? "" : DefaultSettingsPath());
    std::error_code missing;
    if (!named && !settings.empty() && !std::filesystem::exists(settings, missing))
        settings.clear();
    AddConfigOption(app, settings);
    if (!settings.empty()) {
        const std::string problem = CheckSettings(settings);
        if (!problem.empty()) return OptionsExit{Fail(problem)};
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return OptionsExit{Print(app.help(), "help")};
    } catch (const CLI::ParseError& e) {
        return OptionsExit{Fail(e.what())};
    }
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 1)
            return OptionsExit{Fail(option->get_name() + " is given more than once")};
    }
    if (text.version)
        return OptionsExit{Print("hypercube " HYPERCUBE_VERSION "\nLicence: MIT\n", "version")};

    const auto machine = AdapterByName(text.adapter, o.machine);
    if (!machine)
        return OptionsExit{Fail("--adapter: unknown adapter \"" + text.adapter +
                                "\" (vga, ega, cga, hercules, none or a driver number)")};
    o.machine = *machine;
    if (!text.memory.empty() || app.count("--memory") > 0) {
        const auto size = PoolSizeFromText(text.memory);
        if (const auto* error = std::get_if<std::string>(&size))
            return OptionsExit{Fail("--memory: " + *error)};
        o.machine.pool_bytes = std::get<std::int32_t>(size);
    }
    if (app.count("--trace") > 0 && !o.headless)
        return OptionsExit{Fail("--trace: a trace is kept only by a headless run; add --headless")};

    std::string script;
    bool have_script = false;
    if (app.count("--keys") > 0) {
        script = std::move(text.keys);
        have_script = true;
    } else if (app.count("--keys-file") > 0) {
        KeyFile file = ReadKeyFile(text.keys_file);
        if (!file.error.empty()) return OptionsExit{Fail(file.error)};
        script = std::move(file.text);
        // A final line end is the file's, not a key.
        while (!script.empty() && (script.back() == '\n' || script.back() == '\r'))
            script.pop_back();
        have_script = true;
    }
    if (have_script) {
        auto parsed = ParseKeyScript(script);
        std::string{}.swap(script);  // the keys alone from here on
        if (const auto* error = std::get_if<KeyScriptError>(&parsed))
            return OptionsExit{
                Fail((app.count("--keys") ? "--keys: " : "--keys-file: ") + error->message)};
        o.keys = std::get<std::vector<KeyPress>>(std::move(parsed));
    }

    if (app.count("--capture-dir") > 0 || !o.capture_dir.empty()) {
        // Checked as a file in it would be: a run is not wasted on captures that cannot be had.
        const std::string problem =
            o.capture_dir.empty() ? "an empty folder name" : CaptureFolderProblem(o.capture_dir);
        if (!problem.empty()) return OptionsExit{Fail("--capture-dir: " + problem)};
    }

    std::vector<std::pair<std::string, std::string>> outputs;  // option, what it names
    for (const auto& [name, path] : {std::pair{"--screenshot", &o.screenshot},
                                     std::pair{"--trace", &o.trace}, std::pair{"--gif", &o.gif}}) {
        if (app.count(name) == 0) continue;
        const std::string problem = CheckOutputPath(*path);
        if (!problem.empty()) return OptionsExit{Fail(std::string(name) + ": " + problem)};
        const std::string identity = OutputIdentity(*path);
        for (const auto& [other, same] : outputs)
            if (!identity.empty() && identity == same)
                return OptionsExit{Fail(other + " and " + name + " name the same file, " + *path)};
        outputs.emplace_back(name, identity);
    }
    return o;
}

}  // namespace platform
