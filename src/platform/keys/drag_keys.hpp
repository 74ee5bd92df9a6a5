#pragma once
// Turning the figure by dragging it: one table of which rotation key a drag types, and the
// rule that turns a pointer's path into those keys, for the window and the page alike.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// One finger or a plain mouse drag turns the figure in 3-space (x and y against z); Shift
// with the mouse against the fourth axis t (two fingers are the browser's, to zoom).
enum class DragMode : std::uint8_t { kSpace, kFourth };
enum class DragWay : std::uint8_t { kRight, kLeft, kDown, kUp };

struct DragRow {
    DragMode mode;
    DragWay way;
    char key;  // the rotation key typed, as the key script writes it
};

std::span<const DragRow> DragRows();
char DragKey(DragMode mode, DragWay way);

// A drag across the whole width of the picture is half a turn: 24 keys of pi/24 each; a
// vertical drag counts by the same step.
constexpr int kDragKeysPerWidth = 24;
// How far a press may move, in the host's logical pixels (CSS pixels on the page), and still
// be a tap that turns nothing.
constexpr double kTapSlop = 10.0;

// One drag, from the press to the release: fed every position of the pointer, it answers the
// keys the figure needs to follow it since the last position.
class DragTurn {
  public:
    // `picture_width` is the width of the picture shown, in the same pixels as the positions.
    DragTurn(DragMode mode, double picture_width, double x, double y);

    // The keys for the pointer at (x, y), in the order to type them; "" within a tap's reach.
    std::string MoveTo(double x, double y);

    // Whether the press has left the tap's reach (a release then is no tap).
    bool Dragging() const { return dragging_; }

  private:
    DragMode mode_;
    double step_;
    double start_x_, start_y_;
    long long done_x_ = 0, done_y_ = 0;  // keys typed so far along each axis, signed
    bool dragging_ = false;
};

}  // namespace platform
