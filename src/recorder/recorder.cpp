/*
 * Keeps captured images of the view in pool blocks and plays them back. FrameCount ties the
 * functions together: CaptureFrame fills its slot and advances it, StopRecording steps it back to
 * the number stored, and FreeFrames returns it to 1. StartRecording sets no count, so FreeFrames
 * has to run before it.
 */
#include "recorder/recorder.hpp"

#include <string>

#include "geometry/geometry.hpp"
#include "panel/panel.hpp"
#include "platform/pc/graph.hpp"
#include "platform/pc/services.hpp"
#include "shell/layout.hpp"

using platform::Narrow;

bool Recording = false;
platform::CheckedArray<void*, 1, kFrameSlots> Frames;
std::int16_t FrameCount = 1;

namespace {

std::uint16_t BlockSize() { return Narrow<std::uint16_t>(FrameBytes); }

}  // namespace

bool RoomForFrame() {
    const std::int32_t largest = LargestFreeBlock();
    return largest > FrameBytes + kFrameReserve;
}

void Beep() {
    ToneOn(440);
    WaitMilliseconds(300);
    ToneOff();
}

void ShowFrameCounter() {
    ClearRect(CounterBox);
    moveto(CounterBox.x1 + 10, CounterBox.y1 + 2);
    setcolor(1);
    // An estimate from total memory: with FrameBytes + 50 free it shows 1 left, yet RoomForFrame
    // refuses the capture.
    const auto left = platform::Div<std::int32_t>(TotalFreeMemory(), FrameBytes);
    outtext("Frame # ");
    outtext(std::to_string(FrameCount));
    outtext("  (" + std::to_string(left) + " left)");
}

void CaptureFrame(std::int16_t colour) {
    ShowFrameCounter();
    // ShowFrameCounter leaves colour 1 set, so the caller's colour is put back.
    setcolor(colour);
    if (RoomForFrame()) {
        Frames[FrameCount] = TakeBlock(BlockSize());
        getimage(View.x1, View.y1, View.x2, View.y2, Frames[FrameCount]);
        FrameCount = Narrow<std::int16_t>(FrameCount + 1);
    } else {
        Beep();
        StopRecording();
        ClearRect(View);
        DrawFrame(View);
        setcolor(colour);
    }
}

void StartRecording() {
    Recording = true;
    ShowFrameCounter();
    DrawRecordButton(" Stop Record");
    DrawPlayBackBlank();
}

// Call once per recording: after three captures FrameCount goes from 4 to 3, and a second call
// would lose a frame.
void StopRecording() {
    FrameCount = Narrow<std::int16_t>(FrameCount - 1);
    Recording = false;
    ClearRect(CounterBox);
    DrawStartRecordButton();
    DrawPlayBackButton();
}

void FreeFrames() {
    for (int i = 1; i <= kFrameSlots; ++i) {
        if (Frames[i] != nullptr) {
            GiveBackBlock(Frames[i], BlockSize());
            Frames[i] = nullptr;
        }
    }
    FrameCount = 1;
}

void PlayBack() {
    // A single stored frame is not played, since FrameCount is then 1, as before the first
    // recording.
    if (FrameCount > 1) {
        for (int i = 1; i <= FrameCount; ++i) putimage(View.x1, View.y1, Frames[i], ReplacePixels);
    }
    NeedClear = true;
}
