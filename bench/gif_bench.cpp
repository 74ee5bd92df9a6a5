// The GIF capture's cost: a whole screen through our LZW beside giflib's encoder of the same
// pixels, and the capture of one rotation key's picture (changed rectangle, LZW) beside the
// key's own work.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "counting_sink.hpp"
#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "platform/files/capture.hpp"
#include "platform/files/gif.hpp"
#include "platform/pc/machine.hpp"
#include "shell/layout.hpp"

namespace {

using bench_support::CountingSink;

// The screen after a few turns, a pixel a byte.
std::vector<std::uint8_t> TurnedPixels(testing_support::Machine& machine) {
    DrawCube(EraseColor);
    RotatePlane(1, 4, +1);
    RotatePlane(2, 3, -1);
    DrawCube(DrawColor);
    const platform::Screen& s = machine.screen();
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) pixels.push_back(s.At(x, y));
    return pixels;
}

void BM_GifScreenOurs(benchmark::State& state) {
    testing_support::Machine machine;
    const auto pixels = TurnedPixels(machine);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        platform::AppendGifImageData(pixels.data(), pixels.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_GifScreenOurs);

int CountOut(GifFileType* gif, const GifByteType*, int length) {
    *static_cast<std::size_t*>(gif->UserData) += static_cast<std::size_t>(length);
    return length;
}

void BM_GifScreenGiflib(benchmark::State& state) {
    testing_support::Machine machine;
    auto pixels = TurnedPixels(machine);
    const platform::Screen& s = machine.screen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        int error = 0;
        GifFileType* gif = EGifOpen(&bytes, CountOut, &error);
        GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
        ColorMapObject* map = GifMakeMapObject(2, colours);
        EGifPutScreenDesc(gif, s.width, s.height, 1, 0, map);
        EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, nullptr);
        for (int y = 0; y < s.height; ++y)
            EGifPutLine(gif, pixels.data() + static_cast<std::size_t>(y) * s.width, s.width);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GifScreenGiflib);

// One rotation key, its picture then captured as a player of the window would: 40 ms apart.
void BM_GifCaptureKey(benchmark::State& state) {
    testing_support::Machine machine;
    DrawCube(DrawColor);
    auto sink = std::make_unique<CountingSink>();
    const CountingSink* counted = sink.get();
    platform::GifCapture gif(std::move(sink));
    std::int64_t ms = 0;
    int step = 0;
    for (auto _ : state) {
        DrawCube(EraseColor);
        RotatePlane(1, 4, +1);
        DrawCube(DrawColor);
        if (++step % 48 == 0) ResetCube();
        ++machine.screen().version;
        gif.AddFrame(machine.screen(), ms += 40);
    }
    gif.Finish(ms + 40);
    state.counters["bytes/key"] =
        static_cast<double>(counted->bytes()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GifCaptureKey);

}  // namespace
