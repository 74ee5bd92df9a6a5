#pragma once
// The seam between the emulated PC and whatever shows it: a window, a web page or nothing.
// A host never draws; it shows the screen it is given, hands over keys, makes the tone and
// keeps the time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/screen.hpp"

namespace platform {

// One key as the PC keyboard gives it: a character, or 0 and the key's scan code.
struct KeyPress {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

enum class ShowReason {
    kWaiting,   // the program is about to wait for a key or for time
    kPlayback,  // an image was put on the screen, as play back does frame by frame
};

// Frames a second of a play back, unless the user asks for another rate.
inline constexpr int kDefaultPlaybackFps = 30;

class Host {
  public:
    virtual ~Host() = default;

    // Graphics mode starts: an empty answer means the screen can be shown, otherwise the
    // reason it cannot (reported through graphresult).
    virtual std::string OpenScreen(int width, int height) = 0;
    // Back to text mode.
    virtual void CloseScreen() = 0;
    // `screen.texts` holds the texts that stand on it, for a host that reads the screen out.
    virtual void Show(const Screen& screen, ShowReason reason) = 0;

    // Blocks until a key is there; nothing when no key will ever come (the run then ends).
    virtual std::optional<KeyPress> WaitKey() = 0;
    // Whether a key is there, without taking it; nothing when no key will ever come.
    // May rest briefly when there is none, so a polling loop does not burn a processor.
    virtual std::optional<bool> KeyReady() = 0;

    virtual void ToneOn(int hertz) = 0;
    virtual void ToneOff() = 0;
    virtual void Wait(int ms) = 0;

    virtual void WriteConsole(std::string_view line) = 0;
    // Waits for the end of a line; end of input counts as Enter.
    virtual void ReadConsole() = 0;

    // The program has ended with this code; `screen` holds its last graphics picture (width 0
    // when graphics never started). Returns an error text when an output could not be
    // written, else an empty string.
    virtual std::string Finish(int exit_code, const Screen& screen) = 0;

    // A file the platform's SIGHUP handler writes a byte to, for a host that then ends the run
    // itself (exit code 129) with its outputs saved; -1: the handler ends the run at once.
    virtual int HangupFd() { return -1; }
};

}  // namespace platform
