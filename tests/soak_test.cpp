// Long runs of the whole program on the key mix of the soak, with the invariants checked
// before every key. The full million-key run with its memory figures is bench/soak.sh.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "checking_host.hpp"
#include "platform/headless/headless.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/services.hpp"
#include "platform/start/options.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"
#include "soak_keys.hpp"

namespace {

using platform::KeyPress;
using testing_support::CheckingHost;
using testing_support::SoakKeys;

constexpr KeyPress kEscape{27, 0};

struct Soak {
    const char* adapter;
    int keys;
    std::uint32_t seed;
};

class SoakRun : public testing::TestWithParam<Soak> {};

TEST_P(SoakRun, EndsOnEscapeWithEveryBlockBackAfterARestart) {
    const Soak& soak = GetParam();
    SoakKeys mix(soak.seed);
    std::vector<KeyPress> keys;
    for (int i = 0; i < soak.keys; ++i) keys.push_back(mix.Next());
    if (mix.about_open()) keys.push_back({'a', 0});
    // Record twice: whether a recording was running or not, every frame has been given back
    // and none taken since.
    keys.push_back({'x', 0});
    keys.push_back({'x', 0});
    keys.push_back(kEscape);

    std::istringstream in;
    std::ostringstream out;
    platform::HeadlessHost headless(keys, in, out);
    headless.record_trace = true;
    CheckingHost host(headless);
    platform::Boot(*platform::AdapterByName(soak.adapter, {}), host);
    const int code = platform::Run(RunHypercube);

    EXPECT_EQ(host.CheckEnd(code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(headless.keys_left(), 0u) << "the run ended before its Escape";
    EXPECT_TRUE(headless.console().empty());
    // The mix reached what a soak is for: play backs, and recordings stopped by the pool.
    EXPECT_GT(headless.playback_frames(), 0);
    int tones = 0;
    for (const auto& event : headless.trace()) tones += event.ends_with(" tone 440 Hz") ? 1 : 0;
    EXPECT_GT(tones, 0) << "no recording ran out of memory";

    EXPECT_EQ(FrameCount, Recording ? 1 : 0);
    for (int i = 1; i <= kFrameSlots; ++i) EXPECT_EQ(Frames[i], nullptr) << "slot " << i;
    const auto& m = platform::TheMachine();
    EXPECT_EQ(TotalFreeMemory(), m.pool.size() - m.graph.driver_block_size);
    EXPECT_EQ(m.pool.free_ranges().size(), 1u) << "the pool did not merge back into one range";
}

INSTANTIATE_TEST_SUITE_P(Adapters, SoakRun,
                         testing::Values(Soak{"vga", 20000, 1}, Soak{"hercules", 10000, 2}),
                         [](const auto& p) { return std::string(p.param.adapter); });

}  // namespace
