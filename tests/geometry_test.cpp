// The hypercube path, its rotation in the planes of 4-space, and what the turns do to the
// picture over many key presses.
#include "geometry/geometry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "harness.hpp"
#include "screen_checks.hpp"

namespace {

using testing_support::CopyPath;
using testing_support::PathCopy;
using testing_support::RunProgram;
using testing_support::SameScreen;
using testing_support::StartingPath;

using Vertex = std::array<int, 4>;

Vertex VertexOf(int i) {
    Vertex v{};
    for (int k = 1; k <= 4; ++k) v[k - 1] = static_cast<int>(Path[i][k]);
    return v;
}

// A small fixed generator, so the mixed turns are the same on every run.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

constexpr std::array<std::pair<int, int>, 6> kPlanes{
    {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 4}}};

void TurnAtRandom(Lcg& rng, int turns) {
    for (int n = 0; n < turns; ++n) {
        const auto [a, b] = kPlanes[rng.Next() % 6];
        RotatePlane(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                    rng.Next() % 2 ? 1 : -1);
    }
}

TEST(ResetCube, EveryCoordinateIsPlusOrMinusOne) {
    ResetCube();
    for (int i = 1; i <= 33; ++i)
        for (int k = 1; k <= 4; ++k)
            EXPECT_TRUE(Path[i][k] == 1.0 || Path[i][k] == -1.0) << "point " << i << " coord " << k;
}

TEST(ResetCube, PathRunsOnceAlongEveryEdge) {
    ResetCube();
    std::set<std::pair<Vertex, Vertex>> edges;
    std::array<int, 4> steps_along{};
    for (int i = 2; i <= 33; ++i) {
        const Vertex from = VertexOf(i - 1);
        const Vertex to = VertexOf(i);
        int changed = 0;
        for (int k = 0; k < 4; ++k) {
            if (from[k] != to[k]) {
                ++changed;
                ++steps_along[k];
            }
        }
        EXPECT_EQ(changed, 1) << "step " << i - 1 << " to " << i << " is not one edge";
        edges.insert(std::minmax(from, to));
    }
    EXPECT_EQ(edges.size(), 32u) << "the 32 steps are not 32 different edges";
    for (int k = 0; k < 4; ++k) EXPECT_EQ(steps_along[k], 8) << "coordinate " << k + 1;
}

TEST(ResetCube, EachVertexTwiceAndPoint33ClosesAtPoint1) {
    ResetCube();
    std::map<Vertex, int> seen;
    for (int i = 1; i <= 32; ++i) ++seen[VertexOf(i)];
    EXPECT_EQ(seen.size(), 16u);
    for (const auto& [v, n] : seen) EXPECT_EQ(n, 2);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Path[33][k]),
                  std::bit_cast<std::uint64_t>(Path[1][k]));
}

// In the starting position the z and t edges have no length on the screen, so the projection
// is a rectangle: every point's (x, y) is one of its four corners.
TEST(ResetCube, StartingProjectionHasFourCorners) {
    ResetCube();
    std::set<std::pair<Real, Real>> corners;
    for (int i = 1; i <= 33; ++i) corners.insert({Path[i][1], Path[i][2]});
    EXPECT_EQ(corners.size(), 4u);
}

TEST(ResetCube, GivesBackTheTableAfterAnyTurns) {
    const PathCopy table = StartingPath();
    Lcg rng;
    for (int round = 0; round < 5; ++round) {
        TurnAtRandom(rng, 37 * (round + 1));
        ASSERT_NE(CopyPath(), table);
        ResetCube();
        EXPECT_EQ(CopyPath(), table) << "round " << round;
    }
    ResetCube();
    EXPECT_EQ(CopyPath(), table) << "twice in a row";
}

// The expected paths the other tests compare with are computed on the side: the program's path
// is the same before and after, whatever order a comparison evaluates its two sides in.
TEST(ExpectedPath, LeavesTheProgramsPathAsItWas) {
    Lcg rng;
    ResetCube();
    TurnAtRandom(rng, 25);
    const PathCopy turned = CopyPath();
    const PathCopy one_turn = testing_support::PathAfter({{1, 2, +1}});
    EXPECT_EQ(CopyPath(), turned);
    const PathCopy start = StartingPath();
    EXPECT_EQ(CopyPath(), turned);
    EXPECT_NE(one_turn, turned);
    EXPECT_NE(start, turned);
    EXPECT_NE(one_turn, start);
}

struct WorkedValue {
    std::int16_t dir;
    double x, y;
};

void PrintTo(const WorkedValue& w, std::ostream* os) { *os << "dir " << w.dir; }

class RotatePlaneWorked : public ::testing::TestWithParam<WorkedValue> {};

TEST_P(RotatePlaneWorked, TakesOneOneOneOneToTheWorkedPoint) {
    const WorkedValue w = GetParam();
    ResetCube();  // point 1 is (1, 1, 1, 1)
    RotatePlane(1, 2, w.dir);
    EXPECT_NEAR(Path[1][1], w.x, 5e-8);
    EXPECT_NEAR(Path[1][2], w.y, 5e-8);
    EXPECT_EQ(Path[1][3], 1.0);
    EXPECT_EQ(Path[1][4], 1.0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, RotatePlaneWorked,
                         ::testing::Values(WorkedValue{+1, 0.8609187, 1.1219711},
                                           WorkedValue{-1, 1.1219711, 0.8609187}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.dir > 0 ? "positive" : "negative");
                         });

