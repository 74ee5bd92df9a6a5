#pragma once
// The host of the web page: the screen on a canvas, the page's keyboard and key pad, the tone
// through Web Audio. Every wait hands control back to the browser (the build unwinds and
// rewinds the stack), so the program above runs unchanged.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/host.hpp"
#include "platform/pc/screen_texts.hpp"

namespace platform {

class WebHost : public Host {
  public:
    // The phosphor by its place in kPhosphors.
    explicit WebHost(std::size_t palette);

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

    // Keys typed before the user's, in order.
    void TypeFirst(const std::vector<KeyPress>& keys);

  private:
    // The canvas's name and the news of what appeared, from the screen's texts, with what the
    // key before it did.
    // `first` is said before the rest.
    void Read(const ScreenTexts& texts, bool picture_changed, const std::string& first = {});
    void Announce(const std::string& text);
    // What to say of a play back that was under way and has ended, once; else empty.
    std::string TakePlayBackEnd();

    double playback_due_ = -1;  // when the next play back frame is due, performance.now()
    std::uint64_t shown_version_ = 0;
    bool shown_any_ = false;
    std::uint64_t read_version_ = 0;
    bool read_any_ = false;
    std::vector<std::string> phrases_;  // as last read
    std::string label_;                 // the canvas's name, as last given
    std::string key_words_;             // what the key last taken does to the picture
    int playback_frames_ = -1;          // frames of the play back under way; -1 for none
};

// The page around the host.
namespace page {

// Thrown from any wait of the host when the user asks for a fresh start while the program
// runs; the web entry catches it.
struct Restart {};

// The characters the program acts on, for the keys the page hands it (PageKey).
void SetKeysActedOn(const std::bitset<256>& acted_on);
// What each key (by its small letter or digit) does to the picture, for a screen reader:
// "turned x-y", "reset".
void SetKeyWords(std::map<std::uint8_t, std::string> words);
// A run begins: no key typed yet, nothing ended. The page's search string as it stands in the
// address bar ("?adapter=ega", or empty).
std::string BeginRun();
// What of the page's link the run could not take, and why, for its status line.
void SayNotTaken(const std::string& text);
// After the end: waits until the user asks to run again.
void WaitForRunAgain();

}  // namespace page

}  // namespace platform
