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
#include <iostream>
#include <optional>
#include <sstream>

#include "platform/files/capture.hpp"
#include "platform/files/notice.hpp"
#include "platform/files/output_file.hpp"
#include "platform/keys/decimal.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/keys/pc_keys.hpp"
#include "platform/pc/palette.hpp"
#include "platform/pc/program_end.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/start/make_host.hpp"
#include "platform/start/shown.hpp"

namespace platform {

namespace {

// The start-up's rule for every notice: what the user gave is cut (shown.hpp).
void Say(const std::string& line) { std::cerr << kNoticePrefix << ForNotice(line) << '\n'; }

int Fail(const std::string& message) {
    Say(message);
    std::cerr << "Run with --help for the options.\n";
    return kExitBadInput;
}

// Help and version go to standard output; a failed write there is an error like any other.
int Print(const std::string& text, const char* what) {
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::cout.clear();
    std::cerr << kNoticePrefix << "cannot write the " << what << ": " << std::strerror(error)
              << '\n';
    return kExitOutputFailed;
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
            ""};
}

struct KeyFile {
    std::string text;
    std::string error;     // why it cannot be read, when it cannot
    std::string identity;  // the file's, so no output may name it
};

// The key file, read whole but never past the limit, so an endless stream is refused too.
KeyFile ReadKeyFile(const std::string& path) {
    const auto why = [&path](int error) {
        return KeyFile{{}, "--keys-file: cannot read " + path + ": " + std::strerror(error), {}};
    };
    // Opened without waiting, so that a FIFO no one writes to yet is seen as one.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return why(errno);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return KeyFile{{}, "--keys-file: " + path + " is a folder, not a key script", {}};
    }
    KeyFile file;
    if (S_ISFIFO(st.st_mode)) {
        // With no writer a read says the end at once; then the keys are waited for, as cat
        // waits, and the user is told.
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) file.text.push_back(byte);
        if (n == 0) {
            Say("--keys-file: " + path +
                " is a FIFO that no one writes to yet; waiting for the keys (Ctrl+C ends)");
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const int waited = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            const int error = errno;
            close(fd);
            if (waited < 0) return why(error);
            fd = waited;
        }
    }
    // The rest is read as it comes.
    if (const int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.identity = FileIdentity(fd);
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        file.text.reserve(
            static_cast<std::size_t>(std::min<off_t>(st.st_size, kMaxKeyScriptBytes + 2)) + 1);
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
        // Room for a final line end ("\r\n") past the limit, which is the file's, not a key.
        if (file.text.size() + static_cast<std::size_t>(n) > kMaxKeyScriptBytes + 2) {
            close(fd);
            return KeyFile{{},
                           "--keys-file: " + path + " is longer than a key script may be (" +
                               std::to_string(kMaxKeyScriptMiB) + " MiB)",
                           {}};
        }
        file.text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    // A final line end is the file's, not a key.
    while (!file.text.empty() && (file.text.back() == '\n' || file.text.back() == '\r'))
        file.text.pop_back();
    if (file.text.size() > kMaxKeyScriptBytes)
        return KeyFile{{},
                       "--keys-file: " + path + " is longer than a key script may be (" +
                           std::to_string(kMaxKeyScriptMiB) + " MiB)",
                       {}};
    return file;
}

// The window's options: the command line's, and the only entries a settings file may hold.
void AddWindowOptions(CLI::App& app, Options& o) {
    app.add_option("--scale", o.scale, "Window size as a multiple of the screen height, 1 to 16")
        ->type_name("N")
        ->transform(Decimal(1, 16));
    std::vector<std::string> scalings;
    scalings.reserve(kScalings.size());
    for (const ScalingName& s : kScalings) scalings.emplace_back(s.name);
    app.add_option("--scaling", o.scaling,
                   "Window picture: sharp (default; square pixels, even columns at every size), "
                   "nearest, or integer (whole multiples only, letterboxed)")
        ->type_name("FILTER")
        ->check(CLI::IsMember(scalings));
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
        ->type_name("FPS")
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

// Parts of a message as one string, made in one go.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view part : parts) out += part;
    return out;
}

// A switch's value, in the words the command line's library takes.
std::optional<bool> TrueOrFalse(const std::string& value) {
    for (const char* yes : {"true", "yes", "on", "1"})
        if (value == yes) return true;
    for (const char* no : {"false", "no", "off", "0"})
        if (value == no) return false;
    return std::nullopt;
}

