// The presenter, as pixels: every mode at sizes below, at and above the screen's own, held to
// what a user must see; a picture painted piece by piece equals one painted whole, and the
// changes it reports are the rows that really changed; integer mode keeps the shape of 4:3.
#include "platform/hosts/presenter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/hosts/presenter_c.hpp"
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
    p.SetPalette(kAmber, {0, 0, 0}, format);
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
    p.SetPalette({0x33, 0xFF, 0x33});
    EXPECT_TRUE(whole());
    EXPECT_EQ(p.pixels()[0], 0xFF000000u);  // the letterbox, black
}

// The page's C calls: the presenter's picture as RGBA bytes, with the rows it changed.
TEST(PresenterCalls, GiveThePagesPictureAndItsChangedRows) {
    const platform::Screen first = ProgramScreen("cga", "");
    const platform::Screen second = ProgramScreen("cga", "1");
    EXPECT_EQ(hc_presenter_scaling("blurry"), -1);
    ASSERT_EQ(hc_presenter_scaling("integer"), 0);
    hc_presenter_palette(kAmber.r, kAmber.g, kAmber.b);
    hc_presenter_size(1366, 768);
    hc_presenter_present(first.bits.data(), first.width, first.height, first.stride);
    EXPECT_EQ(hc_presenter_row_lo(), 0);
    EXPECT_EQ(hc_presenter_row_hi(), 768);
    const std::uint8_t* got =
        hc_presenter_present(second.bits.data(), second.width, second.height, second.stride);
    ASSERT_EQ(hc_presenter_width(), 1366);
    ASSERT_EQ(hc_presenter_height(), 768);

    Presenter direct = Made(1366, 768, Scaling::kInteger, PixelFormat::kRgba32);
    direct.Present(first);
    const Presenter::Changes want = direct.Present(second);
    EXPECT_EQ(0, std::memcmp(got, direct.pixels(), std::size_t(1366) * 768 * 4));
    EXPECT_EQ(hc_presenter_row_lo(), want.row_lo);
    EXPECT_EQ(hc_presenter_row_hi(), want.row_hi);
    ASSERT_EQ(hc_presenter_span_count(), static_cast<int>(want.spans.size()));
    ASSERT_GT(want.spans.size(), 0u);
    for (std::size_t i = 0; i < want.spans.size(); ++i) {
        const int* s = hc_presenter_spans() + i * 4;
        EXPECT_EQ((PixelRect{s[0], s[1], s[2], s[3]}), want.spans[i]) << "span " << i;
    }
    hc_presenter_present(second.bits.data(), second.width, second.height, second.stride);
    EXPECT_EQ(hc_presenter_span_count(), 0);
    EXPECT_EQ(hc_presenter_row_lo(), hc_presenter_row_hi());
}

}  // namespace
