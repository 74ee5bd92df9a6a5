// The window a display opens by default (the picture in it is the presenter's,
// presenter_test.cpp).
#ifdef HYPERCUBE_WINDOW_HOST
#include "platform/window/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window_overlay.hpp"

namespace {

using platform::PixelRect;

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
        {640, 200, 600, 400, 0, {0, 0, 533, 399}},     // no room for 640 x 480: as wide as fits
        {720, 348, 640, 480, 0, {0, 0, 640, 480}},     // a whole multiple would be 464 x 348
        {720, 348, 640, 456, 0, {0, 0, 608, 456}},     // the same less a title bar
        {640, 200, 1024, 180, 0, {0, 0, 240, 180}},    // never taller than the display
        {640, 200, 1920, 1080, 3, {0, 0, 800, 600}},   // --scale keeps its meaning
        {720, 348, 800, 600, 1, {0, 0, 464, 348}},     //
        {640, 200, 1024, 768, 16, {0, 0, 800, 600}},   // lowered to 3, the largest that fits
        {720, 348, 1024, 740, 4, {0, 0, 928, 696}},    // lowered to 2
        {640, 200, 1024, 600, 3, {0, 0, 800, 600}},    // exactly the area still fits
        {640, 200, 120, 90, 1, {0, 0, 120, 90}},       // not even 1: as large as fits
    };
    for (const Row& r : rows)
        EXPECT_EQ(platform::DefaultWindow(r.screen_w, r.screen_h, r.usable_w, r.usable_h, r.scale),
                  r.want)
            << r.screen_w << "x" << r.screen_h << " on " << r.usable_w << "x" << r.usable_h
            << " scale " << r.scale;
}

// A message stays inside its box and the box inside the window at every size down to the
// smallest window, with a text too long for it cut; the text is drawn in ink on the box.
TEST(WindowMessage, DrawnInsideItsBoxAtTheBottom) {
    struct Row {
        int w, h;
        std::string text;
    };
    const std::string long_text(300, 'M');
    const Row rows[] = {{800, 600, "saved hypercube-0001.png"},
                        {160, 120, long_text},
                        {3840, 2160, "palette: amber"},
                        {161, 121, "x"},
                        {1024, 768, long_text}};
    constexpr std::uint32_t kPicture = 0x00123456, kInk = 0x00FFFFFF, kBack = 0x00181818;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        const PixelRect box = platform::MessageBox(r.text, r.w, r.h);
        ASSERT_FALSE(box.empty());
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, r.h * 3 / 4);  // low on the window
        EXPECT_LE(box.x + box.w, r.w);
        EXPECT_LE(box.y + box.h, r.h);
        // A row of padding on each side, so the pitch is not the width.
        const int pitch = r.w + 3;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pitch) * r.h, kPicture);
        platform::DrawMessage(r.text, r.w, r.h, kInk, kBack, pixels.data(),
                              pitch * static_cast<int>(sizeof(std::uint32_t)));
        int ink = 0, outside = 0;  // outside: a pixel drawn out of the box, or neither colour in it
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < pitch; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * pitch + x];
                const bool in = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
                if (!in && p != kPicture) ++outside;
                if (in && p == kInk) ++ink;
                if (in && p != kInk && p != kBack) ++outside;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(ink, 0);
    }
    EXPECT_TRUE(platform::MessageBox("", 800, 600).empty());
}

// A message longer than the window keeps its start and its end, at every window size from
// the least one up: what happened, and why or how to stop it. Each line fits its box.
TEST(WindowMessage, ALongMessageKeepsItsStartAndItsEnd) {
    const std::string folder = "/tmp/a-long-folder-name/" + std::string(60, 'd') + "/";
    struct Row {
        std::string text, start, end;
    };
    const Row rows[] = {
        {"capturing GIF to " + folder + "hypercube-0001.gif (Ctrl+Shift+F5 stops)", "capturing",
         "(Ctrl+Shift+F5 stops)"},
        {"no screenshot: cannot write " + folder + "hypercube-0001.png: Permission denied",
         "no screenshot", "Permission denied"},
        {"saved " + folder + "hypercube-0001.png", "saved", "0001.png"},
    };
    for (const auto& [w, h] :
         {std::pair{160, 120}, {320, 240}, {640, 480}, {1066, 800}, {1920, 1080}}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ": " + r.text);
            const std::vector<std::string> lines = platform::MessageLines(r.text, w, h);
            ASSERT_FALSE(lines.empty());
            ASSERT_LE(lines.size(), 2u);
            std::string all;
            for (const std::string& line : lines) all += line;
            EXPECT_EQ(all.rfind(r.start, 0), 0u) << all;
            EXPECT_EQ(all.size() - std::min(all.size(), all.rfind(r.end)), r.end.size()) << all;
            // Shortened only where it had to be, and then marked.
            EXPECT_EQ(all.size() < r.text.size(), all.find("...") != std::string::npos) << all;
            const PixelRect box = platform::MessageBox(r.text, w, h);
            for (const std::string& line : lines)
                EXPECT_LE(static_cast<int>(line.size()) * 8 * std::max(1, h / 240), box.w);
        }
    }
    // What fits stays one line, as it was.
    EXPECT_EQ(platform::MessageLines("palette: amber", 800, 600),
              (std::vector<std::string>{"palette: amber"}));
}

}  // namespace
#endif
