/*
 * Boots the global emulated machine with a headless host fed by a key script and console text,
 * then either runs the whole program and copies out its results or performs only the start-up
 * steps. Both routes turn a bad key script or adapter name into std::invalid_argument before Boot
 * is called. The pixel helpers compare or count over screens obtained either way.
 */
#include "harness.hpp"

#include <stdexcept>
#include <variant>

#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/start/options.hpp"
#include "shell/layout.hpp"

namespace testing_support {
namespace {

std::vector<platform::KeyPress> Keys(const std::string& script) {
    auto parsed = platform::ParseKeyScript(script);
    if (auto* e = std::get_if<platform::KeyScriptError>(&parsed))
        throw std::invalid_argument(e->message);
    return std::get<std::vector<platform::KeyPress>>(parsed);
}

platform::MachineConfig Config(const Setup& setup) {
    auto config = platform::AdapterByName(setup.adapter, platform::MachineConfig{});
    if (!config) throw std::invalid_argument("adapter " + setup.adapter);
    // Set after the adapter lookup, so the pool size from the setup wins over whatever the
    // returned config holds.
    config->pool_bytes = setup.pool_bytes;
    return *config;
}

}  // namespace

RunResult RunProgram(const std::string& keys, const Setup& setup) {
    std::istringstream in(setup.console_input);
    std::ostringstream out;
    platform::HeadlessHost host(Keys(keys), in, out);
    host.record_trace = true;
    platform::Boot(Config(setup), host);
    RunResult r;
    r.exit_code = platform::Run(RunHypercube);
    host.Finish(r.exit_code, platform::TheMachine().screen);
    r.console = host.console();
    r.trace = host.trace();
    // Assigned into the result by value, so the picture stays readable after a later boot reuses
    // the global machine.
    r.screen = platform::TheMachine().screen;
    r.playback_frames = host.playback_frames();
    // The host dies with this call; nothing may reach it afterwards.
    platform::TheMachine().host = nullptr;
    return r;
}

Machine::Machine(const Setup& setup, const std::string& keys) : in_(setup.console_input) {
    host_ = std::make_unique<platform::HeadlessHost>(Keys(keys), in_, out_);
    host_->record_trace = true;
    platform::Boot(Config(setup), *host_);
    // Call yields -1 when the lambda returns normally; a ProgramEnd thrown by a step skips the
    // remaining ones and yields its code instead.
    const int code = Call([] {
        InitGraphics();
        SetupLayout();
        ResetCube();
        DrawControlPanel();
    });
    if (code != -1)
        throw std::runtime_error("start-up ended the program with code " + std::to_string(code));
}

platform::Screen& Machine::screen() { return platform::TheMachine().screen; }

// Sums At over both inclusive ranges, so corners (0,0) and (3,1) visit 4 * 2 = 8 pixels; reversed
// corners visit none and give 0.
int CountSet(const platform::Screen& s, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += s.At(x, y);
    return n;
}

// Compares the same coordinates in both screens and stops at the first difference; an empty range
// counts as equal.
bool SameRegion(const platform::Screen& a, const platform::Screen& b, int x1, int y1, int x2,
                int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

}  // namespace testing_support
