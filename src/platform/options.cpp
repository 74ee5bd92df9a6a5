/*
 * Turns the command line into checked Options, or into an exit code whose text has already been
 * printed. CLI11 splits the arguments and checks the fixed choices; numbers stay text until the
 * code here has judged them, so their messages are its own. After that come repeated options, the
 * version, the machine, the numbers, the key script and last the output paths. The first failure
 * ends the run of checks, so later steps can rely on earlier ones.
 */
#include "platform/options.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <tuple>

#include "platform/decimal.hpp"
#include "platform/keyscript.hpp"
#include "platform/output_file.hpp"
#include "platform/palette.hpp"

namespace platform {

namespace {

// Returns the exit code for a wrong command line, so that callers can print and leave in one
// expression.
int Fail(const std::string& message) {
    std::cerr << "hypercube: " << message << "\nRun with --help for the options.\n";
    return 2;
}

// Help and version go to standard output; a failed write there is an error like any other.
int Print(const std::string& text, const char* what) {
    // Cleared so that an error left by some earlier call is not blamed for this write. The flush
    // makes a failure show here, and EIO stands in when the stream fails without setting errno.
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::cout.clear();
    std::cerr << "hypercube: cannot write the " << what << ": " << std::strerror(error) << '\n';
    return kWriteFailed;
}

// A whole number in decimal within [low, high], or the message that says why not.
std::variant<int, std::string> Whole(const std::string& option, const std::string& text, int low,
                                     int high) {
    // Both bounds are ints, so a number accepted within them survives the cast from long long.
    const auto value = ParseDecimal(text, low, high);
    if (const auto* number = std::get_if<long long>(&value)) return static_cast<int>(*number);
    if (std::get<DecimalError>(value) == DecimalError::kNotANumber)
        return option + ": \"" + text + "\" is not a number";
    return option + ": \"" + text + "\" is out of range: " + std::to_string(low) + " to " +
           std::to_string(high);
}

// An empty error means the text was read; an empty text alone is no failure, as the file may be
// empty.
struct KeyFile {
    std::string text;
    std::string error;  // why it cannot be read, when it cannot
};

// The key file, read whole but never past the limit, so an endless stream is refused too.
KeyFile ReadKeyFile(const std::string& path) {
    const auto why = [&path](int error) {
        return KeyFile{{}, "--keys-file: cannot read " + path + ": " + std::strerror(error)};
    };
    // O_NOCTTY keeps a terminal named as the file from becoming the controlling terminal of the
    // process.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return why(errno);
    // Zeroed so that when fstat fails the mode matches neither a folder nor a regular file, and
    // the reading simply goes ahead.
    struct stat st {};
    // A folder can be opened for reading and would fail only at the first read, so it is caught
    // here with a clearer message.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return KeyFile{{}, "--keys-file: " + path + " is a folder, not a key script"};
    }
    KeyFile file;
    // The size only saves reallocations and is capped at the limit, so a huge file does not claim
    // its full size in memory. Pipes and devices have no useful size and grow as they are read.
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        file.text.reserve(
            static_cast<std::size_t>(std::min<off_t>(st.st_size, kMaxKeyScriptBytes)) + 1);
    std::vector<char> chunk(65536);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // A read interrupted by a signal before any data came is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            close(fd);
            return why(error);
        }
        if (n == 0) break;
        // Tested before the append, so the text never grows past the limit. A script of exactly
        // kMaxKeyScriptBytes passes; one byte more is refused.
        if (file.text.size() + static_cast<std::size_t>(n) > kMaxKeyScriptBytes) {
            close(fd);
            return KeyFile{{},
                           "--keys-file: " + path + " is longer than a key script may be (" +
                               std::to_string(kMaxKeyScriptBytes / (1024 * 1024)) + " MiB)"};
        }
        file.text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return file;
}

}  // namespace

