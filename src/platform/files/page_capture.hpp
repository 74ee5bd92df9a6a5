#pragma once
// The page's captures, made in memory and handed over whole for a download: the same GIF and
// screenshot as the window's, named by the same scheme (the first number this page has not
// given yet, as the window takes the first one free in its folder).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files/capture.hpp"

namespace platform {

class PageCaptures {
  public:
    // Starts a GIF; false when one runs already.
    bool StartGif(const CaptureLook& look);
    bool capturing() const { return gif_ != nullptr; }
    // A picture on show from `ms` on; left out when no GIF runs.
    void Picture(const Screen& screen, std::int64_t ms);
    // Ends the GIF at `end_ms`: true with the file as output(), else false with error().
    bool StopGif(std::int64_t end_ms);
    // A PNG of the screen as output(): false with error() when there is none.
    bool Screenshot(const Screen& screen, const CaptureLook& look);

    // The same PNG in two steps, for a page whose browser deflates: its picture data as
    // output() (false with error() when there is none), then the PNG around that data once in
    // zlib's format (`zlib` empty: stored as it is).
    bool BeginScreenshot(const Screen& screen, const CaptureLook& look);
    bool FinishScreenshot(const std::vector<std::uint8_t>& zlib);

    // The last finished file, its name and the error of the last attempt.
    const std::vector<std::uint8_t>& output() const { return output_; }
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }
    // The page has taken the file.
    void Release();

  private:
    bool Done(const std::string& failure, MemorySink* sink, std::string_view extension);

    std::unique_ptr<GifCapture> gif_;
    MemorySink* gif_sink_ = nullptr;
    Screen pending_;  // the picture of a screenshot begun
    Rgb pending_colour_{};
    std::set<std::string> given_;  // the names handed out so far
    std::vector<std::uint8_t> output_;
    std::string name_;
    std::string error_;
};

}  // namespace platform
