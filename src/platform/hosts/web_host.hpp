#pragma once
// The host of the web page: the screen on a canvas, the page's keyboard, the tone through Web
// Audio. Every wait hands control back to the browser (the build unwinds and rewinds the
// stack), so the program above runs unchanged.
#include <cstdint>
#include <string>

#include "platform/host.hpp"
#include "platform/png.hpp"

namespace platform {

class WebHost : public Host {
  public:
    explicit WebHost(Rgb phosphor);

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

  private:
    std::uint64_t shown_version_ = 0;
    bool shown_any_ = false;
};

}  // namespace platform
