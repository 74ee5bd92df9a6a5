// The presenter, as pixels: every mode at sizes below, at and above the screen's own, held to
// what a user must see; a picture painted piece by piece equals one painted whole, and the
// changes it reports are the rows that really changed; integer mode keeps the shape of 4:3.
#include "platform/picture/presenter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.hpp"
#include "window_picture_checks.hpp"

namespace {

using platform::PixelFormat;
using platform::PixelRect;
using platform::Presenter;
using platform::Scaling;

constexpr platform::Rgb kAmber{0xFF, 0xB0, 0x00};

window_checks::Image ImageOf(const Presenter& p) {
    window_checks::Image image{p.width(), p.height(), {}};
    const std::uint32_t* px = p.pixels();
    for (int i = 0; i < p.width() * p.height(); ++i) {
        image.rgb.push_back(static_cast<std::uint8_t>(px[i] >> 16));
        image.rgb.push_back(static_cast<std::uint8_t>(px[i] >> 8));
        image.rgb.push_back(static_cast<std::uint8_t>(px[i]));
    }
    return image;
}

Presenter Made(int w, int h, Scaling scaling, PixelFormat format = PixelFormat::kXrgb32) {
    Presenter p;
    p.SetSize(w, h);
    p.SetScaling(scaling);
    p.SetPhosphor(kAmber, {0, 0, 0}, format);
    return p;
}

// The program's own screen after these keys: the panel's texts, thin lines in both
// directions and the figure's slopes.
platform::Screen ProgramScreen(const std::string& adapter, const std::string& keys) {
    testing_support::Setup setup;
    setup.adapter = adapter;
    return testing_support::RunProgram(keys, setup).screen;
}

const char* NameOf(Scaling s) {
    return s == Scaling::kSharp ? "sharp" : s == Scaling::kNearest ? "nearest" : "integer";
}

struct Case {
    Scaling scaling;
    int w, h;
    const char* only = nullptr;  // the one adapter a size is meant for
};

class PresenterSizes : public testing::TestWithParam<Case> {};

TEST_P(PresenterSizes, EveryScreenPixelLandsVisiblyAndDarkStaysDark) {
    const Case c = GetParam();
    for (const char* adapter : {"cga", "hercules"}) {
        if (c.only != nullptr && std::string(c.only) != adapter) continue;
        const platform::Screen screen = ProgramScreen(adapter, "1234qwer56tyv");
        Presenter p = Made(c.w, c.h, c.scaling);
        p.Present(screen);
        const auto faults = window_checks::Check(screen, ImageOf(p), c.scaling == Scaling::kInteger,
                                                 {kAmber.r, kAmber.g, kAmber.b});
        EXPECT_TRUE(faults.empty())
            << screen.width << "x" << screen.height << " in " << c.w << "x" << c.h << ":\n"
            << testing::PrintToString(faults);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Output, PresenterSizes,
    testing::Values(Case{Scaling::kSharp, 266, 200, "cga"},
                    Case{Scaling::kSharp, 464, 348, "hercules"}, Case{Scaling::kSharp, 160, 120},
                    Case{Scaling::kSharp, 320, 240}, Case{Scaling::kInteger, 160, 120},
                    Case{Scaling::kSharp, 500, 375}, Case{Scaling::kSharp, 533, 400},
                    Case{Scaling::kSharp, 640, 480}, Case{Scaling::kSharp, 800, 600},
                    Case{Scaling::kSharp, 1000, 750}, Case{Scaling::kSharp, 1333, 1000},
                    Case{Scaling::kSharp, 1500, 700}, Case{Scaling::kSharp, 1920, 1440},
                    Case{Scaling::kSharp, 640, 1136}, Case{Scaling::kSharp, 1082, 2402},
                    Case{Scaling::kInteger, 500, 375}, Case{Scaling::kInteger, 800, 600},
                    Case{Scaling::kInteger, 1333, 1000}, Case{Scaling::kInteger, 1440, 1392},
                    Case{Scaling::kInteger, 1920, 1080}, Case{Scaling::kNearest, 800, 600},
                    Case{Scaling::kNearest, 1333, 1000}),
    [](const testing::TestParamInfo<Case>& param) {
        return std::string(NameOf(param.param.scaling)) + "_" + std::to_string(param.param.w) +
               "x" + std::to_string(param.param.h);
    });

// The output rows in which two pictures differ.
std::set<int> RowsThatDiffer(const std::vector<std::uint32_t>& a, const std::uint32_t* b, int w,
                             int h) {
    std::set<int> rows;
    for (int y = 0; y < h; ++y)
        if (std::memcmp(a.data() + static_cast<std::size_t>(y) * w,
                        b + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w) * 4) != 0)
            rows.insert(y);
    return rows;
}

bool Inside(const std::vector<PixelRect>& spans, int x, int y) {
    for (const PixelRect& r : spans)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

// Painting only what changed gives the very pixels a whole paint gives, in every mode; the
// rows reported are exactly those that differ from the picture before, and the spans hold
// every changed pixel.
TEST(Presenter, ChangesPaintedEqualAWholePaintAndAreReportedExactly) {
    for (const Scaling scaling : {Scaling::kSharp, Scaling::kNearest, Scaling::kInteger})
        for (const auto& [w, h] : {std::pair{266, 200}, std::pair{640, 480}, std::pair{800, 600},
                                   std::pair{1333, 1000}, std::pair{1920, 1080}}) {
            Presenter step = Made(w, h, scaling);
            step.Present(ProgramScreen("cga", ""));
            const std::string keys = "1x2qzv";
            platform::Screen screen;
            for (std::size_t n = 1; n <= keys.size(); ++n) {
                const std::string where = std::to_string(w) + "x" + std::to_string(h) + " " +
                                          NameOf(scaling) + " after key " + keys[n - 1];
                const std::vector<std::uint32_t> before(step.pixels(),
                                                        step.pixels() + std::size_t(w) * h);
                screen = ProgramScreen("cga", keys.substr(0, n));
                const Presenter::Changes changes = step.Present(screen);

                Presenter whole = Made(w, h, scaling);
                whole.Present(screen);
                ASSERT_EQ(0, std::memcmp(step.pixels(), whole.pixels(), std::size_t(w) * h * 4))
                    << where;

                const std::set<int> differ = RowsThatDiffer(before, step.pixels(), w, h);
                ASSERT_FALSE(differ.empty()) << where;
                std::set<int> reported;
                long long area = 0;
                for (const PixelRect& r : changes.spans) {
                    area += static_cast<long long>(r.w) * r.h;
                    for (int y = r.y; y < r.y + r.h; ++y) reported.insert(y);
                }
                EXPECT_EQ(reported, differ) << where;
                EXPECT_EQ(changes.row_lo, *differ.begin()) << where;
                EXPECT_EQ(changes.row_hi, *differ.rbegin() + 1) << where;
                int minx = w, maxx = -1;
                for (int y : differ)
                    for (int x = 0; x < w; ++x) {
                        const std::size_t i = std::size_t(y) * w + x;
                        if (before[i] == step.pixels()[i]) continue;
                        minx = std::min(minx, x);
                        maxx = std::max(maxx, x);
                        ASSERT_TRUE(Inside(changes.spans, x, y))
                            << where << ": pixel (" << x << ", " << y << ") changed unreported";
                    }
                // Spans, not one rectangle around all of it: the figure's inside is left alone.
                const long long box =
                    static_cast<long long>(maxx - minx + 1) * (changes.row_hi - changes.row_lo);
                EXPECT_LT(area, box * 3 / 4) << where;
            }
            EXPECT_TRUE(step.Present(screen).empty());
            EXPECT_EQ(step.changes().row_lo, step.changes().row_hi);
        }
}

// A screen of w x h with random pixels, lit at the given density (0 to 1).
platform::Screen RandomScreen(std::mt19937& random, int w, int h, double density) {
    platform::Screen screen;
    screen.Reset(w, h);
    std::bernoulli_distribution lit(density);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) screen.Put(x, y, lit(random) ? 1 : 0);
    return screen;
}

// What a program does between two pictures: a few lines and pixels drawn or erased, now and
// then a whole row or a block.
void Scribble(std::mt19937& random, platform::Screen& screen) {
    std::uniform_int_distribution<int> x_at(0, screen.width - 1), y_at(0, screen.height - 1);
    std::uniform_int_distribution<int> kind(0, 9), ink(0, 1);
    const int n = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < n; ++i) {
        const int k = kind(random);
        const std::uint8_t value = static_cast<std::uint8_t>(ink(random));
        if (k < 5) {  // a line
            const int x0 = x_at(random), y0 = y_at(random), x1 = x_at(random), y1 = y_at(random);
            const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int t = 0; t <= steps; ++t)
                screen.Put(x0 + (steps ? (x1 - x0) * t / steps : 0),
                           y0 + (steps ? (y1 - y0) * t / steps : 0), value);
        } else if (k < 8) {  // a pixel
            screen.Put(x_at(random), y_at(random), value);
        } else if (k < 9) {  // a row
            const int y = y_at(random);
            for (int x = 0; x < screen.width; ++x) screen.Put(x, y, value);
        } else {  // a block
            const int x0 = x_at(random), y0 = y_at(random);
            for (int y = y0; y < std::min(screen.height, y0 + 9); ++y)
                for (int x = x0; x < std::min(screen.width, x0 + 17); ++x) screen.Put(x, y, value);
        }
    }
    ++screen.version;
}

