/*
 * Runs a page's GIF and screenshot captures in memory and keeps the finished bytes, their name and
 * the last error for the page to read. StopGif and Screenshot both end in Done, which clears the
 * earlier result before it stores the new one, so a failed attempt leaves an error and no file.
 */
#include "platform/files/page_capture.hpp"

namespace platform {

bool PageCaptures::StartGif(const CaptureLook& look) {
    if (gif_) return false;
    auto sink = std::make_unique<MemorySink>("the GIF");
    gif_sink_ = sink.get();
    gif_ = std::make_unique<GifCapture>(std::move(sink), look);
    return true;
}

void PageCaptures::Picture(const Screen& screen, std::int64_t ms) {
    if (gif_) gif_->AddFrame(screen, ms);
}

bool PageCaptures::Done(const std::string& failure, MemorySink* sink, std::string_view extension) {
    Release();
    error_ = failure;
    if (!failure.empty()) return false;
    name_ = FirstFreeCaptureName(
        extension, [this](const std::string& name) { return given_.count(name) != 0; });
    if (name_.empty()) {
        // Numbers run out after a very long visit: the last one is given again.
        name_ = CaptureName(kLastCaptureNumber, extension);
    }
    given_.insert(name_);
    output_ = sink->Take();
    return true;
}

bool PageCaptures::StopGif(std::int64_t end_ms) {
    if (!gif_) {
        Release();
        error_ = "no GIF capture runs";
        return false;
    }
    // Finish comes first so that the sink has the whole file, and gif_ is reset last because it
    // owns the sink that Done empties through gif_sink_.
    const std::string failure = gif_->Finish(end_ms);
    const bool done = Done(failure, gif_sink_, "gif");
    gif_.reset();
    gif_sink_ = nullptr;
    return done;
}

bool PageCaptures::Screenshot(const Screen& screen, const CaptureLook& look) {
    MemorySink sink("the screenshot");
    return Done(SaveScreenshot(screen, look, sink), &sink, "png");
}

void PageCaptures::Release() {
    output_.clear();
    output_.shrink_to_fit();
    name_.clear();
    error_.clear();
}

}  // namespace platform
