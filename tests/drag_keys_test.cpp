// Turning the figure by dragging it: the key each drag types turns the figure the way the
// pointer goes, and a pointer's path gives the keys a user expects (a tap none).
#include "platform/keys/drag_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry.hpp"
#include "shell/rotation_keys.hpp"

namespace {

using platform::DragMode;
using platform::DragRows;
using platform::DragTurn;
using platform::DragWay;

const RotationKey* KeyOf(char key) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    const auto* found = std::find_if(RotationKeyTable.begin(), RotationKeyTable.end(),
                                     [&](const RotationKey& k) { return k.key == upper; });
    return found == RotationKeyTable.end() ? nullptr : &*found;
}

// Where the program's own turn for `key` takes a point of the figure.
Point4 Turned(char key, Point4 point) {
    const RotationKey* k = KeyOf(key);
    const Point4 kept = Path[1];
    Path[1] = point;
    RotatePlane(k->a, k->b, k->dir);
    const Point4 turned = Path[1];
    Path[1] = kept;
    return turned;
}

TEST(DragKeys, EveryWayOfEveryModeTypesARotationKeyOfItsOwn) {
    std::set<std::pair<DragMode, DragWay>> ways;
    std::set<char> keys;
    for (const auto& row : DragRows()) {
        EXPECT_NE(KeyOf(row.key), nullptr) << row.key << " is no rotation key";
        EXPECT_EQ(platform::DragKey(row.mode, row.way), row.key);
        ways.insert({row.mode, row.way});
        keys.insert(row.key);
    }
    EXPECT_EQ(ways.size(), 8u);
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_EQ(DragRows().size(), 8u);
}

// The side of the figure nearest the viewer (z = 1), or at t = 1 against the fourth axis,
// follows the pointer on the screen: right is +x, down is -y (4-space y points up).
TEST(DragKeys, TheNearSideFollowsThePointer) {
    for (const auto& row : DragRows()) {
        Point4 near{};
        near[row.mode == DragMode::kSpace ? 3 : 4] = 1.0;
        const Point4 p = Turned(row.key, near);
        const double x = p[1];
        const double y = p[2];
        const std::string what = std::string(1, row.key);
        switch (row.way) {
            case DragWay::kRight:
                EXPECT_GT(x, 0.1) << what;
                EXPECT_EQ(y, 0.0) << what;
                break;
            case DragWay::kLeft:
                EXPECT_LT(x, -0.1) << what;
                EXPECT_EQ(y, 0.0) << what;
                break;
            case DragWay::kDown:
                EXPECT_LT(y, -0.1) << what;
                EXPECT_EQ(x, 0.0) << what;
                break;
            case DragWay::kUp:
                EXPECT_GT(y, 0.1) << what;
                EXPECT_EQ(x, 0.0) << what;
                break;
        }
    }
}

struct Move {
    double x, y;
    std::string keys;  // what this position types
};

struct Drag {
    const char* name;
    DragMode mode;
    double width;  // of the picture
    std::vector<Move> moves;
    bool dragging;  // at the release
};

void PrintTo(const Drag& d, std::ostream* os) { *os << d.name; }

class DragPaths : public ::testing::TestWithParam<Drag> {};

TEST_P(DragPaths, TypeTheKeysThatFollowThePointer) {
    const Drag& d = GetParam();
    // Pressed at (100, 50): a picture of 480 pixels has a step of 20.
    DragTurn drag(d.mode, d.width, 100, 50);
    for (const Move& m : d.moves)
        EXPECT_EQ(drag.MoveTo(m.x, m.y), m.keys) << "at " << m.x << "," << m.y;
    EXPECT_EQ(drag.Dragging(), d.dragging);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DragPaths,
    ::testing::Values(
        Drag{"TapTurnsNothing",
             DragMode::kSpace,
             480,
             {{103, 52, ""}, {92, 45, ""}, {100, 59.9, ""}},
             false},
        // Where one step is shorter than a tap's reach, the tap still turns nothing.
        Drag{"TapOnASmallPicture", DragMode::kSpace, 96, {{108, 50, ""}, {91, 46, ""}}, false},
        Drag{"SmallPictureDrag", DragMode::kSpace, 96, {{108, 50, ""}, {112, 50, "www"}}, true},
        Drag{
            "RightThenBack", DragMode::kSpace, 480, {{200, 50, "wwwww"}, {100, 50, "22222"}}, true},
        Drag{"WholeWidthIsHalfATurn",
             DragMode::kSpace,
             480,
             {{580, 50, std::string(24, 'w')}},
             true},
        Drag{"BeyondTheTapButUnderAStep", DragMode::kSpace, 480, {{115, 50, ""}}, true},
        Drag{"DiagonalDownRight", DragMode::kSpace, 480, {{130, 95, "w33"}}, true},
        Drag{"UpLeft", DragMode::kSpace, 480, {{59, 9, "22ee"}}, true},
        Drag{"EachStepOnce",
             DragMode::kSpace,
             480,
             {{119, 50, ""}, {121, 50, "w"}, {139, 50, ""}, {141, 50, "w"}, {119, 50, "22"}},
             true},
        Drag{"AgainstTheFourthAxis",
             DragMode::kFourth,
             480,
             {{141, 50, "rr"}, {59, 50, "4444"}, {59, 110, "555"}, {100, 10, "rrttttt"}},
             true}),
    [](const ::testing::TestParamInfo<Drag>& p) { return std::string(p.param.name); });

}  // namespace
