#include "platform/keys/drag_keys.hpp"

#include <array>
#include <cmath>

namespace platform {
namespace {

// Each key moves the near side of the figure the way the pointer went. A positive turn in
// the plane x-z (key 2) takes x towards -z: the near points (z > 0, towards the viewer) go
// left, so a drag to the right is the other way, W. A positive turn in y-z (key 3) takes the
// near points down (screen y grows downwards, 4-space y upwards). Against t, the side at
// t > 0 plays the near side's part.
constexpr std::array kRows{
    DragRow{DragMode::kSpace, DragWay::kRight, 'w'},
    DragRow{DragMode::kSpace, DragWay::kLeft, '2'},
    DragRow{DragMode::kSpace, DragWay::kDown, '3'},
    DragRow{DragMode::kSpace, DragWay::kUp, 'e'},
    DragRow{DragMode::kFourth, DragWay::kRight, 'r'},
    DragRow{DragMode::kFourth, DragWay::kLeft, '4'},
    DragRow{DragMode::kFourth, DragWay::kDown, '5'},
    DragRow{DragMode::kFourth, DragWay::kUp, 't'},
};

// Whole steps towards zero, so that a drag back to where it began types as many keys back.
long long Steps(double distance, double step) {
    return static_cast<long long>(std::trunc(distance / step));
}

void Append(std::string& out, long long from, long long to, char forward, char back) {
    for (; from < to; ++from) out += forward;
    for (; from > to; --from) out += back;
}

}  // namespace

std::span<const DragRow> DragRows() { return kRows; }

char DragKey(DragMode mode, DragWay way) {
    for (const DragRow& row : kRows)
        if (row.mode == mode && row.way == way) return row.key;
    return 0;
}

DragTurn::DragTurn(DragMode mode, double picture_width, double x, double y)
    : mode_(mode),
      step_(picture_width > 0 ? picture_width / kDragKeysPerWidth : 1.0),
      start_x_(x),
      start_y_(y) {}

std::string DragTurn::MoveTo(double x, double y) {
    const double dx = x - start_x_;
    const double dy = y - start_y_;
    if (!dragging_ && std::hypot(dx, dy) < kTapSlop) return {};
    dragging_ = true;
    std::string keys;
    const long long to_x = Steps(dx, step_);
    const long long to_y = Steps(dy, step_);
    Append(keys, done_x_, to_x, DragKey(mode_, DragWay::kRight), DragKey(mode_, DragWay::kLeft));
    Append(keys, done_y_, to_y, DragKey(mode_, DragWay::kDown), DragKey(mode_, DragWay::kUp));
    done_x_ = to_x;
    done_y_ = to_y;
    return keys;
}

}  // namespace platform
