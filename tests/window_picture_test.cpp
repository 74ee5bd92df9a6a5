// The window a display opens by default (the picture in it is the presenter's,
// presenter_test.cpp).
#ifdef HYPERCUBE_WINDOW_HOST
#include "platform/hosts/window_picture.hpp"

#include <gtest/gtest.h>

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

}  // namespace
#endif
