/*
 * Runs the program without a window: keys come from a list handed over at the start, and waits
 * only advance a millisecond counter. Events are stamped with that counter and gathered in memory,
 * while shown screens go to the GIF capture if one was asked for. Finish has to come last, since
 * it writes the trace, screenshot and GIF from what the run has gathered.
 */
#include "platform/hosts/headless.hpp"

#include <algorithm>
#include <iostream>

#include "platform/output_file.hpp"
#include "platform/png.hpp"

namespace platform {

HeadlessHost::HeadlessHost(const std::vector<KeyPress>& keys, std::istream& console_in,
                           std::ostream& console_out, HeadlessOutputs outputs)
    : keys_(keys.begin(), keys.end()),
      in_(console_in),
      out_(console_out),
      outputs_(std::move(outputs)) {
    if (!outputs_.gif.empty()) gif_ = std::make_unique<GifCapture>();
}

// Virtual time as the GIF sees it: the waits, and one frame time for every play back frame
// and every key read, so that rotations and play backs both animate.
std::int64_t HeadlessHost::GifTime() const {
    const std::int64_t fps = std::max(1, outputs_.playback_fps);
    // Adding fps / 2 rounds to the nearest millisecond, and dividing the running total keeps
    // rounding errors from piling up: at 18 fps one step gives 56 ms, but 18 steps give 1000, not
    // 1008.
    return clock_ms_ + (gif_steps_ * 1000 + fps / 2) / fps;
}

void HeadlessHost::Trace(const std::string& event) {
    if (outputs_.trace.empty() && !record_trace) return;
    trace_.push_back(std::to_string(clock_ms_) + " " + event);
}

std::string HeadlessHost::OpenScreen(int width, int height) {
    Trace("screen " + std::to_string(width) + "x" + std::to_string(height));
    return refuse_screen;
}

void HeadlessHost::CloseScreen() { Trace("text mode"); }

void HeadlessHost::Show(const Screen& screen, ShowReason reason) {
    if (reason == ShowReason::kPlayback) {
        ++playback_frames_;
        Trace("putimage");
    }
    if (gif_) {
        // The frame is stamped before its step is counted, so the next picture comes at least one
        // frame time later.
        gif_->AddFrame(screen, GifTime());
        if (reason == ShowReason::kPlayback) ++gif_steps_;
    }
    if (on_show) on_show(screen, reason, clock_ms_);
}

std::optional<KeyPress> HeadlessHost::WaitKey() {
    // An empty queue counts no step, so GIF time stands still.
    if (keys_.empty()) return std::nullopt;
    const KeyPress k = keys_.front();
    keys_.pop_front();
    ++gif_steps_;
    return k;
}

std::optional<bool> HeadlessHost::KeyReady() {
    // With virtual time nothing can arrive later: no key now means none ever.
    if (keys_.empty()) return std::nullopt;
    return true;
}

void HeadlessHost::ToneOn(int hertz) { Trace("tone " + std::to_string(hertz) + " Hz"); }

void HeadlessHost::ToneOff() { Trace("tone off"); }

void HeadlessHost::Wait(int ms) {
    // Traced before the clock moves, so the line bears the time at which the wait began.
    Trace("wait " + std::to_string(ms) + " ms");
    clock_ms_ += ms;
}

void HeadlessHost::WriteConsole(std::string_view line) {
    console_.emplace_back(line);
    Trace("console \"" + std::string(line) + "\"");
    out_ << line << '\n' << std::flush;
}

void HeadlessHost::ReadConsole() {
    std::string line;
    std::getline(in_, line);  // end of input counts as Enter
    Trace("console read");
}

std::string HeadlessHost::Finish(int exit_code, const Screen& screen) {
    Trace("end " + std::to_string(exit_code));
    // The trace goes first, so it is already written if the screenshot or GIF fails; the first
    // error returns at once and skips the outputs after it.
    if (!outputs_.trace.empty()) {
        std::string text;
        for (const auto& line : trace_) text += line + '\n';
        std::string error = WriteWholeFile(outputs_.trace, {text.begin(), text.end()});
        if (!error.empty()) return error;
    }
    if (!outputs_.screenshot.empty()) {
        if (screen.width == 0)
            return "graphics never started, so there is no picture for " + outputs_.screenshot;
        std::string error = WriteWholeFile(outputs_.screenshot, EncodePng(screen));
        if (!error.empty()) return error;
    }
    if (gif_) {
        if (gif_->empty())
            return "graphics never started, so there is no picture for " + outputs_.gif;
        // The last picture stays a second before the GIF starts again.
        std::string error = gif_->Save(outputs_.gif, GifTime() + 1000);
        if (!error.empty()) return error;
    }
    return {};
}

}  // namespace platform
