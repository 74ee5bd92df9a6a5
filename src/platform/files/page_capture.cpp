/*
 * Records captures in memory and keeps one result at a time in output_, name_ and error_. A GIF
 * goes through StartGif, Picture and StopGif; a screenshot is made in one call, or begun, deflated
 * by the caller and finished. Both end in Done, which names the file and takes its bytes from the
 * sink. Each new result wipes the one before.
 */
#include "platform/files/page_capture.hpp"

#include "platform/files/png.hpp"

namespace platform {

bool PageCaptures::StartGif(const CaptureLook& look) {
    if (gif_) return false;
    auto sink = std::make_unique<MemorySink>("the GIF");
    // The capture owns the sink, so this pointer is good only while gif_ lives.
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
    // Only a success gets here, so a failed attempt uses up no number.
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
    const std::string failure = gif_->Finish(end_ms);
    // Done takes the bytes out of the sink, so it must run before the reset below.
    const bool done = Done(failure, gif_sink_, "gif");
    gif_.reset();
    gif_sink_ = nullptr;
    return done;
}

bool PageCaptures::Screenshot(const Screen& screen, const CaptureLook& look) {
    MemorySink sink("the screenshot");
    return Done(SaveScreenshot(screen, look, sink), &sink, "png");
}

bool PageCaptures::BeginScreenshot(const Screen& screen, const CaptureLook& look) {
    Release();
    pending_ = Screen{};
    if (screen.width <= 0 || screen.height <= 0) {
        error_ = "graphics never started, so there is no picture for the screenshot";
        return false;
    }
    pending_ = look.shown ? CapturedPicture(screen, look) : screen;
    pending_colour_ = look.foreground();
    // Raw rows to deflate, not yet a file, so name_ stays empty; pending_ is kept for
    // FinishScreenshot.
    output_ = PngRows(pending_);
    return true;
}

bool PageCaptures::FinishScreenshot(const std::vector<std::uint8_t>& zlib) {
    MemorySink sink("the screenshot");
    const bool written =
        WritePngAround(pending_.width, pending_.height, pending_colour_, CaptureLook::background(),
                       zlib.empty() ? StoredZlib(PngRows(pending_)) : zlib, sink);
    pending_ = Screen{};
    const std::string failure = written ? sink.Close() : "no screenshot was begun";
    return Done(failure, &sink, "png");
}

void PageCaptures::Release() {
    output_.clear();
    output_.shrink_to_fit();
    name_.clear();
    error_.clear();
}

}  // namespace platform
