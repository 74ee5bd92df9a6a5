// Play back of a recording of N frames: its time should grow with N and with nothing else.
#include <benchmark/benchmark.h>

#include <string>

#include "harness.hpp"
#include "recorder/recorder.hpp"
#include "shell/main_loop.hpp"

namespace {

void BM_PlayBack(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    // Start recording, one frame a rotation key, stop; the key loop ends with the script.
    std::string keys = "x";
    for (int i = 0; i < frames; ++i) keys += "4526"[i / 12 % 4];
    keys += "x";
    testing_support::Machine machine({}, keys);
    machine.Call(MainLoop);
    machine.host().record_trace = false;
    if (Recording || FrameCount != frames) {
        state.SkipWithError(("recorded " + std::to_string(FrameCount) + " frames").c_str());
        return;
    }
    for (auto _ : state) PlayBack();
    state.SetComplexityN(frames);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_PlayBack)->Arg(50)->Arg(100)->Arg(200)->Complexity(benchmark::oN);

}  // namespace
