// The facts the fuzz target's seeds are made from, as the program has them: the adapters in
// the input's order, the pool's default and largest size, and for each layout what the driver
// and a frame take from the pool. make_corpus.py reads them, so no seed restates a number.
#include <cstdio>
#include <string>

#include "fuzz_input.hpp"
#include "harness.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/pool.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"

int main() {
    std::printf("default_pool %d\nmax_pool %d\nframe_reserve %d\nadapters",
                static_cast<int>(platform::kDefaultPoolBytes),
                static_cast<int>(platform::Pool::kMaxSize), static_cast<int>(kFrameReserve));
    for (const char* name : fuzz_input::kAdapters) std::printf(" %s", name);
    std::printf("\n");
    for (const char* layout : {"cga", "hercules"}) {
        testing_support::Setup setup;
        setup.adapter = layout;
        const testing_support::Machine machine(setup);
        std::printf("driver_%s %d\nframe_%s %d\n", layout,
                    static_cast<int>(platform::TheMachine().graph.driver_block_size), layout,
                    static_cast<int>(FrameBytes));
    }
    return 0;
}
