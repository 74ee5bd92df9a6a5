// One rotation key's work (erase, rotate, draw) on a started machine, beside a plain line
// drawer that writes the same segments into a plain packed buffer; and the same keys with
// each picture captured as --gif captures it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "counting_sink.hpp"
#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "platform/files/capture.hpp"
#include "platform/pc/machine.hpp"
#include "shell/layout.hpp"

namespace {

struct Turn {
    std::int16_t a, b, dir;
};

// Held keys: each turn pressed 48 times, a full circle, so the picture comes back to the start
// and the cube can be reset without leaving anything behind.
constexpr Turn kHeldTurns[] = {{1, 4, +1}, {2, 4, -1}, {1, 3, +1}, {2, 3, -1}, {1, 2, +1}};
constexpr int kPresses = 48;

// The keys of a run: held (runs of one key from a reset cube), or random (any of the twelve
// after any other, from a fixed seed: the user's case, every key moving every edge from ever
// new positions). The cube is reset at the end of each cycle (and, held, of each turn).
struct Keys {
    std::vector<Turn> turns;
    int reset_every;
    bool redrawn_at_reset;  // held keys come back to the start: their reset changes no pixel
};

Keys HeldKeys() {
    Keys keys{{}, kPresses, false};
    for (const Turn& t : kHeldTurns)
        for (int i = 0; i < kPresses; ++i) keys.turns.push_back(t);
    return keys;
}

Keys RandomKeys() {
    constexpr std::int16_t kPlanes[6][2] = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 4}};
    Keys keys{{}, 4096, true};
    std::uint32_t x = 20240601;
    for (int i = 0; i < keys.reset_every; ++i) {
        x = static_cast<std::uint32_t>((std::uint64_t{x} * 16807) % 2147483647);
        const auto& plane = kPlanes[x % 6];
        keys.turns.push_back({plane[0], plane[1], static_cast<std::int16_t>(x / 6 % 2 ? -1 : 1)});
    }
    return keys;
}

Keys KeysNamed(const std::string& pattern) {
    return pattern == "random" ? RandomKeys() : HeldKeys();
}

// One key of the cycle: the key's work, and a reset where the cycle says.
struct Stepper {
    const Keys& keys;
    std::size_t step = 0;
    void Next() {
        const Turn& t = keys.turns[step];
        DrawCube(EraseColor);
        RotatePlane(t.a, t.b, t.dir);
        DrawCube(DrawColor);
        if (++step % static_cast<std::size_t>(keys.reset_every) == 0) {
            if (keys.redrawn_at_reset) DrawCube(EraseColor);
            ResetCube();
            if (keys.redrawn_at_reset) DrawCube(DrawColor);
            if (step == keys.turns.size()) step = 0;
        }
    }
};

testing_support::Setup Adapter(const std::string& name) {
    testing_support::Setup setup;
    setup.adapter = name;
    return setup;
}

void BM_RotationKey(benchmark::State& state, const std::string& adapter,
                    const std::string& pattern) {
    testing_support::Machine machine(Adapter(adapter));
    const Keys keys = KeysNamed(pattern);
    DrawCube(DrawColor);
    Stepper stepper{keys};
    for (auto _ : state) stepper.Next();
    benchmark::DoNotOptimize(machine.screen().bits.data());
}
BENCHMARK_CAPTURE(BM_RotationKey, CGA, std::string("cga"), std::string("held"));
BENCHMARK_CAPTURE(BM_RotationKey, Hercules, std::string("hercules"), std::string("held"));
BENCHMARK_CAPTURE(BM_RotationKey, CGA_random, std::string("cga"), std::string("random"));
BENCHMARK_CAPTURE(BM_RotationKey, Hercules_random, std::string("hercules"), std::string("random"));

// The same keys, each picture then taken by a GIF capture a frame time (33 ms) later, as the
// headless --gif takes a key's picture: the key's work and its frame (the changed rectangle,
// its LZW) into a sink that only counts. Beside BM_RotationKey of the same keys.
void BM_GifCaptureKeys(benchmark::State& state, const std::string& adapter,
                       const std::string& pattern) {
    testing_support::Machine machine(Adapter(adapter));
    const Keys keys = KeysNamed(pattern);
    DrawCube(DrawColor);
    auto sink = std::make_unique<bench_support::CountingSink>();
    const bench_support::CountingSink* counted = sink.get();
    platform::GifCapture gif(std::move(sink));
    std::int64_t ms = 0;
    gif.AddFrame(machine.screen(), ms);
    Stepper stepper{keys};
    for (auto _ : state) {
        stepper.Next();
        ++machine.screen().version;
        gif.AddFrame(machine.screen(), ms += 33);
    }
    gif.Finish(ms + 33);
    state.counters["bytes/key"] =
        static_cast<double>(counted->bytes()) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_GifCaptureKeys, CGA_random, std::string("cga"), std::string("random"));

