// One rotation key's work (erase, rotate, draw) on a started machine, beside a plain line
// drawer that writes the same segments into a plain packed buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "harness.hpp"
#include "platform/pc/machine.hpp"
#include "shell/layout.hpp"

namespace {

struct Turn {
    std::int16_t a, b, dir;
};

// Each turn is pressed 48 times, a full circle, so the picture comes back to the start and
// the cube can be reset without leaving anything behind.
constexpr Turn kTurns[] = {{1, 4, +1}, {2, 4, -1}, {1, 3, +1}, {2, 3, -1}, {1, 2, +1}};
constexpr int kPresses = 48;
constexpr int kSteps = kPresses * static_cast<int>(std::size(kTurns));

// One key of the cycle: a reset at the start of every turn, then the key's work.
struct Stepper {
    int step = 0;
    void Next() {
        const Turn& t = kTurns[step / kPresses];
        DrawCube(EraseColor);
        RotatePlane(t.a, t.b, t.dir);
        DrawCube(DrawColor);
        if (++step % kPresses == 0) {
            ResetCube();
            if (step == kSteps) step = 0;
        }
    }
};

testing_support::Setup Adapter(const std::string& name) {
    testing_support::Setup setup;
    setup.adapter = name;
    return setup;
}

void BM_RotationKey(benchmark::State& state, const std::string& adapter) {
    testing_support::Machine machine(Adapter(adapter));
    DrawCube(DrawColor);
    Stepper stepper;
    for (auto _ : state) stepper.Next();
    benchmark::DoNotOptimize(machine.screen().bits.data());
}
BENCHMARK_CAPTURE(BM_RotationKey, CGA, std::string("cga"));
BENCHMARK_CAPTURE(BM_RotationKey, Hercules, std::string("hercules"));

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

void BM_PlainLines(benchmark::State& state, const std::string& adapter) {
    testing_support::Machine machine(Adapter(adapter));
    const platform::Screen& screen = machine.screen();
    // The corners before and after every key of the cycle, as the program computes them.
    std::vector<Corners> before, after;
    {
        Stepper stepper;
        for (int i = 0; i < kSteps; ++i) {
            const Turn& t = kTurns[i / kPresses];
            before.push_back(Project());
            RotatePlane(t.a, t.b, t.dir);
            after.push_back(Project());
            if ((i + 1) % kPresses == 0) ResetCube();
        }
        ResetCube();
        DrawCube(DrawColor);
        for (int i = 0; i < kSteps + 7; ++i) stepper.Next();
    }
    PlainBuffer plain{screen.stride, std::vector<std::uint8_t>(screen.bits.size(), 0)};
    plain.Figure(before[0], true);
    int step = 0;
    auto next = [&] {
        plain.Figure(before[step], false);
        plain.Figure(after[step], true);
        if (++step == kSteps) step = 0;
    };
    for (int i = 0; i < kSteps + 7; ++i) next();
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
BENCHMARK_CAPTURE(BM_PlainLines, CGA, std::string("cga"));
BENCHMARK_CAPTURE(BM_PlainLines, Hercules, std::string("hercules"));

}  // namespace
