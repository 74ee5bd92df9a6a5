#pragma once
// The files a run was asked for on its command line (--screenshot, --gif, --trace), from their
// start to the end of the run, for every host that writes files: each attempted at the end
// whatever became of the others, every failure one line naming the output.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/capture.hpp"
#include "platform/files/output_file.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

struct RunOutputNames {
    std::string screenshot;  // PNG
    std::string gif;
    std::string trace;
};

class RunOutputs {
  public:
    RunOutputs(RunOutputNames names, CaptureLook look);
    ~RunOutputs();
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    bool tracing() const { return trace_ != nullptr; }
    // Bytes of the GIF so far, for a run that bounds its size.
    std::int64_t gif_bytes() const { return gif_bytes_; }
    // One line of the trace, ended here.
    void Trace(const std::string& line);
    // A picture for --gif, on show from `ms` on; the GIF's file is begun at the first.
    void AddGifFrame(const Screen& screen, std::int64_t ms);
    // What a screenshot or GIF made from here on records.
    void SetLook(const CaptureLook& look) { look_ = look; }

    // Ends the run's files: `also` first (a capture of the host's own, or none), then the
    // trace, the GIF (its last picture lasting until gif_end_ms) and the screenshot of
    // `screen`. Empty, or a line for each failure. Once only.
    std::string Finish(const Screen& screen, std::int64_t gif_end_ms,
                       std::unique_ptr<GifCapture> also = nullptr);

  private:
    RunOutputNames names_;
    CaptureLook look_;
    std::unique_ptr<OutputFile> trace_;
    std::unique_ptr<ByteSink> gif_file_, screenshot_file_;  // their folders held from the start
    std::unique_ptr<GifCapture> gif_;
    std::int64_t gif_bytes_ = 0;
};

}  // namespace platform