// The sharp filter written plainly, for an axis the picture does not shrink: output pixel o
// of p takes screen pixels (first, weight in 256ths), one or two.
std::vector<std::vector<std::pair<int, int>>> PlainTaps(int p, int n) {
    std::vector<std::vector<std::pair<int, int>>> taps(static_cast<std::size_t>(p));
    const int s = (p + n - 1) / n;
    const int m = n * s;
    for (int o = 0; o < p; ++o) {
        const double c = (o + 0.5) * m / p - 0.5;
        const double f = c - std::floor(c);
        const int ta = std::clamp(static_cast<int>(std::floor(c)), 0, m - 1);
        const int tb = std::clamp(static_cast<int>(std::floor(c)) + 1, 0, m - 1);
        auto& t = taps[static_cast<std::size_t>(o)];
        if (ta / s == tb / s) {
            t.emplace_back(ta / s, 256);
        } else {
            const int w0 = static_cast<int>(std::lround((1.0 - f) * 256));
            t.emplace_back(ta / s, w0);
            t.emplace_back(tb / s, 256 - w0);
        }
    }
    return taps;
}

// Every pixel of the picture from the formula, at sizes that enlarge the screen (sharp and
// integer, which are the same filter there), against the presenter's, whole and after
// random changes: a screen as wide as the picture is painted from its bits directly, any
// other from rows filtered across.
TEST(Presenter, EnlargedPicturesAreTheFilterItself) {
    std::mt19937 random(20261224);
    const platform::Rgb ink{0xFF, 0xB0, 0x00};
    struct Size {
        int screen_w, screen_h, w, h;
    };
    for (const Size& c : {Size{640, 200, 640, 480}, Size{720, 348, 720, 540},
                          Size{640, 200, 1000, 750}, Size{640, 200, 1920, 1080},
                          Size{61, 23, 61, 46}, Size{61, 23, 200, 150}, Size{16, 9, 16, 12}})
        for (const Scaling scaling : {Scaling::kSharp, Scaling::kInteger}) {
            Presenter p = Made(c.w, c.h, scaling);
            platform::Screen screen = RandomScreen(random, c.screen_w, c.screen_h, 0.3);
            for (int round = 0; round < 4; ++round) {
                if (round > 0) Scribble(random, screen);
                p.Present(screen);
                const PixelRect at = p.picture();
                ASSERT_GE(at.w, c.screen_w);
                ASSERT_GE(at.h, c.screen_h);
                const auto across = PlainTaps(at.w, c.screen_w);
                const auto down = PlainTaps(at.h, c.screen_h);
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) {
                        unsigned level = 0;
                        if (x >= at.x && x < at.x + at.w && y >= at.y && y < at.y + at.h) {
                            unsigned sum = 0;
                            for (const auto& [sy, wy] : down[std::size_t(y - at.y)])
                                for (const auto& [sx, wx] : across[std::size_t(x - at.x)])
                                    sum += static_cast<unsigned>(wy * wx * screen.At(sx, sy));
                            level = (sum + 128) >> 8;
                        }
                        const auto mix = [level](unsigned v) { return (v * level + 128) / 256; };
                        const std::uint32_t want =
                            0xFF000000u | mix(ink.r) << 16 | mix(ink.g) << 8 | mix(ink.b);
                        ASSERT_EQ(p.pixels()[std::size_t(y) * c.w + x], want)
                            << c.screen_w << "x" << c.screen_h << " in " << c.w << "x" << c.h << " "
                            << NameOf(scaling) << " round " << round << " at (" << x << ", " << y
                            << ")";
                    }
            }
        }
}

