#pragma once
// The host with no window: keys come from a script, time is virtual (a wait advances a clock
// and returns at once), and what the program shows can be saved as a PNG, a trace of events
// and an animated GIF. The trace and the GIF go into their files as they are made, so a long
// run costs no memory for them.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/run_outputs.hpp"
#include "platform/pc/host.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

// A run's work is bounded whatever its script: a few keys can play a recording millions of
// times. Past either limit the run stops as if its script were used up, outputs written, and a
// line says which limit and how to raise it.
// Pictures shown (play back frames included): two for every key the longest script holds.
inline constexpr int kDefaultMaxPictures = 16 << 20;
// Bytes of a trace or a GIF, in MiB.
inline constexpr int kDefaultMaxOutputMiB = 1024;

struct HeadlessOutputs {
    std::string screenshot;  // PNG
    std::string trace;
    std::string gif;
    int playback_fps =
        kDefaultPlaybackFps;  // in the GIF each play back frame, and each key, lasts 1/fps s
    int max_pictures = kDefaultMaxPictures;
    int max_output_mib = kDefaultMaxOutputMiB;
};

class HeadlessHost : public Host {
  public:
    HeadlessHost(std::vector<KeyPress> keys, std::istream& console_in, std::ostream& console_out,
                 const HeadlessOutputs& outputs = {});
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    std::string OpenScreen(int width, int height) override;
    void CloseScreen() override;
    void Show(const Screen& screen, ShowReason reason) override;
    std::optional<KeyPress> WaitKey() override;
    std::optional<bool> KeyReady() override;
    void ToneOn(int hertz) override;
    void ToneOff() override;
    void Wait(int ms) override;
    void WriteConsole(std::string_view line) override;
    void ReadConsole() override;
    std::string Finish(int exit_code, const Screen& screen) override;

    // For tests: what a run left behind.
    const std::vector<std::string>& trace() const { return trace_; }
    const std::vector<std::string>& console() const { return console_; }
    std::int64_t clock_ms() const { return clock_ms_; }
    std::size_t keys_left() const { return keys_.size() - next_key_; }
    int playback_frames() const { return playback_frames_; }
    // Keep the trace in memory even when no trace file is asked for.
    bool record_trace = false;
    // When set, graphics cannot start and this is why (a window was asked for but none can be had).
    std::string refuse_screen;
    // Called at every Show, with the screen as shown (tests, GIF capture).
    std::function<void(const Screen&, ShowReason, std::int64_t)> on_show;
    // When set, told once at the end that the run stopped at the program's first wait for a
    // key, if it did: a command line that gave no key script at all may not expect that.
    std::function<void(const std::string&)> on_no_keys;
    // When set, told once at the end that the run was stopped by a limit of its work, and which.
    std::function<void(const std::string&)> on_stopped;
    // Why the run stopped before its script was used up; empty when it did not.
    const std::string& stopped() const { return stopped_; }

  private:
    void Trace(const std::string& event);
    std::int64_t GifTime() const;
    void Stop(std::string why);
    std::int64_t MaxOutputBytes() const;

    std::vector<KeyPress> keys_;
    std::size_t next_key_ = 0;
    bool ran_out_ = false;    // the program asked for a key when none was left
    bool console_from_keys_;  // the wait for Enter takes its Enter from the script
    std::istream& in_;
    std::ostream& out_;
    int playback_fps_;
    int max_pictures_;
    int max_output_mib_;
    RunOutputs files_;
    std::vector<std::string> trace_;
    std::vector<std::string> console_;
    std::int64_t clock_ms_ = 0;
    int playback_frames_ = 0;
    std::int64_t gif_steps_ = 0;  // frame times passed in the GIF besides the waits
    std::int64_t pictures_ = 0;
    std::int64_t trace_bytes_ = 0;
    std::string stopped_;
};

}  // namespace platform
