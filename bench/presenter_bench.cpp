// The presenter's picture of one rotation key in a window of a user's size, beside the key's
// own work (BM_RotationKey): the screens of a cycle of keys are made first, so only the
// presenter is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "platform/hosts/presenter.hpp"
#include "shell/layout.hpp"

namespace {

// The six planes, one key each, as a user turning the figure every way in turn; 40 of each.
std::vector<platform::Screen> KeyScreens() {
    testing_support::Setup setup;
    setup.adapter = "cga";
    testing_support::Machine machine(setup);
    DrawCube(DrawColor);
    constexpr std::int16_t kPlanes[6][2] = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 4}};
    std::vector<platform::Screen> screens;
    for (int i = 0; i < 240; ++i) {
        DrawCube(EraseColor);
        RotatePlane(kPlanes[i % 6][0], kPlanes[i % 6][1], 1);
        DrawCube(DrawColor);
        screens.push_back(machine.screen());
    }
    return screens;
}

void BM_PresentKey(benchmark::State& state) {
    static const std::vector<platform::Screen> screens = KeyScreens();
    platform::Presenter presenter;
    presenter.SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    presenter.Present(screens.back());
    std::size_t i = 0;
    std::int64_t pixels = 0;
    for (auto _ : state) {
        const platform::Presenter::Changes& changes = presenter.Present(screens[i]);
        for (const platform::PixelRect& r : changes.spans) pixels += std::int64_t{r.w} * r.h;
        if (++i == screens.size()) i = 0;
    }
    benchmark::DoNotOptimize(presenter.pixels());
    state.counters["pixels"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentKey)->Args({640, 480})->Args({3840, 2160});

}  // namespace
