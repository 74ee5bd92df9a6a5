// The window's scaler, as pixels: every mode at sizes below, at and above the screen's own,
// held to what a user must see; a picture redrawn piece by piece equals one drawn whole; the
// window a display opens by default.
#ifdef HYPERCUBE_WINDOW_HOST
#include "platform/hosts/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "harness.hpp"
#include "window_picture_checks.hpp"

namespace {

using platform::PictureScaler;
using platform::PixelRect;
using platform::Scaling;

constexpr window_checks::Phosphor kAmber{0xFF, 0xB0, 0x00};

PictureScaler::Shades AmberShades() {
    PictureScaler::Shades s{};
    for (int i = 0; i <= 256; ++i) {
        const auto mix = [i](int c) { return static_cast<std::uint32_t>((c * i + 128) / 256); };
        s[static_cast<std::size_t>(i)] =
            (mix(kAmber.r) << 16) | (mix(kAmber.g) << 8) | mix(kAmber.b) | 0xFF000000u;
    }
    return s;
}

struct Window {
    int w, h;
    std::vector<std::uint32_t> pixels;
    Window(int width, int height)
        : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, 0x12345678u) {}
    window_checks::Image Image() const {
        window_checks::Image image{w, h, {}};
        for (const std::uint32_t p : pixels) {
            image.rgb.push_back(static_cast<std::uint8_t>(p >> 16));
            image.rgb.push_back(static_cast<std::uint8_t>(p >> 8));
            image.rgb.push_back(static_cast<std::uint8_t>(p));
        }
        return image;
    }
};

// The program's own screen after these keys: the panel's texts, thin lines in both
// directions and the figure's slopes.
platform::Screen ProgramScreen(const std::string& adapter, const std::string& keys) {
    testing_support::Setup setup;
    setup.adapter = adapter;
    return testing_support::RunProgram(keys, setup).screen;
}

struct Case {
    Scaling scaling;
    int window_w, window_h;
    const char* only = nullptr;  // the one adapter a size is meant for
};

class ScalerSizes : public testing::TestWithParam<Case> {};

TEST_P(ScalerSizes, EveryScreenPixelLandsVisiblyAndDarkStaysDark) {
    const Case c = GetParam();
    for (const char* adapter : {"cga", "hercules"}) {
        if (c.only != nullptr && std::string(c.only) != adapter) continue;
        const platform::Screen screen = ProgramScreen(adapter, "1234qwer56tyv");
        PictureScaler scaler;
        Window window(c.window_w, c.window_h);
        scaler.Configure(window.w, window.h, screen.width, screen.height, c.scaling, AmberShades());
        scaler.Draw(screen, window.pixels.data(), window.w * 4);
        const auto faults =
            window_checks::Check(screen, window.Image(), c.scaling == Scaling::kInteger, kAmber);
        EXPECT_TRUE(faults.empty()) << screen.width << "x" << screen.height << " in " << c.window_w
                                    << "x" << c.window_h << ":\n"
                                    << testing::PrintToString(faults);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, ScalerSizes,
    testing::Values(Case{Scaling::kSharp, 266, 200, "cga"},
                    Case{Scaling::kSharp, 464, 348, "hercules"}, Case{Scaling::kSharp, 500, 375},
                    Case{Scaling::kSharp, 533, 400}, Case{Scaling::kSharp, 640, 480},
                    Case{Scaling::kSharp, 800, 600}, Case{Scaling::kSharp, 1000, 750},
                    Case{Scaling::kSharp, 1333, 1000}, Case{Scaling::kSharp, 1500, 700},
                    Case{Scaling::kSharp, 1920, 1440}, Case{Scaling::kInteger, 500, 375},
                    Case{Scaling::kInteger, 800, 600}, Case{Scaling::kInteger, 1333, 1000},
                    Case{Scaling::kInteger, 1440, 1392}, Case{Scaling::kNearest, 800, 600},
                    Case{Scaling::kNearest, 1333, 1000}));

// Drawing only what changed must give the very pixels a whole redraw gives, in every mode.
TEST(WindowScaler, ChangedPartsRedrawnEqualAWholeRedraw) {
    for (const Scaling scaling : {Scaling::kSharp, Scaling::kNearest, Scaling::kInteger})
        for (const auto& [w, h] :
             {std::pair{266, 200}, std::pair{800, 600}, std::pair{1333, 1000}}) {
            PictureScaler step;
            Window stepped(w, h);
            step.Configure(w, h, 640, 200, scaling, AmberShades());
            step.Draw(ProgramScreen("cga", ""), stepped.pixels.data(), w * 4);
            const std::string keys = "1x2qzv";
            platform::Screen screen;
            for (std::size_t n = 1; n <= keys.size(); ++n) {
                const char key = keys[n - 1];
                screen = ProgramScreen("cga", keys.substr(0, n));
                const PixelRect drawn = step.Draw(screen, stepped.pixels.data(), w * 4);
                EXPECT_FALSE(drawn.empty()) << "key " << key;
                EXPECT_LT(drawn.w * drawn.h, w * h) << "key " << key << " redrew everything";
                PictureScaler whole;
                Window fresh(w, h);
                whole.Configure(w, h, 640, 200, scaling, AmberShades());
                whole.Draw(screen, fresh.pixels.data(), w * 4);
                ASSERT_EQ(stepped.pixels, fresh.pixels)
                    << w << "x" << h << " after key " << key << ", scaling "
                    << static_cast<int>(scaling);
            }
            EXPECT_TRUE(step.Draw(screen, stepped.pixels.data(), w * 4).empty());
        }
}

TEST(WindowScaler, DefaultWindowShowsEveryColumnWhereTheDisplayHasRoom) {
    struct Row {
        int screen_w, screen_h, usable_w, usable_h, scale;
        PixelRect want;
    };
    const Row rows[] = {
        {640, 200, 800, 600, 0, {0, 0, 640, 480}},     // 90 % gives 533 x 400: too narrow
        {720, 348, 800, 600, 0, {0, 0, 720, 540}},     //
        {640, 200, 1920, 1080, 0, {0, 0, 1066, 800}},  // the largest whole multiple
        {720, 348, 1920, 1080, 0, {0, 0, 928, 696}},   //
        {640, 200, 600, 400, 0, {0, 0, 266, 200}},     // no room for 640 x 480
        {640, 200, 1024, 180, 0, {0, 0, 240, 180}},    // never taller than the display
        {640, 200, 1920, 1080, 3, {0, 0, 800, 600}},   // --scale keeps its meaning
        {720, 348, 800, 600, 1, {0, 0, 464, 348}},     //
    };
    for (const Row& r : rows)
        EXPECT_EQ(platform::DefaultWindow(r.screen_w, r.screen_h, r.usable_w, r.usable_h, r.scale),
                  r.want)
            << r.screen_w << "x" << r.screen_h << " on " << r.usable_w << "x" << r.usable_h
            << " scale " << r.scale;
}

}  // namespace
#endif
