#include "panel/panel.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/runtime.hpp"
#include "platform/pc/services.hpp"
#include "recorder/recorder.hpp"

// Lines 3 to 5 are a made-up address; each fits the CGA view (at most 24 characters).
const char* const AboutLines[5] = {
    "Quenlor Graphics",   "Software for Mathematics", "1234 Tesseract Avenue",
    "Polytope, ZZ 01234", "Tel. (555) 555-0142",
};

void ShowAbout() {
    const bool saved = RoomForFrame();
    void* block = nullptr;
    const auto size = platform::Narrow<std::uint16_t>(FrameBytes);
    if (saved) {
        block = TakeBlock(size);
        getimage(View.x1, View.y1, View.x2, View.y2, block);
    }
    ClearRect(View);
    DrawFrame(View);
    for (int line = 0; line < 5; ++line)
        WriteCentered(platform::Narrow<std::int16_t>(View.y1 + 10 + 20 * line), AboutLines[line]);
    while (!KeyWaiting()) {
    }
    (void)ReadKeyChar();  // any key only closes the box
    if (saved) {
        putimage(View.x1, View.y1, block, ReplacePixels);
        GiveBackBlock(block, size);
    }
}
