#include "platform/files/run_outputs.hpp"

#include "platform/files/file_sink.hpp"

namespace platform {
namespace {

// A sink whose bytes are counted as they go.
class CountedSink final : public ByteSink {
  public:
    CountedSink(std::unique_ptr<ByteSink> sink, std::int64_t& bytes)
        : sink_(std::move(sink)), bytes_(bytes) {}
    bool Write(const void* data, std::size_t size) override {
        bytes_ += static_cast<std::int64_t>(size);
        return sink_->Write(data, size);
    }
    bool ok() const override { return sink_->ok(); }
    std::string Close() override { return sink_->Close(); }
    void Abandon() override { sink_->Abandon(); }
    const std::string& name() const override { return sink_->name(); }

  private:
    std::unique_ptr<ByteSink> sink_;
    std::int64_t& bytes_;
};

}  // namespace

RunOutputs::RunOutputs(RunOutputNames names, CaptureLook look)
    : names_(std::move(names)), look_(look) {
    // The trace is made as the run goes, so it is open from the start; the GIF's and the
    // screenshot's folders are found now too, so a folder moved during the run moves neither.
    if (!names_.trace.empty()) trace_ = std::make_unique<OutputFile>(names_.trace);
    if (!names_.gif.empty()) gif_file_ = std::make_unique<FileSink>(names_.gif);
    if (!names_.screenshot.empty())
        screenshot_file_ = std::make_unique<FileSink>(names_.screenshot);
}

RunOutputs::~RunOutputs() = default;

void RunOutputs::Trace(const std::string& line) {
    if (!trace_) return;
    trace_->Write(line.data(), line.size());
    trace_->Write("\n", 1);
}

void RunOutputs::AddGifFrame(const Screen& screen, std::int64_t ms) {
    if (names_.gif.empty()) return;
    // Written as it is made, not held.
    if (!gif_)
        gif_ = std::make_unique<GifCapture>(
            std::make_unique<CountedSink>(std::move(gif_file_), gif_bytes_), look_);
    gif_->AddFrame(screen, ms);
}

std::string RunOutputs::Finish(const Screen& screen, std::int64_t gif_end_ms,
                               std::unique_ptr<GifCapture> also) {
    OutputErrors errors;
    if (also) errors.Add(also->Finish(gif_end_ms));
    if (trace_) {
        errors.Add(trace_->Commit());
        trace_.reset();
    }
    if (gif_ && !gif_->empty()) {
        errors.Add(gif_->Finish(gif_end_ms));
    } else if (!names_.gif.empty()) {
        if (gif_) gif_->Abandon();
        errors.Add("graphics never started, so there is no picture for " + names_.gif);
    }
    gif_.reset();
    gif_file_.reset();
    if (screenshot_file_) {
        errors.Add(SaveScreenshot(screen, look_, *screenshot_file_));
        screenshot_file_.reset();
    }
    names_ = {};
    return errors.text();
}

}  // namespace platform
