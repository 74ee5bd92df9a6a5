#pragma once
// An animated GIF of the pictures a host shows, built as they come: each picture lasts until
// the next one, so the GIF keeps the timing it was given (real or virtual).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/png.hpp"
#include "platform/screen.hpp"

namespace platform {

class GifCapture {
  public:
    explicit GifCapture(Rgb foreground = {255, 255, 255}, Rgb background = {0, 0, 0});
    ~GifCapture();
    GifCapture(const GifCapture&) = delete;
    GifCapture& operator=(const GifCapture&) = delete;

    // The picture on show from `ms` on. A picture equal to the one before is no new frame;
    // one of another size than the first is left out.
    void AddFrame(const Screen& screen, std::int64_t ms);
    bool empty() const { return !pending_; }
    // Ends the capture, the last picture lasting until `end_ms`, and writes the file whole or
    // not at all. The error text, or empty.
    std::string Save(const std::string& path, std::int64_t end_ms);
    // The bytes of the file, for tests; also ends the capture.
    std::vector<std::uint8_t> Finish(std::int64_t end_ms);

  private:
    struct Encoder;
    void Emit(int delay_cs);
    int Centiseconds(std::int64_t ms) const;

    Rgb foreground_, background_;
    std::vector<std::uint8_t> bytes_;  // before the encoder, which writes into it to its end
    std::unique_ptr<Encoder> encoder_;
    Screen emitted_;  // the picture the GIF shows after the frames written so far
    Screen pending_picture_;
    bool pending_ = false;
    bool emitted_any_ = false;
    std::int64_t start_ms_ = 0;
    std::int64_t pending_ms_ = 0;
};

}  // namespace platform