// Letters to change, add or drop to turn one name into the other.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The names a settings file may hold: the window's options without their dashes.
std::vector<std::string> WindowOptionNames() {
    Options scratch;
    CLI::App app;
    AddWindowOptions(app, scratch);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames())
            if (name != "help") names.push_back(name);
    return names;
}

struct SettingsFile {
    std::string problem;   // why it is refused, with its file and line
    std::string identity;  // the file's, so no output may name it
};

// The settings file, read whole but never past its limit, and every entry applied to `o`
// through the window's own options, so a value is checked as on the command line. A missing
// default file is no problem; anything else that is not a plain, short text file is.
// The settings file's text, read without ever blocking (a FIFO or a device is refused, not
// waited on), its byte-order mark dropped; none, with the problem noted, when it cannot be a
// settings file. A missing file of the user's own is no problem: it was never written.
std::optional<std::string> ReadSettingsText(const std::string& path, bool named,
                                            SettingsFile& file) {
    const std::string shown = "settings file " + path;
    const auto why = [&](const std::string& reason) {
        file.problem = shown + ": " + reason;
        return std::nullopt;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (!named && errno == ENOENT) return std::nullopt;
        return why(std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    bool too_long = false;
    int error = fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && S_ISREG(st.st_mode)) {
        file.identity = FileIdentity(fd);
        too_long = st.st_size > static_cast<off_t>(kMaxSettingsBytes);
        std::vector<char> chunk(4096);
        while (!too_long && error == 0) {
            const ssize_t n = ::read(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            text.append(chunk.data(), static_cast<std::size_t>(n));
            too_long = text.size() > kMaxSettingsBytes;
        }
    }
    close(fd);
    if (error != 0) return why(std::strerror(error));
    if (S_ISDIR(st.st_mode)) return why("a folder, not a settings file");
    if (!S_ISREG(st.st_mode)) return why("not a plain file (a settings file is one)");
    if (too_long)
        return why("longer than a settings file may be (" +
                   std::to_string(kMaxSettingsBytes >> 10) + " KiB)");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 byte-order mark
    return text;
}

// One setting, "name = value" as trimmed, taken into the options by the window's own option;
// what is wrong with it, or nothing. `at` names its file and line for the message.
std::string TakeSetting(const std::string& at, const std::string& line, int number,
                        std::vector<std::pair<std::string, int>>& seen, Options& o) {
    const std::size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    if (name.empty()) return at + "no setting name before \"=\"";
    const std::vector<std::string> names = WindowOptionNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        AddGiven(name);
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        return Joined({at, "no window option is called \"", name,
                       "\" (a settings file holds window options only: ", list, ")"});
    }
    if (equals == std::string::npos)
        return Joined({at, name, " has no value; write it as ", name, " = VALUE"});
    for (const auto& [earlier, line_number] : seen) {
        if (earlier == name)
            return Joined({at, name, " is given a second time (first on line ",
                           std::to_string(line_number), ")"});
    }
    seen.emplace_back(name, number);
    std::string value = Trimmed(line.substr(equals + 1));
    AddGiven(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.empty()) return Joined({at, name, " has no value; write it as ", name, " = VALUE"});
    if (name == "fullscreen") {
        const std::optional<bool> on = TrueOrFalse(value);
        if (!on) return Joined({at, "fullscreen: true or false, not \"", value, "\""});
        o.fullscreen = *on;
        return "";
    }
    const std::string argument = Joined({"--", name, "=", value});
    CLI::App one;
    AddWindowOptions(one, o);
    try {
        const char* args[] = {"hypercube", argument.c_str()};
        one.parse(2, args);
    } catch (const CLI::ParseError& e) {
        return at + e.what();
    }
    return "";
}

SettingsFile ReadSettings(const std::string& path, bool named, Options& o) {
    SettingsFile file;
    const std::optional<std::string> text = ReadSettingsText(path, named, file);
    if (!text) return file;
    std::vector<std::pair<std::string, int>> seen;  // name and its line
    std::size_t start = 0;
    for (int number = 1; start < text->size(); ++number) {
        const std::size_t end = std::min(text->find('\n', start), text->size());
        const std::string_view raw = std::string_view(*text).substr(start, end - start);
        start = end + 1;
        const std::string at = path + ":" + std::to_string(number) + ": ";
        if (raw.size() > kMaxSettingsLineBytes) {
            file.problem =
                at + "a line longer than " + std::to_string(kMaxSettingsLineBytes >> 10) + " KiB";
            return file;
        }
        if (raw.find('\0') != std::string_view::npos) {
            file.problem = at + "a NUL byte; a settings file is text";
            return file;
        }
        const std::string line = Trimmed(std::string(raw));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            file.problem = at + "sections are not read; settings stand alone, as name = value";
            return file;
        }
        file.problem = TakeSetting(at, line, number, seen, o);
        if (!file.problem.empty()) return file;
    }
    return file;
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
    const auto keys = [](HostKey key) { return WindowChordNames(key); };
    app.footer("Keys of the window itself (never passed to the program): " +
               keys(HostKey::kToggleFullscreen) + " full screen; " + keys(HostKey::kNextPalette) +
               " the next palette, " + keys(HostKey::kNextScaling) + " the next scaling; " +
               keys(HostKey::kScreenshot) +
               " saves a PNG screenshot as hypercube-NNNN.png (the first free number) in the "
               "capture folder (--capture-dir, default the current folder); " +
               keys(HostKey::kToggleCapture) +
               " starts and stops an animated GIF capture, hypercube-NNNN.gif, there. "
               "A capture by key and --gif are apart: each keeps every picture of its own span.");
    // Every option is taken once; a second one is refused below in our own words.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--version", text.version, "Show the version and the licence");
    app.add_flag("--headless", o.headless, "Run with no window (keys from --keys or --keys-file)");
    app.add_option("--adapter", text.adapter,
                   "Display adapter fitted: " + AdapterNames(true) + ", or a driver number")
        ->type_name("NAME");
    app.add_option("--memory", text.memory,
                   "Bytes of memory left to the program, 1 to " + std::to_string(Pool::kMaxSize) +
                       " (default " + std::to_string(kDefaultPoolBytes) + ")")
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

// --config: the file is found before the parse (NamedSettings) and read by ReadSettings, never
// by the library, which would read it with no limit.
void AddConfigOption(CLI::App& app, std::string& given) {
    app.add_option("--config", given,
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
    std::string given;
    AddConfigOption(app, given);
    std::vector<std::string> names;
    // From the names themselves: get_name() is empty for an option left out of the help.
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return names;
}

namespace {

// An option the command line does not know, an empty value after "=" or a bad --fullscreen
// value: said in our words, before the parser would say it in its own.
std::optional<OptionsExit> RefuseUnknownOptions(const CLI::App& app, int argc,
                                                const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg.rfind("--", 0) != 0) continue;
        const std::string name = arg.substr(0, arg.find('='));
        if (app.get_option_no_throw(name) == nullptr && name != "--help") {
            std::string message = "unknown option " + name;
            // The option meant: the one it begins, or one a letter or two away.
            for (const CLI::Option* option : app.get_options()) {
                const std::string known = option->get_name();
                if (known.rfind(name, 0) == 0 || EditDistance(known, name) <= 2) {
                    message += "; did you mean " + known + "?";
                    break;
                }
            }
            return OptionsExit{Fail(message)};
        }
        if (arg.size() == name.size() + 1 && arg.back() == '=')
            return OptionsExit{Fail(name + ": no value after \"=\"")};
        if (name == "--fullscreen" && arg.size() > name.size() && !TrueOrFalse(arg.substr(13)))
            return OptionsExit{Fail("--fullscreen: true or false, not \"" + arg.substr(13) + "\"")};
    }
    return std::nullopt;
}

// The adapter and the memory, as the machine takes them.
std::optional<OptionsExit> ReadMachine(const CLI::App& app, const CommandLineText& text,
                                       Options& o) {
    const auto machine = AdapterByName(text.adapter, o.machine);
    if (!machine) return OptionsExit{Fail("--adapter: " + AdapterRefusal(text.adapter))};
    o.machine = *machine;
    if (!text.memory.empty() || app.count("--memory") > 0) {
        const auto size = PoolSizeFromText(text.memory);
        if (const auto* error = std::get_if<std::string>(&size))
            return OptionsExit{Fail("--memory: " + *error)};
        o.machine.pool_bytes = std::get<std::int32_t>(size);
    }
    if (app.count("--trace") > 0 && !o.headless)
        return OptionsExit{Fail("--trace: a trace is kept only by a headless run; add --headless")};
    return std::nullopt;
}

// The key script of --keys or --keys-file, as keys; the key file's identity, an input.
std::optional<OptionsExit> ReadKeys(const CLI::App& app, CommandLineText& text, Options& o,
                                    std::string& key_file_identity) {
    std::string script;
    bool have_script = false;
    if (app.count("--keys") > 0) {
        script = std::move(text.keys);
        have_script = true;
    } else if (app.count("--keys-file") > 0) {
        KeyFile file = ReadKeyFile(text.keys_file);
        if (!file.error.empty()) return OptionsExit{Fail(file.error)};
        key_file_identity = file.identity;
        script = std::move(file.text);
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
    return std::nullopt;
}

// Every output checked before the run, and every bad one reported, not only the first: the
// capture folder, the files, and the inputs no output may name.
std::optional<OptionsExit> CheckOutputs(const CLI::App& app, Options& o,
                                        std::vector<std::string> inputs) {
    if (app.count("--capture-dir") > 0 || !o.capture_dir.empty()) {
        // Checked as a file in it would be: a run is not wasted on captures that cannot be had.
        const std::string problem =
            o.capture_dir.empty() ? "an empty folder name" : CaptureFolderProblem(o.capture_dir);
        if (!problem.empty()) return OptionsExit{Fail("--capture-dir: " + problem)};
    }
    // The program itself is an input too, and the window's module and its state file (which
    // need not exist yet).
    for (const std::string& input : {std::string("/proc/self/exe")}) {
        const int fd = input.empty() ? -1 : open(input.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) continue;
        inputs.push_back(FileIdentity(fd));
        close(fd);
    }
    for (const std::string& input : WindowInputs())
        if (std::string identity = OutputIdentity(input); !identity.empty() && identity[0] != '?')
            inputs.push_back(std::move(identity));
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, std::string>> outputs;  // option, what it names
    for (const auto& [name, path] : {std::pair{"--screenshot", &o.screenshot},
                                     std::pair{"--trace", &o.trace}, std::pair{"--gif", &o.gif}}) {
        if (app.count(name) == 0) continue;
        const std::string identity = OutputIdentity(*path);
        if (!identity.empty() &&
            std::find(inputs.begin(), inputs.end(), identity) != inputs.end()) {
            problems.push_back(std::string(name) + ": " + *path +
                               " is an input of this run (the key file, the settings file, the "
                               "program, the window's module or its state file); an output "
                               "never replaces one");
            continue;
        }
        const std::string problem = CheckOutputPath(*path);
        if (!problem.empty()) {
            problems.push_back(std::string(name) + ": " + problem);
            continue;
        }
        for (const auto& [other, same] : outputs)
            if (!identity.empty() && identity == same)
                problems.push_back(other + " and " + name + " name the same file, " + *path);
        outputs.emplace_back(name, identity);
    }
    if (!problems.empty()) {
        for (std::size_t i = 0; i + 1 < problems.size(); ++i) Say(problems[i]);
        return OptionsExit{Fail(problems.back())};
    }
    return std::nullopt;
}

}  // namespace

std::variant<Options, OptionsExit> ParseOptions(int argc, const char* const* argv) {
    SetGiven({argv + std::min(argc, 1), argv + argc});
    SetNoticeSink(Say);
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
    const std::string settings = named.value_or(headless_asked ? "" : DefaultSettingsPath());
    std::string settings_given;
    AddConfigOption(app, settings_given);
    // Read before the command line, which then overrides what it names; a broken file is
    // reported only once --help and --version have had their say.
    AddGiven(settings);  // from the environment, quoted like the rest
    SettingsFile settings_file;
    std::string settings_note;
    bool settings_there = named.has_value();
    // The user's own file is read only from folders of the user's own (XDG's rule): settings
    // another user could write would choose where our captures go.
    if (!settings.empty() && !named) {
        const std::string problem = PrivateFileProblem(settings, 2, settings_there);
        if (!problem.empty()) settings_note = "settings file " + settings + " not read: " + problem;
    }
    if (settings_there) settings_file = ReadSettings(settings, named.has_value(), o);
    if (auto refused = RefuseUnknownOptions(app, argc, argv)) return *refused;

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
    if (!settings_file.problem.empty()) return OptionsExit{Fail(settings_file.problem)};
    if (!settings_note.empty()) Say(settings_note);

    if (auto refused = ReadMachine(app, text, o)) return *refused;
    std::string key_file_identity;
    if (auto refused = ReadKeys(app, text, o, key_file_identity)) return *refused;
    // The inputs no output may name: the key file, the settings file and the program itself.
    if (auto refused = CheckOutputs(app, o, {key_file_identity, settings_file.identity}))
        return *refused;
    return o;
}

}  // namespace platform
