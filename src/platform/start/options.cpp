#include "platform/start/options.hpp"

#include <fcntl.h>
#include <poll.h>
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
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/files/capture.hpp"
#include "platform/files/notice.hpp"
#include "platform/files/output_file.hpp"
#include "platform/keys/decimal.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/keys/pc_keys.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/pc/program_end.hpp"
#include "platform/picture/presenter.hpp"
#include "platform/start/make_host.hpp"
#include "platform/start/settings_file.hpp"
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
            // On the reader already open: a writer that comes, writes and goes before a second
            // open would leave that open waiting for ever. The keys, or the end of a writer
            // that came and went, wake it.
            pollfd waiting{fd, POLLIN, 0};
            while (poll(&waiting, 1, -1) < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                close(fd);
                return why(error);
            }
        }
    }
    // The rest is read as it comes.
    if (const int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.identity = FileIdentity(fd);
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        file.text.reserve(
            static_cast<std::size_t>(std::min<off_t>(st.st_size, kMaxKeyScriptBytes + 2)) + 1);
    // Left uncleared: read fills what is used.
    constexpr std::size_t kChunk = 65536;
    const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.get(), kChunk);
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
        file.text.append(chunk.get(), static_cast<std::size_t>(n));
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

// What the command line's own options are read into, beside Options.
struct CommandLineText {
    std::string adapter{DefaultAdapterName()};
    std::string memory;
    std::string keys;
    std::string keys_file;
    bool version = false;
};

// Every option but --config, with the program's description: one list for parsing, --help and
// OptionNames(); without the window's options when `window` is false.
void AddCommandLineOptions(CLI::App& app, Options& o, CommandLineText& text, bool window = true) {
    app.description(
        "hypercube: an interactive viewer of the four-dimensional cube, on an emulated PC "
        "with a two-colour graphics card.\n"
        "Keys: 1-6 and Q W E R T Y turn the cube in the six planes of 4-space, Z resets it, "
        "X starts and stops a recording, C plays it back, V shows the about box, Esc ends.");
    const auto keys = [](HostKey key) { return WindowChordNames(key); };
    app.footer("Keys of the window itself (never passed to the program): " +
               keys(HostKey::kToggleFullscreen) + " full screen; " + keys(HostKey::kNextPhosphor) +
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
    app.add_option("--max-pictures", o.max_pictures,
                   "Headless: stop the run, writing what was asked, once the key script has "
                   "made this many pictures, play back frames included (1 to " +
                       std::to_string(std::numeric_limits<int>::max()) + ", default " +
                       std::to_string(kDefaultMaxPictures) + ")")
        ->type_name("N")
        ->transform(Decimal(1, std::numeric_limits<int>::max()));
    app.add_option("--max-output-mib", o.max_output_mib,
                   "Headless: stop the run the same way once the trace or the GIF reaches this "
                   "many MiB (1 to 1048576, default " +
                       std::to_string(kDefaultMaxOutputMiB) + ")")
        ->type_name("MIB")
        ->transform(Decimal(1, 1 << 20));
    for (CLI::Option* option : app.get_options()) option->configurable(false);
    if (window) AddWindowOptions(app, o);
}

// Whether an argument may name a window option, or ask for the help that lists them: any
// argument that begins with "-" and is not one of the command line's own. Setting up the
// window's options is much of what a headless start does itself; a command line that names
// none of them parses alike without them.
bool MayNameWindowOption(const CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.empty() || arg[0] != '-') continue;
        const CLI::Option* option =
            app.get_option_no_throw(std::string(arg.substr(0, arg.find('='))));
        if (option == nullptr || option == app.get_help_ptr()) return true;
    }
    return false;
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
    const CLI::Option* capture_dir = app.get_option_no_throw("--capture-dir");
    if ((capture_dir != nullptr && capture_dir->count() > 0) || !o.capture_dir.empty()) {
        // Checked as a file in it would be: a run is not wasted on captures that cannot be had.
        const std::string problem =
            o.capture_dir.empty() ? "an empty folder name" : CaptureFolderProblem(o.capture_dir);
        if (!problem.empty()) return OptionsExit{Fail("--capture-dir: " + problem)};
    }
    // The program itself is an input too, and the window's module and its state file (which
    // need not exist yet): looked for once an output is given (most runs give none, and
    // finding the module's places is a good part of a start).
    bool gathered = false;
    const auto gather = [&inputs, &gathered] {
        if (gathered) return;
        gathered = true;
        for (const std::string& input : {std::string("/proc/self/exe")}) {
            const int fd = input.empty() ? -1 : open(input.c_str(), O_PATH | O_CLOEXEC);
            if (fd < 0) continue;
            inputs.push_back(FileIdentity(fd));
            close(fd);
        }
        for (const std::string& input : WindowInputs())
            if (std::string identity = OutputIdentity(input);
                !identity.empty() && identity[0] != '?')
                inputs.push_back(std::move(identity));
    };
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, std::string>> outputs;  // option, what it names
    for (const auto& [name, path] : {std::pair{"--screenshot", &o.screenshot},
                                     std::pair{"--trace", &o.trace}, std::pair{"--gif", &o.gif}}) {
        if (app.count(name) == 0) continue;
        gather();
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
    AddCommandLineOptions(app, o, text, false);
    if (MayNameWindowOption(app, argc, argv)) AddWindowOptions(app, o);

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
