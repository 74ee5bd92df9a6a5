#include "platform/headless/headless.hpp"

#include <algorithm>
#include <iostream>
#include <limits>

namespace platform {

HeadlessHost::HeadlessHost(std::vector<KeyPress> keys, std::istream& console_in,
                           std::ostream& console_out, const HeadlessOutputs& outputs)
    : keys_(std::move(keys)),
      console_from_keys_(!keys_.empty()),
      in_(console_in),
      out_(console_out),
      playback_fps_(outputs.playback_fps),
      max_pictures_(outputs.max_pictures),
      max_output_mib_(outputs.max_output_mib),
      files_({outputs.screenshot, outputs.gif, outputs.trace}, {}) {}

std::int64_t HeadlessHost::MaxOutputBytes() const { return std::int64_t{max_output_mib_} << 20; }

// The first limit reached is the one named; the program runs on to its next wait for a key.
void HeadlessHost::Stop(std::string why) {
    if (stopped_.empty()) stopped_ = std::move(why);
}

HeadlessHost::~HeadlessHost() = default;

// Virtual time as the GIF sees it: the waits, and one frame time for every play back frame
// and every key read, so that rotations and play backs both animate.
std::int64_t HeadlessHost::GifTime() const {
    const std::int64_t fps = std::max(1, playback_fps_);
    return clock_ms_ + (gif_steps_ * 1000 + fps / 2) / fps;
}

void HeadlessHost::Trace(const std::string& event) {
    if (!files_.tracing() && !record_trace) return;
    std::string line = std::to_string(clock_ms_) + " " + event;
    if (files_.tracing()) {
        files_.Trace(line);
        trace_bytes_ += static_cast<std::int64_t>(line.size()) + 1;
        if (trace_bytes_ >= MaxOutputBytes())
            Stop("the trace reached " + std::to_string(max_output_mib_) +
                 " MiB, the limit (--max-output-mib raises it)");
    }
    if (record_trace) trace_.push_back(std::move(line));
}

std::string HeadlessHost::OpenScreen(int width, int height) {
    Trace("screen " + std::to_string(width) + "x" + std::to_string(height));
    return refuse_screen;
}

void HeadlessHost::CloseScreen() { Trace("text mode"); }

void HeadlessHost::Show(const Screen& screen, ShowReason reason) {
    if (++pictures_ >= max_pictures_)
        Stop("the key script made " + std::to_string(pictures_) +
             " pictures, the limit (--max-pictures raises it)");
    if (reason == ShowReason::kPlayback) {
        ++playback_frames_;
        Trace("putimage");
    }
    files_.AddGifFrame(screen, GifTime());
    if (reason == ShowReason::kPlayback) ++gif_steps_;
    if (files_.gif_bytes() >= MaxOutputBytes())
        Stop("the GIF reached " + std::to_string(max_output_mib_) +
             " MiB, the limit (--max-output-mib raises it)");
    if (on_show) on_show(screen, reason, clock_ms_);
}

std::optional<KeyPress> HeadlessHost::WaitKey() {
    if (!stopped_.empty()) return std::nullopt;
    if (next_key_ == keys_.size()) {
        ran_out_ = true;
        return std::nullopt;
    }
    ++gif_steps_;
    return keys_[next_key_++];
}

std::optional<bool> HeadlessHost::KeyReady() {
    // With virtual time nothing can arrive later: no key now means none ever.
    if (!stopped_.empty()) return std::nullopt;
    if (next_key_ == keys_.size()) {
        ran_out_ = true;
        return std::nullopt;
    }
    return true;
}

void HeadlessHost::ToneOn(int hertz) { Trace("tone " + std::to_string(hertz) + " Hz"); }

void HeadlessHost::ToneOff() { Trace("tone off"); }

void HeadlessHost::Wait(int ms) {
    Trace("wait " + std::to_string(ms) + " ms");
    clock_ms_ += ms;
}

void HeadlessHost::WriteConsole(std::string_view line) {
    console_.emplace_back(line);
    Trace("console \"" + std::string(line) + "\"");
    out_ << line << '\n' << std::flush;
}

void HeadlessHost::ReadConsole() {
    // Typed characters are dropped, so none is kept; end of input counts as Enter.
    if (console_from_keys_) {
        while (next_key_ < keys_.size() && keys_[next_key_++].character != '\r') {
        }
    } else {
        in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    Trace("console read");
}

std::string HeadlessHost::Finish(int exit_code, const Screen& screen) {
    Trace("end " + std::to_string(exit_code));
    if (on_no_keys && ran_out_ && keys_.empty())
        on_no_keys(
            "no key script (--keys, --keys-file), so the run ended when the program first "
            "asked for a key");
    if (on_stopped && !stopped_.empty())
        on_stopped("stopped with " + std::to_string(keys_left()) +
                   " keys of the script left: " + stopped_);
    // The last picture stays a second before the GIF starts again.
    return files_.Finish(screen, GifTime() + 1000);
}

}  // namespace platform
