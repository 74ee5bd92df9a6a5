/*
 * Runs the whole program with Escape as its only key and checks the exit code, picture size and
 * three pixels.
 */
#include <gtest/gtest.h>

#include "harness.hpp"

using testing_support::RunProgram;

TEST(Program, StartsDrawsAndEndsOnEscape) {
    const auto r = RunProgram("<Esc>");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.screen.width, 640);
    EXPECT_EQ(r.screen.height, 200);
    // The starting figure's corners.
    EXPECT_EQ(r.screen.At(110, 79), 1);
    EXPECT_EQ(r.screen.At(189, 118), 1);
    EXPECT_EQ(r.screen.At(150, 99), 0);
}