// A reduced picture (a window smaller than the screen) against the exact filter worked in
// real numbers: each output pixel the lit share of its footprint on the screen, that share
// lifted as the presenter promises (1 - (1 - c)^k, k making a lone pixel's least share show at
// a fifth of the phosphor), in the phosphor's colour. Rounding to 256ths is all that may part
// them.
TEST(Presenter, ReducedPicturesAreTheExactFilter) {
    std::mt19937 random(160120);
    struct Size {
        int screen_w, screen_h, w, h;
    };
    for (const Size& c : {Size{720, 348, 160, 120}, Size{720, 348, 320, 240},
                          Size{640, 200, 160, 120}, Size{640, 200, 320, 180}}) {
        Presenter p = Made(c.w, c.h, Scaling::kSharp);
        const platform::Screen screen = RandomScreen(random, c.screen_w, c.screen_h, 0.3);
        p.Present(screen);
        const PixelRect at = p.picture();
        ASSERT_LT(at.w, c.screen_w);
        const double fx = static_cast<double>(at.w) / c.screen_w;
        const double fy = std::min(1.0, static_cast<double>(at.h) / c.screen_h);
        const double least = fx * fy / (2 * (fy < 1.0 ? 2 : 1));
        const double k = std::max(1.0, std::log(0.8) / std::log(1.0 - least));
        // The share of screen pixel s in output pixel o of p over n.
        const auto cover = [](int o, int p_, int n, int s) {
            const double lo = static_cast<double>(o) * n / p_;
            const double hi = static_cast<double>(o + 1) * n / p_;
            return std::max(0.0, std::min(hi, s + 1.0) - std::max(lo, double(s))) / (hi - lo);
        };
        for (int y = 0; y < at.h; ++y)
            for (int x = 0; x < at.w; ++x) {
                double lit = 0;
                const int sy0 = y * c.screen_h / at.h;
                const int sx0 = x * c.screen_w / at.w;
                for (int sy = sy0; sy < c.screen_h && sy <= (y + 1) * c.screen_h / at.h; ++sy)
                    for (int sx = sx0; sx < c.screen_w && sx <= (x + 1) * c.screen_w / at.w; ++sx)
                        if (screen.At(sx, sy) != 0)
                            lit += cover(y, at.h, c.screen_h, sy) * cover(x, at.w, c.screen_w, sx);
                // The pixel is the lifted colour of a level in 256ths within rounding of the
                // exact share (the lift is steep where a picture is small: a level's rounding
                // may move a channel by more than one).
                const std::uint32_t pixel =
                    p.pixels()[std::size_t(at.y + y) * c.w + std::size_t(at.x + x)] & 0xFFFFFFu;
                bool found = false;
                for (int level = std::max(0, int(std::floor(lit * 256 - 1.5)));
                     level <= std::min(256, int(std::ceil(lit * 256 + 1.5))) && !found; ++level) {
                    const auto lifted = static_cast<unsigned>(
                        std::lround(256.0 * (1.0 - std::pow(1.0 - level / 256.0, k))));
                    const auto mix = [lifted](unsigned v) { return (v * lifted + 128) / 256; };
                    found = pixel == (mix(kAmber.r) << 16 | mix(kAmber.g) << 8 | mix(kAmber.b));
                }
                ASSERT_TRUE(found)
                    << c.screen_w << "x" << c.screen_h << " in " << c.w << "x" << c.h << " at ("
                    << x << ", " << y << "): " << std::hex << pixel << std::dec << ", lit " << lit;
            }
    }
}

