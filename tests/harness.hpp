#pragma once
// Runs the whole program, or parts of it, in-process on a fresh emulated PC with the headless
// host, and hands back what it left behind.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/screen.hpp"

namespace testing_support {

struct Setup {
    std::string adapter = "vga";
    std::int32_t pool_bytes = platform::kDefaultPoolBytes;
    std::string console_input;  // what the user types at a console prompt
};

struct RunResult {
    int exit_code = -1;
    std::vector<std::string> console;
    std::vector<std::string> trace;
    platform::Screen screen;
    int playback_frames = 0;
};

// The whole program with a key script (the syntax of --keys).
RunResult RunProgram(const std::string& keys, const Setup& setup = {});

// A booted machine whose program has been started up to (not into) the key loop: graphics,
// layout, cube and panel are there, so a test can call procedures one by one. Keys, if any,
// are what ReadKeyChar and KeyWaiting will see.
class Machine {
  public:
    explicit Machine(const Setup& setup = {}, const std::string& keys = "");
    // Runs `f`, turning the end of the program into its exit code (-1 when it did not end).
    template <typename F>
    int Call(F&& f) {
        try {
            f();
        } catch (const platform::ProgramEnd& end) {
            return end.code;
        }
        return -1;
    }
    platform::HeadlessHost& host() { return *host_; }
    platform::Screen& screen();

  private:
    std::istringstream in_;
    std::ostringstream out_;
    std::unique_ptr<platform::HeadlessHost> host_;
};

// Pixel helpers.
int CountSet(const platform::Screen& s, int x1, int y1, int x2, int y2);  // inclusive
bool SameRegion(const platform::Screen& a, const platform::Screen& b, int x1, int y1, int x2,
                int y2);

}  // namespace testing_support
