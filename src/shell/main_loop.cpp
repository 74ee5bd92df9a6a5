/*
 * Reads one character at a time and turns, resets, records or plays back the figure until Esc. A
 * rotation key passes through RotationKeys, an erasing draw, TurnOf's plane and direction, then a
 * fresh draw. Other keys are looked up in LoopKeyTable, and a key in neither table changes
 * nothing. MainLoop fills RotationKeys itself, but the figure and layout must be ready before it
 * starts.
 */
#include "shell/main_loop.hpp"

#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/pc/runtime.hpp"
#include "platform/pc/services.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"

std::bitset<256> RotationKeys;

unsigned char Lower(unsigned char key) {
    return key >= 'A' && key <= 'Z' ? static_cast<unsigned char>(key - 'A' + 'a') : key;
}

namespace {

// Runs after each turn or reset, which stores at most one frame, so FrameCount cannot pass 300
// unseen. At 300 the recording ends with 299 frames, and slot 300 stays empty.
void CheckStoreFull() {
    if (Recording && FrameCount == kFrameSlots) {
        Beep();
        StopRecording();
    }
}

const LoopKey* LoopKeyOf(unsigned char key) {
    for (const LoopKey& k : LoopKeyTable)
        if (Lower(k.key) == Lower(key)) return &k;
    return nullptr;
}

}  // namespace

// Digits and Esc have no other case and set one bit, letters two: 18 for the rotation keys and 9
// for the loop's own, 27 in all.
std::bitset<256> KeysActedOn() {
    std::bitset<256> keys;
    const auto either_case = [&keys](unsigned char key) {
        keys.set(key);
        keys.set(Lower(key));
    };
    for (const RotationKey& k : RotationKeyTable) either_case(static_cast<unsigned char>(k.key));
    for (const LoopKey& k : LoopKeyTable) either_case(k.key);
    return keys;
}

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
    bool end = false;
    do {
        PlaceTextCursor(1, 1);
        const unsigned char key = ReadKeyChar();
        const bool rotation = RotationKeys.test(key);
        // Erasing redraws the figure in the background colour, so it must come before RotatePlane
        // moves it; later, the old lines would stay. While recording, this draw also stores the
        // frame.
        if (rotation) DrawCube(EraseColor);
        if (const LoopKey* loop = LoopKeyOf(key)) {
            switch (loop->action) {
                case LoopAction::kRecord:
                    if (!Recording) {
                        // The old frames go first: this frees their memory for the new ones and
                        // sets FrameCount to 1 before the counter shows it.
                        FreeFrames();
                        StartRecording();
                    } else {
                        StopRecording();
                    }
                    break;
                case LoopAction::kPlay:
                    if (!Recording) {
                        DrawRecordBlank();
                        PlayBack();
                        DrawStartRecordButton();
                    }
                    break;
                case LoopAction::kAbout:
                    ShowAbout();
                    break;
                case LoopAction::kReset:
                    DrawCube(EraseColor);
                    ResetCube();
                    DrawCube(DrawColor);
                    CheckStoreFull();
                    break;
                case LoopAction::kEnd:
                    end = true;
                    break;
            }
        }
        if (rotation) {
            const RotationKey& t = TurnOf(key);
            RotatePlane(t.a, t.b, t.dir);
            DrawCube(DrawColor);
            CheckStoreFull();
        }
    } while (!end);
}
