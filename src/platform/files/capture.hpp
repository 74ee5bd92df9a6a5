#pragma once
// Screenshots and animated GIFs, for every host alike: what is recorded (the raw screen, or
// the screen as shown), when each GIF frame starts and how long it lasts, which rectangle it
// redraws, the files' names, and the bytes streamed to a sink the host gives (a file, or
// memory for the page's download).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/byte_sink.hpp"
#include "platform/files/gif.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

// What a capture records. Raw: the emulated screen, one pixel per pixel, white on black.
// Shown: the screen at the 4:3 shape of the monitor (rows repeated to the nearest, still two
// colours) in the phosphor colour.
struct CaptureLook {
    bool shown = false;
    Rgb phosphor = kPhosphors.front().colour;

    Rgb foreground() const { return shown ? phosphor : kPhosphors.front().colour; }
    static constexpr Rgb background() { return {0, 0, 0}; }
};

// The picture a capture of this screen records.
Screen CapturedPicture(const Screen& screen, const CaptureLook& look);

// The screen as a PNG into the sink, which is closed: empty, or the error naming it.
std::string SaveScreenshot(const Screen& screen, const CaptureLook& look, ByteSink& sink);

// Captures' names: hypercube-0001.png, hypercube-0002.gif, ... The first number whose name
// `taken` does not claim, or empty when all up to kLastCaptureNumber are.
inline constexpr int kLastCaptureNumber = 9999;
std::string CaptureName(int number, std::string_view extension);
std::string FirstFreeCaptureName(std::string_view extension,
                                 const std::function<bool(const std::string&)>& taken);

// Every output is attempted whatever became of the others; each failure is one line.
class OutputErrors {
  public:
    void Add(const std::string& error) {
        if (error.empty()) return;
        if (!text_.empty()) text_ += '\n';
        text_ += error;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// An animated GIF of the pictures a host shows, streamed into its sink as it is made. Each
// picture lasts until the next one, so the GIF keeps the times it is given (real or virtual):
//  - times are hundredths of a second rounded from the first picture's, so the delays add up
//    to the time captured exactly;
//  - no frame is shorter than kMinDelayCs, which viewers would slow down: a picture replaced
//    sooner is merged into the one that replaces it, which takes over its start; a last
//    picture too short to show shares the time of the one before it;
//  - a pause longer than one delay can say is split into frames of at most 65535, the last
//    never under kMinDelayCs;
//  - each frame is the rectangle that changed since the frame before (one pixel when nothing
//    did).
class GifCapture {
  public:
    static constexpr int kMinDelayCs = 2;
    static constexpr int kMaxDelayCs = 0xFFFF;

    explicit GifCapture(std::unique_ptr<ByteSink> sink, CaptureLook look = {});
    ~GifCapture();
    GifCapture(const GifCapture&) = delete;
    GifCapture& operator=(const GifCapture&) = delete;

    // The screen on show from `ms` on. A picture equal to the one before is no new frame;
    // one of another size than the first is left out.
    void AddFrame(const Screen& screen, std::int64_t ms);
    // No picture yet.
    bool empty() const { return !pending_; }
    // Ends the capture, the last picture lasting until `end_ms`, and closes the sink (a file
    // is complete or left out). Empty, or the error naming the output. Once only.
    std::string Finish(std::int64_t end_ms);
    // Gives the capture up: nothing of it is left.
    void Abandon();
    ByteSink& sink() { return *sink_; }

  private:
    // A picture as the capture keeps it: the screen's packed rows (no texts), and a word more
    // so that a row can be read a word at a time up to its end.
    struct Picture {
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<std::uint8_t> bits;
        const std::uint8_t* Row(int y) const {
            return bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        }
    };

    // Whether this screen is recorded as `picture`; the picture it is recorded as, into `into`.
    bool Same(const Screen& screen, const Picture& picture) const;
    void Take(const Screen& screen, Picture& into) const;
    bool End(std::int64_t end_ms);
    void Hold(std::int64_t delay_cs);
    // Writes the frames of `picture`, which then becomes what the GIF shows (its buffer is
    // left with what was shown before).
    void Write(Picture& picture, std::int64_t delay_cs);
    std::int64_t Centiseconds(std::int64_t ms) const;

    std::unique_ptr<ByteSink> sink_;
    CaptureLook look_;
    GifWriter writer_;
    bool started_ = false;
    bool finished_ = false;
    Picture emitted_;  // the picture the GIF shows after the frames written so far
    bool emitted_any_ = false;
    // The frame before the pending one is written only once the next is known, so that an
    // end within kMinDelayCs can still be merged into it.
    Picture held_;
    std::int64_t held_cs_ = 0;
    bool holding_ = false;
    Picture pending_picture_;
    bool pending_ = false;
    std::int64_t start_ms_ = 0;
    std::int64_t pending_cs_ = 0;          // when the pending picture came, from the start
    std::vector<std::uint8_t> rectangle_;  // a frame's pixels, packed as GifLzw takes them
};

}  // namespace platform
