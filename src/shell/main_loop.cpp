#include "shell/main_loop.hpp"

#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/services.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"

std::bitset<256> RotationKeys;

namespace {

constexpr unsigned char kEscape = 27;

struct Turn {
    std::int16_t a, b, dir;
};

// Plane and direction of a rotation key; upper and lower case act alike.
Turn TurnOf(unsigned char key) {
    switch (key) {
        case '1':
            return {1, 2, +1};
        case 'q':
        case 'Q':
            return {1, 2, -1};
        case '2':
            return {1, 3, +1};
        case 'w':
        case 'W':
            return {1, 3, -1};
        case '3':
            return {2, 3, +1};
        case 'e':
        case 'E':
            return {2, 3, -1};
        case '4':
            return {1, 4, +1};
        case 'r':
        case 'R':
            return {1, 4, -1};
        case '5':
            return {2, 4, +1};
        case 't':
        case 'T':
            return {2, 4, -1};
        case '6':
            return {3, 4, +1};
        default:
            return {3, 4, -1};  // 'y', 'Y'
    }
}

void CheckStoreFull() {
    if (Recording && FrameCount == kFrameSlots) {
        Beep();
        StopRecording();
    }
}

}  // namespace

void MainLoop() {
    DrawCube(DrawColor);
    DrawFrame(View);
    RotationKeys.reset();
    for (const unsigned char c :
         {'1', 'q', 'Q', '2', 'w', 'W', '3', 'e', 'E', '4', 'r', 'R', '5', 't', 'T', '6', 'y', 'Y'})
        RotationKeys.set(c);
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
            const Turn t = TurnOf(key);
            RotatePlane(t.a, t.b, t.dir);
            DrawCube(DrawColor);
            CheckStoreFull();
        }
    } while (key != kEscape);
}