// Painting step by step gives what one whole paint gives, and what step reports changed is
// exactly the rows that differ from `before`, with every changed pixel inside a span.
void ExpectAsAWholePaint(const Presenter& step, const Presenter::Changes& changes,
                         const std::vector<std::uint32_t>& before, const Presenter& whole,
                         const std::string& where) {
    const int w = step.width();
    const int h = step.height();
    ASSERT_EQ(0, std::memcmp(step.pixels(), whole.pixels(), std::size_t(w) * h * 4)) << where;
    const std::set<int> differ = RowsThatDiffer(before, step.pixels(), w, h);
    std::set<int> reported;
    for (const PixelRect& r : changes.spans)
        for (int y = r.y; y < r.y + r.h; ++y) reported.insert(y);
    ASSERT_EQ(reported, differ) << where;
    for (int y : differ)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            if (before[i] == step.pixels()[i]) continue;
            ASSERT_TRUE(Inside(changes.spans, x, y))
                << where << ": (" << x << ", " << y << ") changed unreported";
        }
}

// Random screens and random changes, every mode, sizes below, at and above the screen's:
// each picture painted from the changes equals one painted whole, and what is reported
// changed is exactly the rows that differ, with every changed pixel inside a span.
TEST(Presenter, RandomChangesPaintAsAWholePaintDoes) {
    std::mt19937 random(1224);
    struct Size {
        int screen_w, screen_h, w, h;
    };
    const Size sizes[] = {{640, 200, 640, 480},   {640, 200, 266, 200}, {640, 200, 1333, 1000},
                          {640, 200, 3840, 2160}, {720, 348, 640, 480}, {720, 348, 464, 348},
                          {720, 348, 1000, 750},  {61, 23, 61, 46},     {61, 23, 40, 30},
                          {61, 23, 333, 250},     {100, 200, 100, 75},  {13, 5, 7, 5}};
    for (const Size& c : sizes)
        for (const Scaling scaling : {Scaling::kSharp, Scaling::kNearest, Scaling::kInteger}) {
            const std::string where = std::to_string(c.screen_w) + "x" +
                                      std::to_string(c.screen_h) + " in " + std::to_string(c.w) +
                                      "x" + std::to_string(c.h) + " " + NameOf(scaling);
            Presenter step = Made(c.w, c.h, scaling);
            platform::Screen screen = RandomScreen(random, c.screen_w, c.screen_h, 0.05);
            step.Present(screen);
            const int rounds = c.w * c.h > 2'000'000 ? 3 : 12;
            for (int round = 0; round < rounds; ++round) {
                const std::vector<std::uint32_t> before(step.pixels(),
                                                        step.pixels() + std::size_t(c.w) * c.h);
                Scribble(random, screen);
                const Presenter::Changes changes = step.Present(screen);
                Presenter whole = Made(c.w, c.h, scaling);
                whole.Present(screen);
                ExpectAsAWholePaint(step, changes, before, whole,
                                    where + " round " + std::to_string(round));
            }
        }
}

