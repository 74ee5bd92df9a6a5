// The checking host of the fuzz target and the soak runs must notice a broken invariant: each
// case breaks one behind the program's back, between two keys, and looks for the report.
#include "checking_host.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "platform/headless/headless.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"
#include "platform/start/options.hpp"
#include "recorder/recorder.hpp"

namespace {

using testing_support::CheckingHost;

struct Checked {
    int code;
    std::string report;
};

// Runs `script` on the default machine with `pool` bytes; `tamper` runs once, while the
// program waits for the key that has `keys_left` keys after it (counting itself).
Checked RunChecked(const std::string& script, std::size_t keys_left = 0,
                   const std::function<void()>& tamper = {},
                   std::int32_t pool = platform::kDefaultPoolBytes) {
    std::istringstream in;
    std::ostringstream out;
    auto keys = std::get<std::vector<platform::KeyPress>>(platform::ParseKeyScript(script));
    platform::HeadlessHost headless(keys, in, out);
    bool done = false;
    headless.on_show = [&](const platform::Screen&, platform::ShowReason, std::int64_t) {
        if (!done && tamper && headless.keys_left() == keys_left) {
            done = true;
            tamper();
        }
    };
    CheckingHost host(headless);
    platform::MachineConfig config;
    config.pool_bytes = pool;
    platform::Boot(config, host);
    const int code = platform::Run(RunHypercube);
    return {code, host.CheckEnd(code)};
}

TEST(CheckingHost, PassesRunsThatKeepEveryInvariant) {
    // Recording, stopping, play back and the about box in each state, one with no room left.
    EXPECT_EQ(RunChecked("vax12vbx34xvcc5x<Esc>").report, "");
    EXPECT_EQ(RunChecked("x1v2<Esc>", 0, {}, 10349 + 2632 + 101 + 150).report, "");
    // A failed start ends with 1 and the graphics error.
    const Checked failed = RunChecked("1<Esc>", 0, {}, 5000);
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.report, "");
}

TEST(CheckingHost, ReportsEachBrokenInvariant) {
    struct Case {
        const char* name;
        std::function<void()> tamper;
        const char* report;
    };
    const Case cases[] = {
        {"closing point moved", [] { Path[33][4] = std::nextafter(Path[33][4], 3.0); },
         "point 33 is not point 1 in coordinate 4"},
        {"coordinate out of bounds", [] { Path[7][3] = 2.001; }, "point 7 coordinate 3 is 2.001"},
        {"full store left running", [] { FrameCount = 300; }, "FrameCount 300 while recording"},
        {"slot beyond the frames stored", [] { Frames[10] = Frames[1]; }, "slot 10 holds a block"},
        {"frame dropped from its slot", [] { Frames[2] = nullptr; }, "slot 2 is empty"},
        {"block taken behind the program's back", [] { (void)TakeBlock(64); },
         "miss 64 bytes of the pool in 1 pieces"},
        {"frame given back but kept", [] { GiveBackBlock(Frames[3], 2632); }, "overlaps"},
    };
    for (const auto& c : cases) {
        // Tampered while recording, before "5", with frames 1 to 4 stored.
        const Checked r = RunChecked("x12345<Esc>", 2, c.tamper);
        EXPECT_NE(r.report.find(c.report), std::string::npos) << c.name << ": " << r.report;
        EXPECT_NE(r.report.find("before key 6"), std::string::npos) << c.name << ": " << r.report;
    }
}

TEST(CheckingHost, ReportsARunTimeErrorExit) {
    // A view too large for a 16-bit block size: the about box's narrowing fails.
    const Checked r = RunChecked("1v<Esc>", 2, [] { FrameBytes = 70000; });
    EXPECT_EQ(r.code, platform::kRangeCheck);
    EXPECT_EQ(r.report.rfind("exit code 201: Runtime error 201 at ", 0), 0u) << r.report;
}

}  // namespace
