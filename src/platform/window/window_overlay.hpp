#pragma once
// A short host message drawn over the window's pixels after the picture is painted, never
// into the screen: captures are made from the screen, so a message can never reach one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture/presenter.hpp"

namespace platform {

// Where a message stands in an out_w x out_h output: a dark box centred near the bottom,
// over the letterbox where there is room for it, else over the picture's bottom edge. Its
// text is the PC's 8 x 8 font at a whole size that grows with the output, on one line or,
// when that is too short, two; a text too long for two is shortened in the middle ("...")
// so that its start and its end both show. Empty for an empty text.
PixelRect MessageBox(std::string_view text, int out_w, int out_h);
// The lines the message is drawn as in that box.
std::vector<std::string> MessageLines(std::string_view text, int out_w, int out_h);

// Draws the message into that box of 32-bit pixels: the box in `back`, the text in `ink`.
void DrawMessage(std::string_view text, int out_w, int out_h, std::uint32_t ink, std::uint32_t back,
                 std::uint32_t* pixels, int pitch_bytes);

// The message on the window: what the last host key did, for a few seconds, drawn after each
// picture where the picture under the one before is painted again first.
class WindowMessage {
  public:
    static constexpr std::int64_t kShowUs = 2500000;

    void Say(const std::string& text, std::int64_t now_us) {
        text_ = text;
        until_us_ = now_us + kShowUs;
    }
    // Takes the message down once its time is up: true when it did.
    bool Expire(std::int64_t now_us);
    // When it is to go; 0 while there is none.
    std::int64_t deadline_us() const { return text_.empty() ? 0 : until_us_; }
    // Where the message was drawn last (empty: nowhere), to be painted over.
    const PixelRect& drawn() const { return drawn_; }
    void Draw(int out_w, int out_h, std::uint32_t ink, std::uint32_t back, std::uint32_t* pixels,
              int pitch_bytes);

  private:
    std::string text_;
    std::int64_t until_us_ = 0;
    PixelRect drawn_;
};

}  // namespace platform