// Where different bits of the two screen rows an output row takes give one colour (two
// equal weights, a phosphor too faint for the smaller weight, a phosphor as dark as the
// background), a changed bit need not be a changed pixel: only the rows whose pixels
// changed are reported.
TEST(Presenter, BitsSharingAColourAreReportedOnlyWherePixelsChange) {
    std::mt19937 random(2512);
    struct Shown {
        int screen_w, screen_h, w, h;
        platform::Rgb ink, paper;
    };
    const Shown cases[] = {
        {64, 32, 64, 48, kAmber, {0, 0, 0}},          // rows between two at 128 / 128
        {640, 200, 640, 480, {1, 1, 1}, {0, 0, 0}},   // 32 / 256 of the phosphor is dark
        {640, 200, 640, 480, {9, 9, 9}, {9, 9, 9}},   // nothing ever shows
        {720, 348, 720, 540, {2, 1, 0}, {0, 0, 0}}};  // the other mode, a partial last word
    for (const Shown& c : cases) {
        const std::string where = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) +
                                  " in " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                  " ink " + std::to_string(c.ink.r);
        const auto made = [&c] {
            Presenter p;
            p.SetSize(c.w, c.h);
            p.SetPhosphor(c.ink, c.paper);
            return p;
        };
        Presenter step = made();
        platform::Screen screen = RandomScreen(random, c.screen_w, c.screen_h, 0.3);
        step.Present(screen);
        ASSERT_EQ(step.picture().w, c.screen_w) << where;
        int quiet = 0;  // pictures whose bits changed with no pixel changed
        for (int round = 0; round <= 40; ++round) {
            const std::vector<std::uint32_t> before(step.pixels(),
                                                    step.pixels() + std::size_t(c.w) * c.h);
            if (round < 40) {
                Scribble(random, screen);
            } else {
                // Each pair of screen rows swapped: a row between the two at equal weights
                // keeps its colours.
                const platform::Screen was = screen;
                for (int y = 0; y + 1 < c.screen_h; y += 2)
                    for (int x = 0; x < c.screen_w; ++x) {
                        screen.Put(x, y, was.At(x, y + 1));
                        screen.Put(x, y + 1, was.At(x, y));
                    }
                ++screen.version;
            }
            const Presenter::Changes changes = step.Present(screen);
            Presenter whole = made();
            whole.Present(screen);
            ExpectAsAWholePaint(step, changes, before, whole,
                                where + " round " + std::to_string(round));
            if (RowsThatDiffer(before, step.pixels(), c.w, c.h).empty()) ++quiet;
        }
        if (c.ink.r == c.paper.r) {
            EXPECT_EQ(quiet, 41) << where;
        }
    }
}