std::variant<Options, OptionsExit> ParseOptions(int argc, const char* const* argv) {
    Options o;
    std::string adapter = "vga";
    std::string memory;
    std::string keys;
    std::string keys_file;
    std::string scale;
    std::string playback_fps;

    CLI::App app{
        "hypercube: an interactive viewer of the four-dimensional cube, on an emulated PC "
        "with a two-colour graphics card.\n"
        "Keys: 1-6 and Q W E R T Y turn the cube in the six planes of 4-space, Z resets it, "
        "X starts and stops a recording, C plays it back, V shows the about box, Esc ends."};
    // Every option is taken once; a second one is refused below in our own words.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.footer(
        "Keys of the window itself (never passed to the program): Alt+Enter full screen; "
        "Ctrl+F5 saves a PNG screenshot as hypercube-NNNN.png in the current folder; "
        "Ctrl+Shift+F5 (or Ctrl+Alt+F5) starts and stops an animated GIF capture, "
        "hypercube-NNNN.gif.");
    bool version = false;
    app.add_flag("--version", version, "Show the version and the licence");
    app.add_flag("--headless", o.headless, "Run with no window (keys from --keys or --keys-file)");
    app.add_option(
           "--adapter", adapter,
           "Display adapter fitted: vga (default), ega, cga, hercules, none, or a driver number")
        ->type_name("NAME");
    app.add_option("--memory", memory,
                   "Bytes of memory left to the program, 1 to 655360 (default " +
                       std::to_string(kDefaultPoolBytes) + ")")
        ->type_name("BYTES");
    auto* keys_opt = app.add_option("--keys", keys,
                                    "Key script typed first: characters as typed, named keys as " +
                                        KeyScriptNames())
                         ->type_name("SCRIPT");
    auto* file_opt =
        app.add_option("--keys-file", keys_file,
                       "Read the key script from a file (at most " +
                           std::to_string(kMaxKeyScriptBytes / (1024 * 1024)) + " MiB)")
            ->type_name("FILE");
    // Giving both is a parse error, so at most one of the two branches that fetch the script
    // further down can apply.
    keys_opt->excludes(file_opt);
    app.add_option("--screenshot", o.screenshot,
                   "Write the screen as a PNG when the key script is used up or the program ends")
        ->type_name("FILE");
    app.add_option("--trace", o.trace,
                   "Headless: write speaker, wait, console and end events with their time")
        ->type_name("FILE");
    app.add_option("--gif", o.gif, "Write an animated GIF of everything shown")->type_name("FILE");
    app.add_option("--scale", scale, "Window size as a multiple of the screen height, 1 to 16")
        ->type_name("N");
    app.add_option("--scaling", o.scaling,
                   "Window picture: sharp (default; square pixels, even columns at every size), "
                   "nearest, or integer (whole multiples only, letterboxed)")
        ->type_name("FILTER")
        ->check(CLI::IsMember({"sharp", "nearest", "integer"}));
    app.add_flag("--fullscreen", o.fullscreen, "Start in full screen (Alt+Enter toggles)");
    // The accepted names come from the palette table itself, so a palette added there is accepted
    // here without a change.
    std::vector<std::string> palettes;
    palettes.reserve(kPalettes.size());
    for (const Palette& p : kPalettes) palettes.emplace_back(p.name);
    app.add_option("--palette", o.palette, "Phosphor colour: " + PaletteNames(true))
        ->type_name("COLOUR")
        ->check(CLI::IsMember(palettes));
    app.add_option("--playback-fps", playback_fps,
                   "Frames a second at which a play back is shown, 1 to 1000 (default 30)")
        ->type_name("N");

    try {
        // CallForHelp derives from ParseError, so its handler must stand first; otherwise a
        // request for help would end as an error with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return OptionsExit{Print(app.help(), "help")};
    } catch (const CLI::ParseError& e) {
        return OptionsExit{Fail(e.what())};
    }
    // TakeLast lets a repeated option through the parse, but count() still tells how often it was
    // given, flags included.
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 1)
            return OptionsExit{Fail(option->get_name() + " is given more than once")};
    }
    // Answered before the values below are judged, so an unknown adapter beside --version does not
    // matter.
    if (version)
        return OptionsExit{Print("hypercube " HYPERCUBE_VERSION "\nLicence: MIT\n", "version")};

    const auto machine = AdapterByName(adapter, o.machine);
    if (!machine)
        return OptionsExit{Fail("--adapter: unknown adapter \"" + adapter +
                                "\" (vga, ega, cga, hercules, none or a driver number)")};
    // Replaces the machine as a whole, so the memory size has to be set after it, not before.
    o.machine = *machine;
    // The count catches an option given with an empty value, which is then judged like any other
    // text instead of passing for the default.
    if (!memory.empty() || app.count("--memory") > 0) {
        const auto size = PoolSizeFromText(memory);
        if (const auto* error = std::get_if<std::string>(&size))
            return OptionsExit{Fail("--memory: " + *error)};
        o.machine.pool_bytes = std::get<std::int32_t>(size);
    }
    // Each row holds the option, its text, where the number goes and its bounds. An option not
    // given leaves the default in Options; --scale 20 fails with "out of range: 1 to 16".
    for (const auto& [name, text, value, low, high] :
         {std::tuple{"--scale", &scale, &o.scale, 1, 16},
          std::tuple{"--playback-fps", &playback_fps, &o.playback_fps, 1, 1000}}) {
        if (app.count(name) == 0) continue;
        const auto number = Whole(name, *text, low, high);
        if (const auto* error = std::get_if<std::string>(&number)) return OptionsExit{Fail(*error)};
        *value = std::get<int>(number);
    }
    if (app.count("--trace") > 0 && !o.headless)
        return OptionsExit{Fail("--trace: a trace is kept only by a headless run; add --headless")};

    std::string script;
    bool have_script = false;
    if (app.count("--keys") > 0) {
        script = std::move(keys);
        have_script = true;
    } else if (app.count("--keys-file") > 0) {
        KeyFile file = ReadKeyFile(keys_file);
        if (!file.error.empty()) return OptionsExit{Fail(file.error)};
        // Only line ends at the very end are removed, and only for a file. Those inside the script
        // stay and become keys.
        script = std::move(file.text);
        // A final line end is the file's, not a key.
        while (!script.empty() && (script.back() == '\n' || script.back() == '\r'))
            script.pop_back();
        have_script = true;
    }
    if (have_script) {
        auto parsed = ParseKeyScript(script);
        // Swapping with an empty string gives the buffer back, which clear() need not do; a script
        // may be megabytes long.
        std::string{}.swap(script);  // the keys alone from here on
        if (const auto* error = std::get_if<KeyScriptError>(&parsed))
            return OptionsExit{
                Fail((app.count("--keys") ? "--keys: " : "--keys-file: ") + error->message)};
        o.keys = std::get<std::vector<KeyPress>>(std::move(parsed));
    }

    std::vector<std::pair<std::string, std::string>> outputs;  // option, what it names
    // Checked before the program starts its work, so a bad path is reported at once and not when
    // the output is due.
    for (const auto& [name, path] : {std::pair{"--screenshot", &o.screenshot},
                                     std::pair{"--trace", &o.trace}, std::pair{"--gif", &o.gif}}) {
        if (app.count(name) == 0) continue;
        const std::string problem = CheckOutputPath(*path);
        if (!problem.empty()) return OptionsExit{Fail(std::string(name) + ": " + problem)};
        const std::string identity = OutputIdentity(*path);
        // Compares identities, not the spelling of the paths, with each output accepted so far. An
        // empty identity matches nothing, so two of those are not taken for the same file.
        for (const auto& [other, same] : outputs)
            if (!identity.empty() && identity == same)
                return OptionsExit{Fail(other + " and " + name + " name the same file, " + *path)};
        outputs.emplace_back(name, identity);
    }
    return o;
}

}  // namespace platform
