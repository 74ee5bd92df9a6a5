#pragma once
// The frame recorder: while recording, every erasing draw of the figure first stores the
// view as a frame; play back shows the stored frames in order.
#include <cstdint>

#include "platform/pc/runtime.hpp"

constexpr int kFrameSlots = 300;

extern bool Recording;
extern platform::CheckedArray<void*, 1, kFrameSlots> Frames;
// While recording: the slot the next capture fills. After a recording: the frames stored.
// Before the first recording: 1.
extern std::int16_t FrameCount;

// Bytes a capture or the about box leaves free beyond the frame's own block.
constexpr std::int32_t kFrameReserve = 100;
// Whether the largest free block holds a frame and the reserve: more than FrameBytes + 100.
bool RoomForFrame();

void CaptureFrame(std::int16_t colour);
void ShowFrameCounter();
void StartRecording();
void StopRecording();
void FreeFrames();
void PlayBack();
void Beep();