// The anchor: the figure's 33 corners on the screen, and the plainest line drawer there is.
struct Corners {
    std::int16_t x[33], y[33];
};

Corners Project() {
    Corners c{};
    for (int i = 1; i <= 33; ++i) {
        c.x[i - 1] =
            static_cast<std::int16_t>(std::trunc(static_cast<Real>(CenterX) + ScaleX * Path[i][1]));
        c.y[i - 1] =
            static_cast<std::int16_t>(std::trunc(static_cast<Real>(CenterY) - ScaleY * Path[i][2]));
    }
    return c;
}

struct PlainBuffer {
    int stride;
    std::vector<std::uint8_t> bits;

    void Line(int x0, int y0, int x1, int y1, bool ink) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            std::uint8_t& b = bits[static_cast<std::size_t>(y0) * stride + (x0 >> 3)];
            const auto mask = static_cast<std::uint8_t>(0x80 >> (x0 & 7));
            b = ink ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void Figure(const Corners& c, bool ink) {
        for (int i = 0; i < 32; ++i) Line(c.x[i], c.y[i], c.x[i + 1], c.y[i + 1], ink);
    }
};

void BM_PlainLines(benchmark::State& state, const std::string& adapter,
                   const std::string& pattern) {
    testing_support::Machine machine(Adapter(adapter));
    const platform::Screen& screen = machine.screen();
    const Keys keys = KeysNamed(pattern);
    const std::size_t steps = keys.turns.size();
    // The figure before and after every key of the cycle, as the program computes them; a
    // reset that redraws is one more step, from the turned figure back to the start.
    std::vector<Corners> before, after;
    {
        for (std::size_t i = 0; i < steps; ++i) {
            const Turn& t = keys.turns[i];
            before.push_back(Project());
            RotatePlane(t.a, t.b, t.dir);
            after.push_back(Project());
            if ((i + 1) % static_cast<std::size_t>(keys.reset_every) == 0) {
                if (keys.redrawn_at_reset) before.push_back(Project());
                ResetCube();
                if (keys.redrawn_at_reset) after.push_back(Project());
            }
        }
        ResetCube();
        DrawCube(DrawColor);
        Stepper stepper{keys};
        for (std::size_t i = 0; i < steps + 7; ++i) stepper.Next();
    }
    const std::size_t anchor_steps = before.size();
    PlainBuffer plain{screen.stride, std::vector<std::uint8_t>(screen.bits.size(), 0)};
    plain.Figure(before[0], true);
    std::size_t step = 0;
    auto next = [&] {
        plain.Figure(before[step], false);
        plain.Figure(after[step], true);
        if (++step == anchor_steps) step = 0;
    };
    // As many keys as the program took, each reset a step of its own.
    for (std::size_t i = 0; i < steps + 7; ++i) {
        next();
        if (keys.redrawn_at_reset && (i + 1) % static_cast<std::size_t>(keys.reset_every) == 0)
            next();
    }
    // Both must show the same figure inside the view's frame, or this is no anchor.
    for (int y = View.y1 + 1; y < View.y2; ++y)
        for (int x = View.x1 + 1; x < View.x2; ++x) {
            const int p = (plain.bits[static_cast<std::size_t>(y) * plain.stride + (x >> 3)] >>
                           (7 - (x & 7))) &
                          1;
            if (p != screen.At(x, y)) {
                state.SkipWithError("the plain drawer's figure differs from the program's");
                return;
            }
        }
    for (auto _ : state) next();
    benchmark::DoNotOptimize(plain.bits.data());
}
BENCHMARK_CAPTURE(BM_PlainLines, CGA, std::string("cga"), std::string("held"));
BENCHMARK_CAPTURE(BM_PlainLines, Hercules, std::string("hercules"), std::string("held"));
BENCHMARK_CAPTURE(BM_PlainLines, CGA_random, std::string("cga"), std::string("random"));
BENCHMARK_CAPTURE(BM_PlainLines, Hercules_random, std::string("hercules"), std::string("random"));

}  // namespace
