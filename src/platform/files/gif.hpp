#pragma once
// An animated GIF of the pictures a host shows, built as they come: each picture lasts until
// the next one, so the GIF keeps the timing it was given (real or virtual). Viewers show no
// frame for less than 2 hundredths, so pictures that come faster are merged into the latest
// one; the frames' delays still add up to the time captured.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/png.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

class OutputFile;

class GifCapture {
  public:
    struct Sink;  // where giflib's writer puts the bytes

    // The shortest delay a frame is given, in hundredths of a second.
    static constexpr int kMinDelayCs = 2;

    explicit GifCapture(Rgb foreground = {255, 255, 255}, Rgb background = {0, 0, 0});
    ~GifCapture();
    GifCapture(const GifCapture&) = delete;
    GifCapture& operator=(const GifCapture&) = delete;

    // Writes the GIF into this file as it is made, rather than keeping it until Save.
    void StreamTo(const std::string& path);

    // The picture on show from `ms` on. A picture equal to the one before is no new frame;
    // one of another size than the first is left out.
    void AddFrame(const Screen& screen, std::int64_t ms);
    bool empty() const { return !pending_; }
    // Ends the capture, the last picture lasting until `end_ms`, and writes the file whole or
    // not at all (the streamed file when there is one). The error text, or empty.
    std::string Save(const std::string& path, std::int64_t end_ms);
    // The bytes of the file, for tests; also ends the capture.
    std::vector<std::uint8_t> Finish(std::int64_t end_ms);

  private:
    struct Encoder;

    bool Start(const Screen& screen);
    bool End(std::int64_t end_ms);
    void Hold(const Screen& picture, std::int64_t delay_cs);
    void Write(const Screen& picture, std::int64_t delay_cs);
    std::int64_t Centiseconds(std::int64_t ms) const;

    Rgb foreground_, background_;
    std::unique_ptr<OutputFile> file_;
    std::vector<std::uint8_t> bytes_;  // the file, when it is not streamed
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<Encoder> encoder_;
    Screen emitted_;  // the picture the GIF shows after the frames written so far
    bool emitted_any_ = false;
    // The frame before the pending one is written only once the next is known, so that an
    // end within 2 hundredths can still be merged into it.
    Screen held_;
    std::int64_t held_cs_ = 0;
    bool holding_ = false;
    Screen pending_picture_;
    bool pending_ = false;
    std::int64_t start_ms_ = 0;
    std::int64_t pending_cs_ = 0;  // when the pending picture came, from the start
};

}  // namespace platform