// Integer mode at every window size the window's tests and benchmarks use: whole multiples
// within 10 % of 4:3 where any fit, else the sharp picture.
TEST(Presenter, IntegerModeKeepsFourByThreeOrFallsBackToSharp) {
    const std::pair<int, int> sizes[] = {
        {266, 200},   {320, 240},   {464, 348},   {500, 375},   {533, 400},   {640, 480},
        {720, 540},   {800, 600},   {1000, 750},  {1024, 768},  {1280, 720},  {1333, 1000},
        {1280, 1024}, {1440, 1392}, {1600, 1200}, {1920, 1080}, {1920, 1440}, {2560, 1440},
        {3000, 2000}, {3840, 2160}, {160, 120}};
    for (const auto& [sw, sh] : {std::pair{640, 200}, std::pair{720, 348}})
        for (const auto& [w, h] : sizes) {
            const PixelRect got = platform::PlacePicture(w, h, sw, sh, Scaling::kInteger);
            const auto want = window_checks::Expected(w, h, sw, sh, true);
            EXPECT_EQ(got, (PixelRect{want.x, want.y, want.w, want.h}))
                << sw << "x" << sh << " at " << w << "x" << h;
            const bool whole = got.w % sw == 0 && got.h % sh == 0;
            if (whole) {
                const double shape = got.w * 3.0 / (got.h * 4.0);
                EXPECT_NEAR(shape, 1.0, 0.10) << sw << "x" << sh << " at " << w << "x" << h;
            } else {
                EXPECT_EQ(got, platform::PlacePicture(w, h, sw, sh, Scaling::kSharp))
                    << sw << "x" << sh << " at " << w << "x" << h;
            }
        }
    // The two a user met: CGA on a 1920 x 1080 desktop, and Hercules at 720 x 540.
    EXPECT_EQ(platform::PlacePicture(1920, 1080, 640, 200, Scaling::kInteger),
              (PixelRect{320, 40, 1280, 1000}));
    EXPECT_EQ(platform::PlacePicture(720, 540, 720, 348, Scaling::kInteger),
              (PixelRect{0, 0, 720, 540}));
}