// dir +1 turns the positive a-axis toward the positive b-axis, in every plane.
TEST(RotatePlane, PositiveDirectionTurnsAAxisTowardBAxis) {
    for (const auto& [a, b] : kPlanes) {
        ResetCube();
        // Point 1 has +1 everywhere: its a-coordinate shrinks and its b-coordinate grows.
        RotatePlane(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), 1);
        EXPECT_LT(Path[1][a], 1.0) << "plane " << a << "-" << b;
        EXPECT_GT(Path[1][b], 1.0) << "plane " << a << "-" << b;
    }
}

TEST(RotatePlane, CoordinatesOutsideThePlaneNeverChange) {
    Lcg rng;
    ResetCube();
    TurnAtRandom(rng, 100);  // so the untouched coordinates are no longer just +1 and -1
    for (const auto& [a, b] : kPlanes) {
        for (const std::int16_t dir : {1, -1}) {
            const PathCopy before = CopyPath();
            RotatePlane(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), dir);
            const PathCopy after = CopyPath();
            for (int i = 0; i < 33; ++i) {
                for (int k = 1; k <= 4; ++k) {
                    const auto at = static_cast<std::size_t>(4 * i + k - 1);
                    if (k == a || k == b) continue;
                    EXPECT_EQ(after[at], before[at])
                        << "plane " << a << "-" << b << " point " << i + 1 << " coord " << k;
                }
            }
        }
    }
}

TEST(RotatePlane, Point33StaysPoint1BitForBit) {
    Lcg rng;
    ResetCube();
    for (int n = 0; n < 2000; ++n) {
        TurnAtRandom(rng, 1);
        for (int k = 1; k <= 4; ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(Path[33][k]),
                      std::bit_cast<std::uint64_t>(Path[1][k]))
                << "after turn " << n + 1 << " coord " << k;
    }
}

TEST(RotatePlane, ManyMixedTurnsKeepDistanceTwoAndTheRange) {
    Lcg rng;
    ResetCube();
    for (int round = 0; round < 20; ++round) {
        TurnAtRandom(rng, 1000);
        for (int i = 1; i <= 33; ++i) {
            Real sum = 0;
            for (int k = 1; k <= 4; ++k) {
                ASSERT_LE(std::abs(Path[i][k]), 2 + 1e-6) << "point " << i << " coord " << k;
                sum += Path[i][k] * Path[i][k];
            }
            ASSERT_NEAR(std::sqrt(sum), 2.0, 1e-9)
                << "point " << i << " after " << (round + 1) * 1000;
        }
    }
}

TEST(RotatePlane, FullTurnOfStepsPerTurnComesBackUpToRounding) {
    const PathCopy start = StartingPath();
    for (const auto& [a, b] : kPlanes) {
        for (const std::int16_t dir : {1, -1}) {
            ResetCube();
            for (int n = 0; n < kStepsPerTurn; ++n)
                RotatePlane(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), dir);
            for (int i = 1; i <= 33; ++i)
                for (int k = 1; k <= 4; ++k)
                    EXPECT_NEAR(
                        Path[i][k],
                        std::bit_cast<double>(start[static_cast<std::size_t>(4 * (i - 1) + k - 1)]),
                        1e-12);
        }
    }
}

// The step the page's guide states is the one the keys turn by: a quarter of the presses in a
// whole turn takes the a-axis onto the b-axis (and the b-axis onto minus a), in every plane.
TEST(RotatePlane, AQuarterOfStepsPerTurnIsAQuarterTurn) {
    for (const auto& [a, b] : kPlanes) {
        for (const std::int16_t dir : {1, -1}) {
            ResetCube();
            const PathCopy start = CopyPath();
            for (int n = 0; n < kStepsPerTurn / 4; ++n)
                RotatePlane(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), dir);
            for (int i = 1; i <= 33; ++i) {
                const auto was = [&](int k) {
                    return std::bit_cast<double>(
                        start[static_cast<std::size_t>(4 * (i - 1) + k - 1)]);
                };
                EXPECT_NEAR(Path[i][a], -dir * was(b), 1e-12)
                    << "plane " << a << "-" << b << " dir " << dir << " point " << i;
                EXPECT_NEAR(Path[i][b], dir * was(a), 1e-12)
                    << "plane " << a << "-" << b << " dir " << dir << " point " << i;
            }
        }
    }
}

// The same, seen on the screen: the picture after a full turn, or a turn and its reverse, is
// the starting picture to the pixel.
TEST(RotationKeys, FullTurnGivesBackTheStartingPicture) {
    const auto start = RunProgram("");
    for (const char key : std::string("1q2w3e4r5t6yQWERTY")) {
        const auto turned = RunProgram(std::string(kStepsPerTurn, key));
        EXPECT_TRUE(SameScreen(turned.screen, start.screen))
            << kStepsPerTurn << " presses of " << key;
    }
}

TEST(RotationKeys, KeyAndItsReverseGiveBackTheStartingPicture) {
    const auto start = RunProgram("");
    for (const char* keys : {"1q", "q1", "2w", "3e", "4r", "5t", "6y", "Y6"}) {
        const auto turned = RunProgram(keys);
        EXPECT_TRUE(SameScreen(turned.screen, start.screen)) << keys;
    }
    // And the check can fail: one press alone changes the picture.
    EXPECT_FALSE(SameScreen(RunProgram("1").screen, start.screen));
}

}  // namespace
