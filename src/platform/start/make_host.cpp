/*
 * Picks and builds the host of a run, and works out the paths and settings the window needs. Where
 * a window module is built in and no headless run is asked for, the module is loaded at run time
 * and its factory makes the host. If that fails, a headless host takes its place and carries the
 * reason in refuse_screen. WindowInputs lists the same module places the loader tries.
 */
#include "platform/start/make_host.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/files/notice.hpp"
#include "platform/headless/headless.hpp"
#include "platform/window/window_settings.hpp"

#ifdef HYPERCUBE_WINDOW_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace platform {
namespace {

std::unique_ptr<HeadlessHost> Headless(const Options& options) {
    auto host = std::make_unique<HeadlessHost>(
        options.keys.value_or(std::vector<KeyPress>{}), std::cin, std::cout,
        HeadlessOutputs{options.screenshot, options.trace, options.gif, options.playback_fps,
                        options.max_pictures, options.max_output_mib});
    host->on_stopped = [](const std::string& line) { std::cerr << "hypercube: " << line << '\n'; };
    // A script given empty ends as quietly as one used up.
    if (!options.keys) host->on_no_keys = [](const std::string& line) { Notice(line); };
    return host;
}

#ifdef HYPERCUBE_WINDOW_MODULE
using MakeWindowHost = Host* (*)(const WindowSettings&);

// The module stands beside the program in a build, and in the library folder once installed.
std::vector<std::filesystem::path> ModulePlaces() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link leads to the executable itself, so a program started through a symlink still looks
    // beside the real file. An unreadable link sets ec instead of throwing, and the current folder
    // is used.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    const fs::path folder = ec ? fs::path(".") : program.parent_path();
    // This place stays first: LoadWindowModule takes its folder for the "not found" message.
    std::vector<fs::path> places{folder / HYPERCUBE_WINDOW_MODULE};
#ifdef HYPERCUBE_WINDOW_MODULE_DIR
    // A relative module folder is taken from the program's; an absolute one replaces it, as the
    // path operator does.
    places.push_back(folder / HYPERCUBE_WINDOW_MODULE_DIR / HYPERCUBE_WINDOW_MODULE);
#endif
    return places;
}

// Gives the factory of the first place that has one, else null with `error` filled; a later
// place's failure overwrites an earlier one's.
MakeWindowHost LoadWindowModule(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::vector<fs::path> places = ModulePlaces();
    const fs::path folder = places.front().parent_path();
    for (const fs::path& place : places) {
        if (!fs::exists(place, ec)) continue;
        // RTLD_NOW makes an unresolved function fail here, where the headless fallback is still
        // possible, not in the middle of a run. Once the factory is found the handle stays open,
        // since the host's code lives in the module.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            error = dlerror();
            continue;
        }
        // The module must export exactly this unmangled name with MakeWindowHost's signature; the
        // cast cannot check it.
        if (void* make = dlsym(module, "HypercubeMakeWindowHost"))
            return reinterpret_cast<MakeWindowHost>(make);
        error = place.string() + " has no window host";
    }
    // A module that was there but failed keeps its own reason.
    if (error.empty())
        error = std::string(HYPERCUBE_WINDOW_MODULE) + " was not found beside " + folder.string();
    return nullptr;
}
#endif

}  // namespace

// Where the window keeps its size, place and full screen: $XDG_STATE_HOME/hypercube/ (an
// absolute one only, as the base directory rules ask), else ~/.local/state/hypercube/.
std::string WindowStatePath() {
    // With "/s" the path is "/s/hypercube/window.state"; an empty or relative value falls through
    // to HOME.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/hypercube/window.state";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::string(home) + "/.local/state/hypercube/window.state";
    return {};
}

std::vector<std::string> WindowInputs() {
    std::vector<std::string> inputs;
#ifdef HYPERCUBE_WINDOW_MODULE
    for (const std::filesystem::path& place : ModulePlaces()) inputs.push_back(place.string());
#endif
    if (std::string state = WindowStatePath(); !state.empty()) inputs.push_back(std::move(state));
    return inputs;
}

WindowSettings WindowSettingsOf(const Options& options) {
    WindowSettings settings;
    settings.state_file = WindowStatePath();
    // No script and an empty one look alike to the window; the headless host tells them apart
    // through on_no_keys.
    settings.keys = options.keys.value_or(std::vector<KeyPress>{});
    settings.scale = options.scale;
    // The options have checked the names.
    if (const Scaling* scaling = ScalingByName(options.scaling)) settings.scaling = *scaling;
    settings.capture_shown = options.capture == "shown";
    settings.capture_dir = options.capture_dir;
    settings.fullscreen = options.fullscreen;
    // The options have checked the name.
    if (const Phosphor* palette = PhosphorByName(options.palette))
        settings.phosphor = palette->colour;
    settings.playback_fps = options.playback_fps;
    settings.gif = options.gif;
    settings.screenshot = options.screenshot;
    return settings;
}

std::unique_ptr<Host> MakeHost(const Options& options) {
#ifdef HYPERCUBE_WINDOW_MODULE
    if (!options.headless) {
        std::string error;
        // The factory returns a bare pointer, which the unique_ptr takes over and deletes as a
        // Host.
        if (const MakeWindowHost make = LoadWindowModule(error))
            return std::unique_ptr<Host>(make(WindowSettingsOf(options)));
        // No window to be had: graphics fails to start and says why.
        auto host = Headless(options);
        host->refuse_screen = "No window (" + error + "); --headless runs without one";
        return host;
    }
#endif
    return Headless(options);
}

}  // namespace platform
