// getimage and putimage of the view, beside a memcpy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "panel/panel.hpp"
#include "platform/pc/graph.hpp"
#include "shell/layout.hpp"

namespace {

// A started machine with the figure in the view, as a capture would find it.
struct ViewFixture {
    testing_support::Machine machine;
    std::vector<unsigned char> block;

    explicit ViewFixture(const std::string& adapter) : machine(Setup(adapter)) {
        // No trace lines pile up over millions of frames.
        machine.host().record_trace = false;
        RotatePlane(1, 4, 3);
        RotatePlane(2, 3, 1);
        DrawCube(DrawColor);
        DrawFrame(View);
        block.resize(static_cast<std::size_t>(FrameBytes));
        getimage(View.x1, View.y1, View.x2, View.y2, block.data());
    }
    static testing_support::Setup Setup(const std::string& adapter) {
        testing_support::Setup setup;
        setup.adapter = adapter;
        return setup;
    }
};

void BM_GetImage(benchmark::State& state, const std::string& adapter) {
    ViewFixture f(adapter);
    for (auto _ : state) {
        getimage(View.x1, View.y1, View.x2, View.y2, f.block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FrameBytes);
}
BENCHMARK_CAPTURE(BM_GetImage, CGA, std::string("cga"));
BENCHMARK_CAPTURE(BM_GetImage, Hercules, std::string("hercules"));

void BM_PutImage(benchmark::State& state, const std::string& adapter) {
    ViewFixture f(adapter);
    for (auto _ : state) {
        putimage(View.x1, View.y1, f.block.data(), ReplacePixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FrameBytes);
}
BENCHMARK_CAPTURE(BM_PutImage, CGA, std::string("cga"));
BENCHMARK_CAPTURE(BM_PutImage, Hercules, std::string("hercules"));

// The anchor: FrameBytes bytes moved by memcpy, between buffers of the same sizes.
void BM_Memcpy(benchmark::State& state, const std::string& adapter) {
    ViewFixture f(adapter);
    std::vector<unsigned char> to(f.block.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.block.data());
        std::memcpy(to.data(), f.block.data(), f.block.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FrameBytes);
}
BENCHMARK_CAPTURE(BM_Memcpy, CGA, std::string("cga"));
BENCHMARK_CAPTURE(BM_Memcpy, Hercules, std::string("hercules"));

}  // namespace
