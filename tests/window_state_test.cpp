// The window's remembered size, place and full screen: the file's text both ways, and a
// remembered place fitted to the display it opens on.
#ifdef HYPERCUBE_WINDOW_HOST
#include "platform/window/window_state.hpp"

#include <gtest/gtest.h>

namespace {

using platform::PixelRect;
using platform::WindowState;

TEST(WindowState, WrittenAndReadBack) {
    for (const WindowState& s :
         {WindowState{{10, 20, 800, 600}, false}, WindowState{{-30, 0, 161, 121}, true},
          WindowState{{40, 30, 500, 375}, false, true}}) {
        const std::string text = platform::FormatWindowState(s);
        EXPECT_EQ(platform::ParseWindowState(text), s) << text;
    }
    EXPECT_EQ(platform::ParseWindowState("  width = 640\r\nheight=480\n\nx = 1\ny = 2\n"
                                         "fullscreen = true\n"),
              (WindowState{{1, 2, 640, 480}, true}));
}

// A damaged or foreign file is as none: the window then opens as at its first run.
TEST(WindowState, AnythingButOneWholeStateIsNone) {
    const char* const texts[] = {
        "",
        "x = 1\ny = 2\nwidth = 640\nheight = 480\n",                      // no fullscreen
        "x = 1\ny = 2\nwidth = 0\nheight = 480\nfullscreen = false\n",    // no width
        "x = 1\ny = 2\nwidth = 64o\nheight = 480\nfullscreen = false\n",  // not a number
        "x = 1\ny = 2\nwidth = 640\nheight = 480\nfullscreen = yes\n",    //
        "x = 1\ny = 2\nwidth = 640\nheight = 480\nfullscreen = false\nmaximised = 1\n",
        "x = 1\ny = 2\nwidth = 640\nheight = 480\nfullscreen = false\nscale = 3\n",
        "x = 99999999999\ny = 2\nwidth = 640\nheight = 480\nfullscreen = false\n",
        "x 1\n",
    };
    for (const char* text : texts) EXPECT_FALSE(platform::ParseWindowState(text)) << text;
}

TEST(WindowState, ARememberedPlaceIsFittedToTheDisplay) {
    const PixelRect room{0, 20, 1024, 743};  // a 1024x768 display less a title bar and border
    struct Row {
        PixelRect want, got;
    };
    const Row rows[] = {
        {{100, 120, 640, 480}, {100, 120, 640, 480}},  // fits: as it was
        {{-500, -400, 640, 480}, {0, 20, 640, 480}},   // off the top left: moved in
        {{900, 700, 640, 480}, {384, 283, 640, 480}},  // off the bottom right
        {{10, 30, 4266, 3200}, {0, 20, 1024, 743}},    // larger than the display
        {{10, 30, 20, 10}, {10, 30, 160, 120}},        // below the least size
    };
    for (const Row& r : rows) EXPECT_EQ(platform::FitPlace(r.want, room), r.got);
    // A display smaller than the least size: the window stays on it.
    EXPECT_EQ(platform::FitPlace({5, 5, 640, 480}, {0, 0, 100, 80}), (PixelRect{0, 0, 100, 80}));
}

}  // namespace
#endif