// A message drawn over the caller's pixels goes when its area is repainted, and the area is
// reported; the picture under it is the presenter's again.
TEST(Presenter, RepaintTakesAnOverlayAway) {
    const platform::Screen screen = ProgramScreen("cga", "12");
    // Letterboxed at the sides, then above and below: areas on the picture, on the letterbox
    // and on both, one reaching out of the output.
    for (const auto& [w, h] : {std::pair{1000, 600}, std::pair{1000, 900}})
        for (const PixelRect area : {PixelRect{0, 0, 200, 30}, PixelRect{300, 500, 400, 80},
                                     PixelRect{-10, h - 40, 2000, 100}}) {
            const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " +
                                      std::to_string(area.x) + "," + std::to_string(area.y);
            Presenter p = Made(w, h, Scaling::kSharp);
            std::vector<std::uint32_t> pixels(std::size_t(w) * h);
            p.Present(screen, pixels.data(), w * 4);
            const std::vector<std::uint32_t> clean = pixels;
            const int x0 = std::max(0, area.x);
            const int x1 = std::min(w, area.x + area.w);
            const int y0 = std::max(0, area.y);
            const int y1 = std::min(h, area.y + area.h);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) pixels[std::size_t(y) * w + x] = 0xFF00FF00u;
            p.Repaint(area);
            const Presenter::Changes& changes = p.Present(screen, pixels.data(), w * 4);
            EXPECT_EQ(pixels, clean) << where;
            EXPECT_EQ(changes.row_lo, y0) << where;
            EXPECT_EQ(changes.row_hi, y1) << where;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    ASSERT_TRUE(Inside(changes.spans, x, y)) << where << ": " << x << "," << y;
        }
}

// The page's layout, bytes R, G, B, A, holds the same colours as the window's XRGB words.
TEST(Presenter, RgbaBytesHoldTheColoursOfXrgbWords) {
    const platform::Screen screen = ProgramScreen("hercules", "1q");
    Presenter xrgb = Made(1082, 2402, Scaling::kSharp);
    Presenter rgba = Made(1082, 2402, Scaling::kSharp, PixelFormat::kRgba32);
    xrgb.Present(screen);
    rgba.Present(screen);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rgba.pixels());
    int grey = 0;
    for (int i = 0; i < 1082 * 2402; ++i) {
        const std::uint32_t word = xrgb.pixels()[i];
        const std::uint8_t want[4] = {static_cast<std::uint8_t>(word >> 16),
                                      static_cast<std::uint8_t>(word >> 8),
                                      static_cast<std::uint8_t>(word), 0xFF};
        ASSERT_EQ(0, std::memcmp(bytes + std::size_t(i) * 4, want, 4)) << "pixel " << i;
        grey += want[0] != 0 && want[0] != 0xFF;
    }
    EXPECT_GT(grey, 0);  // the shades between are mixed too, not only the two colours
}

// A new size, mode or colour paints the whole output again.
TEST(Presenter, NewSettingsPaintTheWholeOutput) {
    const platform::Screen screen = ProgramScreen("cga", "1");
    Presenter p = Made(800, 600, Scaling::kSharp);
    p.Present(screen);
    const auto whole = [&] {
        const Presenter::Changes& c = p.Present(screen);
        return c.spans.size() == 1 && c.spans[0] == PixelRect{0, 0, p.width(), p.height()};
    };
    EXPECT_TRUE(p.Present(screen).empty());
    p.SetScaling(Scaling::kInteger);
    EXPECT_TRUE(whole());
    p.SetSize(1920, 1080);
    EXPECT_TRUE(whole());
    p.SetSize(1920, 1080);
    EXPECT_TRUE(p.Present(screen).empty());
    p.SetPhosphor({0x33, 0xFF, 0x33});
    EXPECT_TRUE(whole());
    EXPECT_EQ(p.pixels()[0], 0xFF000000u);  // the letterbox, black
}

}  // namespace
