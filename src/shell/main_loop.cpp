#include "shell/main_loop.hpp"

#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/pc/runtime.hpp"
#include "platform/pc/services.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"

std::bitset<256> RotationKeys;

namespace {

constexpr unsigned char kEscape = 27;

bool IsCapital(unsigned char key) { return key >= 'A' && key <= 'Z'; }
unsigned char Lower(unsigned char key) {
    return IsCapital(key) ? static_cast<unsigned char>(key - 'A' + 'a') : key;
}

void CheckStoreFull() {
    if (Recording && FrameCount == kFrameSlots) {
        Beep();
        StopRecording();
    }
}

}  // namespace

const RotationKey& TurnOf(unsigned char key) {
    for (const RotationKey& k : RotationKeyTable)
        if (Lower(static_cast<unsigned char>(k.key)) == Lower(key)) return k;
    // Only a key of RotationKeys is turned: any other here is a fault of the program.
    platform::RunError(platform::kRangeCheck);
}

void MainLoop() {
    DrawCube(DrawColor);
    DrawFrame(View);
    RotationKeys.reset();
    for (const RotationKey& k : RotationKeyTable) {
        const auto key = static_cast<unsigned char>(k.key);
        RotationKeys.set(key);
        RotationKeys.set(Lower(key));
    }
    unsigned char key = 0;
    do {
        PlaceTextCursor(1, 1);
        key = ReadKeyChar();
        const bool rotation = RotationKeys.test(key);
        if (rotation) DrawCube(EraseColor);
        switch (key) {
            case 'x':
            case 'X':
                if (!Recording) {
                    FreeFrames();
                    StartRecording();
                } else {
                    StopRecording();
                }
                break;
            case 'c':
            case 'C':
                if (!Recording) {
                    DrawRecordBlank();
                    PlayBack();
                    DrawStartRecordButton();
                }
                break;
            case 'v':
            case 'V':
                ShowAbout();
                break;
            case 'z':
            case 'Z':
                DrawCube(EraseColor);
                ResetCube();
                DrawCube(DrawColor);
                CheckStoreFull();
                break;
            default:
                break;
        }
        if (rotation) {
            const RotationKey& t = TurnOf(key);
            RotatePlane(t.a, t.b, t.dir);
            DrawCube(DrawColor);
            CheckStoreFull();
        }
    } while (key != kEscape);
}
