// The presenter painting the pictures of N rotation keys at an output size, for counting its
// instructions: bench/presenter_cost.sh runs it under callgrind with N keys and with none.
//   hypercube_present_keys WIDTH HEIGHT N [random]
// (the six planes in turn from the start position, or with `random` the user's random keys).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "key_screens.hpp"
#include "platform/picture/presenter.hpp"

int main(int argc, char** argv) {
    const bool random = argc == 5 && std::string_view(argv[4]) == "random";
    if (argc != 4 && !random) {
        std::fprintf(stderr, "usage: hypercube_present_keys WIDTH HEIGHT N [random]\n");
        return 2;
    }
    const int n = std::atoi(argv[3]);
    const std::vector<platform::Screen> screens =
        random ? bench_support::RandomKeyScreens() : bench_support::KeyScreens();
    platform::Presenter presenter;
    presenter.SetSize(std::atoi(argv[1]), std::atoi(argv[2]));
    presenter.Present(screens.back());
    long long pixels = 0;
    for (int i = 0; i < n; ++i)
        for (const platform::PixelRect& r : presenter.Present(screens[i % screens.size()]).spans)
            pixels += static_cast<long long>(r.w) * r.h;
    std::printf("%lld output pixels changed a key\n", n > 0 ? pixels / n : 0);
    return 0;
}
