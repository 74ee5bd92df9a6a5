#include "platform/options.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/keyscript.hpp"
#include "platform/output_file.hpp"
#include "platform/palette.hpp"

namespace platform {

namespace {

int Fail(const std::string& message) {
    std::cerr << "hypercube: " << message << "\nRun with --help for the options.\n";
    return 2;
}

}  // namespace

std::variant<Options, OptionsExit> ParseOptions(int argc, const char* const* argv) {
    Options o;
    std::string adapter = "vga";
    std::string memory;
    std::string keys;
    std::string keys_file;

    CLI::App app{
        "hypercube: an interactive viewer of the four-dimensional cube, on an emulated PC "
        "with a two-colour graphics card.\n"
        "Keys: 1-6 and Q W E R T Y turn the cube in the six planes of 4-space, Z resets it, "
        "X starts and stops a recording, C plays it back, V shows the about box, Esc ends."};
    app.footer(
        "Keys of the window itself (never passed to the program): Alt+Enter full screen; "
        "Ctrl+F5 saves a PNG screenshot as hypercube-NNNN.png in the current folder; "
        "Ctrl+Shift+F5 (or Ctrl+Alt+F5) starts and stops an animated GIF capture, "
        "hypercube-NNNN.gif.");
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
    auto* file_opt = app.add_option("--keys-file", keys_file, "Read the key script from a file")
                         ->type_name("FILE");
    keys_opt->excludes(file_opt);
    app.add_option("--screenshot", o.screenshot,
                   "Write the screen as a PNG when the key script is used up or the program ends")
        ->type_name("FILE");
    app.add_option("--trace", o.trace,
                   "Write speaker, wait, console and end events with their time")
        ->type_name("FILE");
    app.add_option("--gif", o.gif, "Write an animated GIF of everything shown")->type_name("FILE");
    app.add_option("--scale", o.scale, "Window size as a multiple of the screen height")
        ->type_name("N")
        ->check(CLI::Range(1, 16));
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
                   "Frames a second at which a play back is shown in the window (default 30)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return OptionsExit{0};
    } catch (const CLI::ParseError& e) {
        return OptionsExit{Fail(e.what())};
    }

    const auto machine = AdapterByName(adapter, o.machine);
    if (!machine)
        return OptionsExit{Fail("--adapter: unknown adapter \"" + adapter +
                                "\" (vga, ega, cga, hercules, none or a driver number)")};
    o.machine = *machine;
    if (!memory.empty() || app.count("--memory") > 0) {
        const auto size = PoolSizeFromText(memory);
        if (const auto* error = std::get_if<std::string>(&size))
            return OptionsExit{Fail("--memory: " + *error)};
        o.machine.pool_bytes = std::get<std::int32_t>(size);
    }

    std::string script;
    bool have_script = false;
    if (app.count("--keys") > 0) {
        script = keys;
        have_script = true;
    } else if (app.count("--keys-file") > 0) {
        std::ifstream in(keys_file, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        // A folder opens like a file on some systems but reads as nothing: not a script.
        std::error_code ec;
        if (!in || in.bad() || std::filesystem::is_directory(keys_file, ec))
            return OptionsExit{Fail("--keys-file: cannot read " + keys_file)};
        script = text.str();
        // A final line end is the file's, not a key.
        while (!script.empty() && (script.back() == '\n' || script.back() == '\r'))
            script.pop_back();
        have_script = true;
    }
    if (have_script) {
        auto parsed = ParseKeyScript(script);
        if (const auto* error = std::get_if<KeyScriptError>(&parsed))
            return OptionsExit{
                Fail((app.count("--keys") ? "--keys: " : "--keys-file: ") + error->message)};
        o.keys = std::get<std::vector<KeyPress>>(std::move(parsed));
    }

    for (const auto& [name, path] : {std::pair{"--screenshot", &o.screenshot},
                                     std::pair{"--trace", &o.trace}, std::pair{"--gif", &o.gif}}) {
        if (app.count(name) == 0) continue;
        const std::string problem = CheckOutputPath(*path);
        if (!problem.empty()) return OptionsExit{Fail(std::string(name) + ": " + problem)};
    }
    return o;
}

}  // namespace platform
