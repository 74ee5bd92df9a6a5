// The presenter's picture of one rotation key in a window of a user's size, beside the key's
// own work (BM_RotationKey): the screens of a cycle of keys are made first, so only the
// presenter is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "key_screens.hpp"
#include "platform/picture/presenter.hpp"

namespace {

void BM_PresentKey(benchmark::State& state) {
    static const std::vector<platform::Screen> screens = bench_support::KeyScreens();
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
